// The demo content that the stand-in seeds is what the application shows a new
// user: every file must be valid for its type and described truthfully.
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "Platform/Archive/Zip.hpp"
#include "Platform/Crypto/Digest.hpp"
#include "Platform/Image/ImageReader.hpp"
#include "PlimoCore/Models/Accounts/Purchase.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/cloud/CloudSyncData.hpp"
#include "tests/support/cloud/DemoFiles.hpp"
#include "tests/support/cloud/DemoSeed.hpp"

namespace plimo {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(DemoSeed, RasterFilesReadAtTheirDimensions) {
    for (const test::DemoFile& file : test::demoFiles()) {
        if (file.type != "PNG" && file.type != "JPG" && file.type != "GIF" && file.type != "TIFF") {
            continue;
        }
        const std::optional<ImageHeader> header = readImageHeader(ImageInput::bytes(bytesOf(file.bytes)));
        ASSERT_TRUE(header) << file.type;
        EXPECT_EQ(std::to_string(header->pixelWidth) + "x" + std::to_string(header->pixelHeight), file.dimensions)
            << file.type;
        EXPECT_TRUE(decodeImage(ImageInput::bytes(bytesOf(file.bytes)))) << file.type;
    }
}

// A design-tool asset shows the "preview.png" its archive carries: the demo's
// bundles hold it, at their dimensions, beside the archive and the two file cuts.
TEST(DemoSeed, DesignToolBundlesCarryTheirPreviewAndFileCuts) {
    const test::TempDir folder;
    for (const test::DemoFile& file : test::demoFiles()) {
        if (!file.type.starts_with("SKETCH_")) {
            continue;
        }
        SCOPED_TRACE(file.type);
        const std::filesystem::path archive = folder / (file.type + ".zip");
        test::writeFile(archive, file.bytes);
        for (const char* entry : {"archive.json", "filecut-svg.svg", "filecut-pdf.pdf"}) {
            EXPECT_FALSE(Zip::extractZipEntryToData(entry, archive, std::nullopt).empty()) << entry;
        }
        // The archive in the plug-in's shape, which it places in a document on a pull
        // or paste: a layer (a symbol's master) with the masters it uses, or a shared style.
        const std::vector<std::uint8_t> text = Zip::extractZipEntryToData("archive.json", archive, std::nullopt);
        const nlohmann::json placed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        const bool isStyle = file.type.ends_with("_STYLE");
        const nlohmann::json object = placed.value(isStyle ? "style" : "layer", nlohmann::json());
        EXPECT_EQ(object.value("_class", ""),
                  isStyle ? "sharedStyle" : (file.type == "SKETCH_SYMBOL" ? "symbolMaster" : "rectangle"))
            << placed.dump();
        EXPECT_EQ(object.value("name", ""), file.name);
        EXPECT_TRUE(isStyle ? object.contains("value") : placed.value("symbols", nlohmann::json()).is_array());
        const std::vector<std::uint8_t> preview = Zip::extractZipEntryToData("preview.png", archive, std::nullopt);
        const std::optional<ImageHeader> header = readImageHeader(ImageInput::bytes(preview));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->type, ImageFileType::png);
        EXPECT_EQ(std::to_string(header->pixelWidth) + "x" + std::to_string(header->pixelHeight), file.dimensions);
        EXPECT_TRUE(makeThumbnail(ImageInput::bytes(preview), 300, true));
    }
}

TEST(DemoSeed, EveryAssetCarriesTheHashOfItsFile) {
    test::CloudSyncData data;
    const test::DemoContent demo = test::seedDemo(data, {.id = 1001, .email = "ada@plimo.local", .name = "Ada"});
    EXPECT_EQ(data.sectionIDs(demo.brandKitID, 1).size(), 4U);
    EXPECT_EQ(data.itemIDs(demo.brandKitID, 0).size(), data.itemIDs(demo.brandKitID, 1).size() + 1);
    std::set<std::string> types;
    for (const auto& [kit, version] : {std::pair{demo.brandKitID, 1}, std::pair{demo.iconsKitID, 0}}) {
        const test::Outcome page =
            data.page(test::CloudSyncData::Feed::items, 1001, "/items", {{"v", std::to_string(version)}}, kit);
        ASSERT_FALSE(page.error);
        for (const nlohmann::json& item : page.result["items"]) {
            if (!item.contains("asset")) {
                continue;
            }
            const nlohmann::json& asset = item["asset"];
            types.insert(asset["type"].get<std::string>());
            const std::optional<std::string> file = data.assetFile(asset["uuid"].get<std::string>());
            ASSERT_TRUE(file);
            if (!file->empty()) {
                EXPECT_EQ(asset["file_hash"], hexString(sha1(*file))) << asset["type"];
                EXPECT_EQ(asset["size"], file->size());
            }
        }
    }
    EXPECT_EQ(types.size(), 13U);  // seven file types, colour, text style and four bundles
}

TEST(DemoSeed, DesignToolObjectsCarryThePlugInsIdentityAsItsPushLeavesIt) {
    test::CloudSyncData data;
    const test::DemoContent demo = test::seedDemo(data, {.id = 1001, .email = "ada@plimo.local", .name = "Ada"});
    const test::Outcome page =
        data.page(test::CloudSyncData::Feed::items, 1001, "/items", {{"v", "1"}}, demo.brandKitID);
    ASSERT_FALSE(page.error);
    std::set<std::string> ids;
    for (const nlohmann::json& item : page.result["items"]) {
        if (!item.contains("asset") || !item["asset"]["type"].get<std::string>().starts_with("SKETCH_")) {
            continue;
        }
        const nlohmann::json meta = item["asset"].value("meta", nlohmann::json::object());
        SCOPED_TRACE(item["asset"]["type"].get<std::string>());
        // The plug-in keys what it pulls and pastes by this id, an upper-case UUID.
        const std::string id = meta.value("external_id", "");
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
            << id;
        EXPECT_FALSE(meta.value("external_hash", "").empty());
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 4U) << "one id for each design tool object";
}

TEST(DemoSeed, TheStoreKitReadsAsAPurchaseTheUserMayManage) {
    test::CloudSyncData data;
    const test::CloudPerson ada{.id = 1001, .email = "ada@plimo.local", .name = "Ada"};
    const test::DemoContent demo = test::seedDemo(data, ada);
    const std::string kitID = test::addDemoStoreKit(data, demo, ada);
    const nlohmann::json kit = data.kitAsSeenBy(kitID, ada.id);
    EXPECT_EQ(kit["name"], "Store Icons");
    EXPECT_TRUE(Purchase::fromJSON(kit).has_value()) << "the app reads it as a store kit";
    EXPECT_EQ(kit["access"]["role"], "resource_admin");
    EXPECT_EQ(kit["access"]["permissions"], nlohmann::json::array({"view", "manage"}));
    EXPECT_FALSE(Purchase::fromJSON(data.kitAsSeenBy(demo.brandKitID, ada.id)).has_value())
        << "the demo's own kits stay as they were";
}

}  // namespace
}  // namespace plimo
