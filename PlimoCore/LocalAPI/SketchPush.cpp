#include "PlimoCore/LocalAPI/SketchPush.hpp"

#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"

#include "PlimoCore/AppLink.hpp"
#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Import/SKImportBundle.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/Clamping.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"

namespace plimo {
namespace {

// A colour component from the body: a fraction, read leniently; outside 0...1 it is
// clamped, and a value that is not finite ("nan" parses) counts as 0, so neither
// reaches the stored colour or its hash.
double component(const nlohmann::json& color, const char* key) {
    const double value = JSON::field(color, key).cgFloatValue();
    return std::isfinite(value) ? plimo::clamp(value, 0.0, 1.0) : 0.0;
}

// The error entry's code and message for what reading or storing a bundle threw.
std::pair<SyncError::Code, std::string> failureOf(const std::exception& error) {
    if (const auto* sync = dynamic_cast<const SyncErrorException*>(&error)) {
        return {sync->error().code, std::string(defaultMessage(sync->error().code))};
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        if (system->code().category() == internalErrorCategory() &&
            system->code().value() == static_cast<int>(InternalError::fileTooBig)) {
            return {SyncError::Code::fileTooBig, "The asset is too large."};
        }
        if (system->code().category() == syncErrorCategory()) {
            const auto code = static_cast<SyncError::Code>(system->code().value());
            return {code, std::string(defaultMessage(code))};
        }
    }
    return {SyncError::Code::unknown, std::string(defaultMessage(SyncError::Code::unknown))};
}

// The name of the section made for items of `type`: the type's name with each
// word capitalised, and "s" ("Layer Styles", "Colors"; "s" for an unknown type).
std::string sectionName(AssetType type) {
    std::string text(name(type));
    bool wordStart = true;
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(wordStart ? std::toupper(byte) : std::tolower(byte));
        wordStart = std::isspace(byte) != 0;
    }
    return text + "s";
}

// Saves what the push changed and asks for the cloud push, which belongs to the
// main thread.
void saveAndPush(Session& session) {
    if (!session.valid()) {
        return;
    }
    session.saveBackgroundMOC();
    runMain([weak = session.weak_from_this()] {
        if (const std::shared_ptr<Session> owner = weak.lock()) {
            owner->push();
        }
    });
}

class SketchPush {
public:
    SketchPush(KitVersion& draft, Session& session) : draft_(draft), session_(session) {}

    void add(const nlohmann::json& object);
    void placeNewItems();
    APIResponse finish(const std::string& kitName);

private:
    void addColor(const nlohmann::json& object);
    // The draft's item of the colour `syncID`: an active one before a trashed one.
    std::shared_ptr<Item> colourItem(const std::string& syncID);
    void rename(const nlohmann::json& object);
    void addBundle(const nlohmann::json& object);
    // Puts `item` at `order` in `section` and queues its file's upload.
    void place(Item& item, const std::shared_ptr<Section>& section, std::int64_t order);
    void answer(const nlohmann::json& object, const char* action) {
        added_.push_back({{"sketch", object}, {"action", action}});
    }

