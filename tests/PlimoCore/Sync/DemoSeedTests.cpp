// The demo content that the stand-in seeds is what the application shows a new
// user: every file must be valid for its type and described truthfully.
#include <array>
#include <cmath>
#include <functional>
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

// Each design-tool object shows a picture of its own: a pull and straight push back
// compares it with what the document draws, and a kit page tells them apart. None
// is the kit's orange colour.
TEST(DemoSeed, DesignToolPreviewsDifferFromEachOtherAndFromTheColour) {
    const test::TempDir folder;
    std::vector<std::pair<std::string, Image>> previews;
    for (const test::DemoFile& file : test::demoFiles()) {
        if (!file.type.starts_with("SKETCH_")) {
            continue;
        }
        const std::filesystem::path archive = folder / (file.type + ".zip");
        test::writeFile(archive, file.bytes);
        const std::vector<std::uint8_t> png = Zip::extractZipEntryToData("preview.png", archive, std::nullopt);
        std::optional<Image> decoded = decodeImage(ImageInput::bytes(png));
        ASSERT_TRUE(decoded && decoded->hasPixels()) << file.type;
        previews.emplace_back(file.type, std::move(*decoded));
    }
    ASSERT_EQ(previews.size(), 4U);
    // The colour's picture is a plain fill of it: Plimo Orange, as seeded in
    // hue, saturation and brightness.
    const double value = 0.78 * 255, low = value * (1 - 0.8), hue = 0.04 * 6;
    const std::array<double, 4> orange = {low, low + (value - low) * hue, value, 255};  // B, G, R, A
    // The share of pixels in which a picture differs from another (or from the
    // fill): `near` tells whether the byte at an index is close to the other's.
    const auto differing = [](const Image& image, const std::function<bool(std::size_t, std::uint8_t)>& near) {
        const std::span<const std::uint8_t> bytes = image.pixels();
        std::size_t changed = 0;
        for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
            bool alike = true;
            for (std::size_t index = at; index < at + 4; ++index) {
                alike = alike && near(index, bytes[index]);
            }
            changed += alike ? 0 : 1;
        }
        return static_cast<double>(changed) / static_cast<double>(std::max<std::size_t>(bytes.size() / 4, 1));
    };
    for (std::size_t i = 0; i < previews.size(); ++i) {
        const auto& [type, image] = previews[i];
        SCOPED_TRACE(type);
        EXPECT_GT(differing(image, [&](std::size_t at, std::uint8_t v) { return std::abs(v - orange[at % 4]) <= 24; }),
                  0.25);
        for (std::size_t j = i + 1; j < previews.size(); ++j) {
            const std::span<const std::uint8_t> other = previews[j].second.pixels();
            ASSERT_EQ(other.size(), image.pixels().size()) << previews[j].first;
            EXPECT_GT(differing(image, [&](std::size_t at, std::uint8_t v) { return std::abs(v - other[at]) <= 24; }),
                      0.25)
                << "against " << previews[j].first;
        }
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
