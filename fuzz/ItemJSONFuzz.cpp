// Feeds arbitrary JSON to the readers of the service's records of items, sections
// and assets (a record, or a list of them, each read by all three), then writes
// every payload and description of what was read and saves. Checks that whatever
// a record says, identifiers stay plain names, orders stay finite, the payloads
// are JSON the writer takes, and the upload header decodes to its description.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

#include "Platform/Crypto/Base64.hpp"
#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/JSON/JSONText.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetJSON.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/Config.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

// Inline notes look their fonts up once through fontconfig, which keeps its
// configuration for the life of the process; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "ItemJSONFuzz: %s\n", what);
        std::abort();
    }
}

// Never destroyed: the store's own statics may be gone by the time the exit
// handlers would run its destructor.
std::shared_ptr<plimo::ManagedObjectContext>* stack = nullptr;

plimo::ObjectContext& context() { return *(*stack)->mainContext(); }

// The kits and versions records name: "K1" with its draft and version 1 in space "S1".
void addKit() {
    auto space = context().insertNewObject<plimo::Scope>(plimo::Scope::entityName);
    space->setId("S1");
    auto kit = context().insertNewObject<plimo::ScopeKit>(plimo::ScopeKit::entityName);
    kit->setKitID("K1");
    kit->setPermissions("view,edit_content");
    kit->setObject("scope", space);
    for (const std::int64_t number : {0, 1}) {
        auto version = context().insertNewObject<plimo::KitVersion>(plimo::KitVersion::entityName);
        version->setKitID("K1");
        version->setVersionNumber(number);
        version->setScopeID("S1");
    }
    context().save();
}

void checkItem(plimo::Item& item) {
    require(plimo::isValidRecordIdentifier(item.id()), "an item took an identifier that is no plain name");
    require(std::isfinite(item.displayOrder()), "an item took an order that is not finite");
    (void)plimo::jsonData(item.pushPayload());
    (void)item.attributedString();
    (void)item.name();
}

void checkSection(plimo::Section& section) {
    require(plimo::isValidRecordIdentifier(section.id()), "a section took an identifier that is no plain name");
    require(std::isfinite(section.displayOrder()), "a section took an order that is not finite");
    require(section.count_assets() >= 0, "a section count went below 0");
    (void)plimo::jsonData(section.pushPayload());
}

void checkAsset(plimo::Asset& asset) {
    require(plimo::isValidRecordIdentifier(asset.id()), "an asset took an identifier that is no plain name");
    if (const auto fileID = asset.fileID()) {
        require(plimo::isValidRecordIdentifier(*fileID), "an asset took a file id that is no plain name");
    }
    const auto header = asset.uploadMetaHeader();
    const auto decoded = plimo::base64Decode(header.at(std::string(plimo::kAssetMetaHeader)));
    require(decoded.has_value(), "the upload header is no Base64");
    (void)plimo::jsonDictionary(*decoded);
}

void readRecord(const nlohmann::json& record, bool force) {
    if (auto item = plimo::Item::insertOrUpdate(record, &context(), force)) {
        checkItem(*item);
        if (auto asset = item->asset()) {
            checkAsset(*asset);
        }
    }
    if (auto section = plimo::Section::insertOrUpdate(record, &context(), force)) {
        checkSection(*section);
    }
    if (auto asset = plimo::Asset::insertOrUpdate(record, &context(), force)) {
        checkAsset(*asset);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("plimo-item-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    plimo::Config::test(plimo::Config(plimo::Config::Service::local(),
                                      {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                                      "fuzz"));
    stack = new std::shared_ptr<plimo::ManagedObjectContext>(plimo::ManagedObjectContext::make(
        home / "fuzz.sqlite", plimo::ManagedObjectContext::StoreType::inMemory, plimo::currentModel()));
    plimo::Session::setCurrent(std::make_shared<plimo::Session>("42", std::nullopt, *stack));
    addKit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json value;
    try {
        value = plimo::readJSON(text);
    } catch (const plimo::JSONError&) {
        return 0;
    }
    const bool force = size % 2 == 1;
    if (value.is_array()) {
        for (const nlohmann::json& record : value) {
            readRecord(record, force);
        }
    } else {
        readRecord(value, force);
    }
    context().save();  // a failure here is a fault: nothing a record says may break a save
    context().reset();
    return 0;
}