    KitVersion& draft_;
    Session& session_;
    nlohmann::json added_ = nlohmann::json::array();
    nlohmann::json errors_ = nlohmann::json::array();
    std::vector<std::shared_ptr<Item>> items_;  // made or found by this push, in order
    std::optional<AppLink> link_;               // to the first item a bundle gave
    // The draft's colour items by sync id, read once: a look-up per object would
    // test every object this push changed against its predicate, again and again.
    std::optional<std::map<std::string, std::shared_ptr<Item>>> colourItems_;
};

std::shared_ptr<Item> SketchPush::colourItem(const std::string& syncID) {
    if (!colourItems_) {
        colourItems_.emplace();
        const Predicate placed = equal("version", draft_.objectID()) &&
                                 equal("asset.type", rawValue(AssetType::color)) &&
                                 isIn("status", {"active", "trashed"});
        // "active" sorts before "trashed", so the first item of a sync id stays.
        for (auto& item : Item::query(placed, {{"status", true}}, 0, draft_.managedObjectContext())) {
            const std::shared_ptr<Asset> asset = item->asset();
            const nlohmann::json externalID = asset ? asset->metaValue(AssetMeta::Key::externalID) : nullptr;
            if (externalID.is_string()) {
                colourItems_->emplace(externalID.get<std::string>(), std::move(item));
            }
        }
    }
    const auto found = colourItems_->find(syncID);
    return found == colourItems_->end() ? nullptr : found->second;
}

void SketchPush::add(const nlohmann::json& object) {
    const std::string* typeName = JSON::field(object, "type").stringPayload();
    const std::optional<AssetType> type = typeName ? assetTypeFromRawValue(*typeName) : std::nullopt;
    if (!type) {
        return;
    }
    if (*type == AssetType::color) {
        addColor(object);
    } else if (JSON::field(object, "bundle_url").stringPayload() == nullptr) {
        rename(object);
    } else {
        addBundle(object);
    }
}

void SketchPush::addColor(const nlohmann::json& object) {
    const std::string* syncID = JSON::field(object, "sync_id").stringPayload();
    if (syncID == nullptr) {
        return;
    }
    const nlohmann::json* color = JSON::field(object, "color").objectValue();
    if (color == nullptr) {
        log::error("recieved color from sketch but no color data found");
        return;
    }
    const std::shared_ptr<ImportItem> importItem =
        ImportItem::make(ColorValue::fromHSB(component(*color, "hue"), component(*color, "saturation"),
                                             component(*color, "brightness"), component(*color, "alpha")));
    importItem->name = JSON::field(object, "name").string();
    try {
        if (const std::shared_ptr<Item> item = colourItem(*syncID)) {
            if (const std::shared_ptr<Asset> asset = item->asset()) {
                asset->replaceFile(*importItem);
                // A colour the plug-in still pushes is wanted: a trashed one comes
                // back, as a pushed bundle does, instead of staying out of sight.
                if (item->trashStatus() != TrashStatus::active) {
                    item->setTrashStatus(TrashStatus::active);
                    item->markModified();
                }
                // The stored colour took the pushed one: the plug-in counts it as
                // updated (an answer without it would read as "nothing changed").
                answer(object, "updated");
            }
            return;
        }
        const std::shared_ptr<Asset> asset = Asset::create(*importItem, draft_);
        std::shared_ptr<Item> item = asset->createItem(draft_);
        asset->setMetaValue(*syncID, AssetMeta::Key::externalID);
        colourItems_->emplace(*syncID, item);
        items_.push_back(std::move(item));
        answer(object, "insert");
    } catch (const std::exception& error) {
        log::error(std::string("Error importing sketch color: ") + error.what());
    }
}

void SketchPush::rename(const nlohmann::json& object) {
    const std::string* syncID = JSON::field(object, "sync_id").stringPayload();
    const std::string* pathName = JSON::field(object, "name").stringPayload();
    if (syncID == nullptr || pathName == nullptr) {
        return;
    }
    const std::shared_ptr<Item> item = Item::fetch(draft_, *syncID);
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    if (!asset) {
        return;
    }
    asset->setName(asset->applySketchPathName(*pathName).value_or(""));
    if (const std::string* version = JSON::field(object, "hashing_version").stringPayload()) {
        asset->setMetaValue(*version, AssetMeta::Key::sketchFormatVersion);
    }
    asset->markModified();
    answer(object, "updated");
}

void SketchPush::addBundle(const nlohmann::json& object) {
    try {
        const std::shared_ptr<const SKImportBundle> bundle = makeImportBundle(object);
        std::shared_ptr<Item> item = AssetImport::createOrUpdateAssetWith(bundle, draft_);
        if (!link_) {
            link_ = AppLink::item(draft_.scopeID(), item->id(), 0);
        }
        log::debug("Created item for bundle " + bundle->externalID());
        answer(object, item->hasTemporaryID() ? "insert" : "updated");
        items_.push_back(std::move(item));
    } catch (const std::exception& error) {
        errors_.push_back(sketchErrorEntry(object, error));
    }
}

void SketchPush::place(Item& item, const std::shared_ptr<Section>& section, std::int64_t order) {
    item.setSection(section);
    item.setSectionID(section ? std::optional<std::string>(section->id()) : std::nullopt);
    item.setDisplayOrder(static_cast<double>(order));
    if (const std::shared_ptr<Asset> asset = item.asset(); asset && asset->hasDownloadableContent()) {
        session_.queueUpload(item);
    }
}

void SketchPush::placeNewItems() {
    std::vector<std::shared_ptr<Item>> unplaced;
    for (const auto& item : items_) {
        if (!item->section()) {
            unplaced.push_back(item);
        }
    }
    if (unplaced.empty()) {
        return;
    }
    if (const std::shared_ptr<Section> target = draft_.firstActiveSection()) {
        const std::shared_ptr<Item> last = target->lastActiveItem();
        std::int64_t order = last ? saturatingAdd(saturatingCast<std::int64_t>(last->displayOrder()), 10) : 10;
        for (const auto& item : unplaced) {
            place(*item, target, order);
            order = saturatingAdd(order, 1);
        }
        return;
    }
    std::map<AssetType, std::pair<std::shared_ptr<Section>, std::int64_t>> byType;
    for (const auto& item : unplaced) {
        const std::shared_ptr<Asset> asset = item->asset();
        const AssetType type = asset ? asset->assetType() : AssetType::unknown;
        auto found = byType.find(type);
        if (found == byType.end()) {
            found = byType.emplace(type, std::pair(draft_.createSection(sectionName(type), nullptr), 0)).first;
        }
        auto& [section, order] = found->second;
        place(*item, section, order);
        ++order;
    }
}

APIResponse SketchPush::finish(const std::string& kitName) {
    saveAndPush(session_);
    if (link_) {
        const std::size_t count = items_.size();
        const std::string message = std::to_string(count) + " Sketch Asset" + (count == 1 ? "" : "s") + " " +
                                    (count == 1 ? "was" : "were") + " added from sketch to " + kitName;
        NotificationCenter::defaultCenter().postOnMain(
            AppStateNotification::Name::alertNotification,
            {{AppStateNotification::AlertKey::title, std::string("Added from sketch")},
             {AppStateNotification::AlertKey::message, message},
             {AppStateNotification::AlertKey::appLink, *link_}});
    }
    APIResponse response = APIResponse::success({{"added", std::move(added_)}, {"errors", std::move(errors_)}});
    saveAndPush(session_);
    return response;
}

}  // namespace

APIResponse pushSketchObjects(const nlohmann::json& objects, const ScopeKit& kit, KitVersion& draft, Session& session) {
    log::debug([&] { return "Sketch objects pushed: " + writeJSONReplacingInvalid(objects); });
    SketchPush push(draft, session);
    for (const nlohmann::json& object : objects) {
        push.add(object);
    }
    push.placeNewItems();
    return push.finish(kit.name());
}

nlohmann::json sketchErrorEntry(const nlohmann::json& object, const std::exception& error) {
    const auto [code, message] = failureOf(error);
    return {{"sketch", object}, {"error", {{"code", static_cast<int>(code)}, {"message", message}}}};
}

}  // namespace plimo
