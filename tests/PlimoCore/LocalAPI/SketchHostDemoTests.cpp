// The demo content that the stand-in service seeds, brought into a design document
// by the plug-in through a Plimo that synced it: what the plug-in pulled and pushes
// straight back is what the kit holds.
#ifdef PLIMO_SKETCH_HOST_PATH

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <httplib.h>

#include "Platform/Archive/ZipReader.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Image/ImageInput.hpp"
#include "Platform/Image/ImageReader.hpp"
#include "Platform/Image/SVGRenderer.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/LocalAPI/TokenFile.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetMeta.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "tests/PlimoCore/LocalAPI/SketchHostChild.hpp"
#include "tests/PlimoCore/LocalAPI/SyncedPlimoFixture.hpp"

namespace plimo::test {
namespace {

using namespace std::chrono_literals;

// The demo user's Plimo with the brand kit's draft and its files in place.
class SketchHostDemoTest : public SyncedPlimoFixture {
protected:
    void prepareStore() override {
        ASSERT_TRUE(run(std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.brandKitID, 0}, session))
                        .isCompleted());
        // The sync queued the draft's files; the plug-in is offered only those in place.
        ASSERT_TRUE(session->downloadQueue()->waitUntilAllOperationsAreFinished(60s));
        background().performAndWait([] {});
    }
};

TEST_F(SketchHostDemoTest, TheDemoKitPulledAndPushedStraightBackHasNoChanges) {
    SketchHostChild host(
        sketchPluginsWithVersion(folder.path(), carriedBuild()),
        writeSketchDocument(folder / "Demo.sketch", nlohmann::json::object(), nlohmann::json::array()));
    ASSERT_TRUE(host.connectKit(demo.spaceID, demo.brandKitID, "Brand Basics"));
    // The shared draft, where the user's own changes go.
    ASSERT_TRUE(host.answer("version 0").value("ok", false));
    ASSERT_TRUE(host.waitForToolbar([](const nlohmann::json& state) { return state["push"]["enabled"] == true; }));

    const nlohmann::json sheet = host.answer("pull");
    ASSERT_EQ(sheet["result"].value("event", ""), "sheet") << sheet.dump();
    const nlohmann::json pulled = host.answer("confirm");
    ASSERT_EQ(pulled["result"].value("event", ""), "ended") << pulled.dump();
    // The symbol, the layer and text styles and the colour.
    EXPECT_EQ(statusMessages(pulled), std::vector<std::string>{"4 assets added to document"}) << pulled.dump();

    // The layer, which a pull of the kit leaves out, pasted from Plimo.
    std::string layerID;
    background().performAndWait([&] {
        for (const auto& item : Item::query(std::nullopt, {}, 0, &background())) {
            if (item->kitID() == demo.brandKitID && item->versionNumber() == 0 && item->asset() &&
                item->asset()->type() == "SKETCH_LAYER") {
                layerID = item->id();
            }
        }
    });
    ASSERT_FALSE(layerID.empty());
    const nlohmann::json items = nlohmann::json::array(
        {{{"uri", "plimo://item/" + layerID}, {"id", layerID}, {"version", 0}, {"type", "SKETCH_LAYER"}}});
    ASSERT_TRUE(host.answer("clipboard-set application/x-plimo-item " + items.dump()).value("ok", false));
    const nlohmann::json pasted = host.answer("paste");
    EXPECT_EQ(statusMessages(pasted), std::vector<std::string>{"1 asset added to document"}) << pasted.dump();

    const nlohmann::json pushed = host.answer("push");
    ASSERT_EQ(pushed["result"].value("event", ""), "ended") << pushed.dump();
    EXPECT_EQ(statusMessages(pushed), std::vector<std::string>{"No changes found"}) << pushed.dump();
}

std::span<const std::uint8_t> bytesIn(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// One GET of the running local API as the plug-in sends it; the answer's result.
nlohmann::json askLocalAPI(const std::string& path) {
    const std::optional<TokenFile::Contents> running = TokenFile::read();
    if (!running) {
        return nullptr;
    }
    httplib::Client client("127.0.0.1", running->port);
    client.set_read_timeout(60);
    const httplib::Result answer = client.Get(
        path, {{"Host", "127.0.0.1:" + std::to_string(running->port)}, {"x-plimo-local-token", running->token}});
    if (!answer || answer->status != 200) {
        return nullptr;
    }
    const nlohmann::json body = nlohmann::json::parse(answer->body, nullptr, false);
    return body.is_object() ? body.value("result", nlohmann::json()) : nlohmann::json();
}

// The bytes of the file Plimo names for `path`, as the plug-in reads them.
std::string servedFile(const std::string& path) {
    const nlohmann::json result = askLocalAPI(path);
    return result.is_object() ? readFile(result.value("url", std::string())) : std::string();
}

// The colour of the pixel at the fractions `x`, `y` of `image`'s width and height,
// unpremultiplied.
struct Pixel {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
};
Pixel colourAtFraction(const Image& image, double x, double y) {
    const int column = std::clamp(static_cast<int>(x * image.pixelWidth()), 0, image.pixelWidth() - 1);
    const int row = std::clamp(static_cast<int>(y * image.pixelHeight()), 0, image.pixelHeight() - 1);
    const auto word =
        *reinterpret_cast<const std::uint32_t*>(image.pixels().data() + row * image.stride() + column * 4);
    const int alpha = static_cast<int>(word >> 24);
    const auto channel = [&](int shift) {
        return alpha == 0 ? 0 : static_cast<int>(((word >> shift) & 0xFF) * 255 / static_cast<std::uint32_t>(alpha));
    };
    return {channel(16), channel(8), channel(0), alpha};
}

// A tag of a gradient from white to orange with a blue border inside its edge,
// `width` wide, and a green dot at its right end: an instance of another symbol.
nlohmann::json tagMaster(double width) {
    const auto rgb = [](double red, double green, double blue) {
        return nlohmann::json{{"_class", "color"}, {"red", red}, {"green", green}, {"blue", blue}, {"alpha", 1}};
    };
    const nlohmann::json gradient = {
        {"_class", "fill"},
        {"isEnabled", true},
        {"fillType", 1},
        {"gradient",
         {{"_class", "gradient"},
          {"gradientType", 0},
          {"from", "{0, 0.5}"},
          {"to", "{1, 0.5}"},
          {"stops", {{{"position", 0}, {"color", rgb(1, 1, 1)}}, {{"position", 1}, {"color", rgb(1, 0.5, 0)}}}}}}};
    const nlohmann::json border = {{"_class", "border"},    {"isEnabled", true}, {"fillType", 0},
                                   {"color", rgb(0, 0, 1)}, {"thickness", 2},    {"position", 1}};
    return {{"_class", "symbolMaster"},
            {"do_objectID", "TAG"},
            {"symbolID", "SYM-TAG"},
            {"name", "Tags/Tag"},
            {"frame", {{"x", 0}, {"y", 0}, {"width", width}, {"height", 16}}},
            {"layers",
             {{{"_class", "rectangle"},
               {"do_objectID", "TAG-BACK"},
               {"name", "Back"},
               {"frame", {{"x", 0}, {"y", 0}, {"width", width}, {"height", 16}}},
               {"style", {{"fills", nlohmann::json::array({gradient})}, {"borders", nlohmann::json::array({border})}}}},
              {{"_class", "symbolInstance"},
               {"do_objectID", "TAG-DOT"},
               {"name", "Dot"},
               {"symbolID", "SYM-DOT"},
               {"frame", {{"x", width - 16}, {"y", 0}, {"width", 16}, {"height", 16}}}}}}};
}

nlohmann::json dotMaster() {
    return {{"_class", "symbolMaster"},
            {"do_objectID", "DOT"},
            {"symbolID", "SYM-DOT"},
            {"name", "Dots/Dot"},
            {"frame", {{"x", 0}, {"y", 100}, {"width", 16}, {"height", 16}}},
            {"layers",
             {{{"_class", "oval"},
               {"do_objectID", "DOT-O"},
               {"name", "Dot"},
               {"frame", {{"x", 0}, {"y", 0}, {"width", 16}, {"height", 16}}},
               {"style",
                {{"fills",
                  {{{"_class", "fill"},
                    {"isEnabled", true},
                    {"fillType", 0},
                    {"color", {{"red", 0}, {"green", 0.8}, {"blue", 0}, {"alpha", 1}}}}}}}}}}}};
}

// The tag as a picture shows it: the dot at its right end, the border along its
// edges and the gradient deepening to the right, every probed pixel opaque.
void expectTheTag(const Image& picture, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(picture.hasPixels());
    const Pixel dot = colourAtFraction(picture, 1 - 8.0 / 96, 0.5);
    EXPECT_EQ(dot.alpha, 255);
    EXPECT_GT(dot.green, 150);
    EXPECT_LT(dot.red, 60);
    const Pixel edge = colourAtFraction(picture, 0.4, 0.0);
    EXPECT_EQ(edge.alpha, 255);
    EXPECT_GT(edge.blue, 180);
    EXPECT_LT(edge.red, 80);
    const Pixel light = colourAtFraction(picture, 0.15, 0.5);
    const Pixel deep = colourAtFraction(picture, 0.75, 0.5);
    EXPECT_EQ(light.alpha, 255);
    EXPECT_EQ(deep.alpha, 255);
    EXPECT_GT(light.blue, deep.blue + 60) << "white turning orange";
    EXPECT_GT(deep.red, 200);
}

TEST_F(SketchHostDemoTest, APushedChangeToASymbolGivesPlimoPicturesThatShowIt) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()),
                         writeSketchDocument(folder / "Tags.sketch", nlohmann::json::object(),
                                             nlohmann::json::array({tagMaster(48), dotMaster()})));
    ASSERT_TRUE(host.connectKit(demo.spaceID, demo.brandKitID, "Brand Basics"));
    ASSERT_TRUE(host.answer("version 0").value("ok", false));
    ASSERT_TRUE(host.waitForToolbar([](const nlohmann::json& state) { return state["push"]["enabled"] == true; }));
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    const nlohmann::json added = host.answer("confirm");
    ASSERT_EQ(statusMessages(added), std::vector<std::string>{"2 assets added to Plimo"}) << added.dump();

    // Made twice as wide in the design tool, as the saved document says.
    const auto saved = folder / "Saved.sketch";
    ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));
    ZipReader archive(saved, {"sketch"});
    const std::vector<std::uint8_t> root = archive.read("document.json", 1 << 20);
    const auto widened = writeSketchDocument(folder / "Widened.sketch", nlohmann::json::parse(root.begin(), root.end()),
                                             nlohmann::json::array({tagMaster(96), dotMaster()}));
    ASSERT_TRUE(host.answer("open " + widened.string()).value("ok", false));
    ASSERT_TRUE(host.connectKit(demo.spaceID, demo.brandKitID, "Brand Basics"));
    ASSERT_TRUE(host.answer("version 0").value("ok", false));
    ASSERT_TRUE(host.waitForToolbar([](const nlohmann::json& state) { return state["push"]["enabled"] == true; }));
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    const nlohmann::json updated = host.answer("confirm");
    ASSERT_EQ(statusMessages(updated), std::vector<std::string>{"1 asset updated in Plimo"}) << updated.dump();

    const nlohmann::json symbols = host.answer("sync-state")["result"]["storage"]["sync"]["symbols"];
    std::string syncID;
    for (const auto& [id, documentID] : symbols.items()) {
        syncID = documentID == "TAG" ? id : syncID;
    }
    ASSERT_FALSE(syncID.empty());
    std::string uuid;
    background().performAndWait([&] {
        for (const auto& item : Item::query(std::nullopt, {}, 0, &background())) {
            const auto asset = item->asset();
            if (asset && item->kitID() == demo.brandKitID && item->versionNumber() == 0 &&
                asset->metaValue(AssetMeta::Key::externalID) == nlohmann::json(syncID)) {
                uuid = asset->id();
            }
        }
    });
    ASSERT_FALSE(uuid.empty());
    // What Plimo's grid and the plug-in's sheets show, and the file cuts it hands out.
    const std::string preview = servedFile("/v1/asset/" + uuid + "?preview=true");
    expectTheTag(decodeImage(ImageInput::bytes(bytesIn(preview))).value_or(Image()), "the preview Plimo serves");
    const std::string png = servedFile("/v1/asset/" + uuid + "?type=PNG");
    const std::optional<Image> stored = decodeImage(ImageInput::bytes(bytesIn(png)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pixelWidth(), 96);
    EXPECT_EQ(stored->pixelHeight(), 16);
    expectTheTag(*stored, "the PNG cut");
    const std::string svg = servedFile("/v1/asset/" + uuid + "?type=SVG");
    expectTheTag(renderSVGImage(bytesIn(svg), {96, 16}).value_or(Image()), "the SVG cut");
    const std::string pdf = servedFile("/v1/asset/" + uuid + "?type=PDF");
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_NE(pdf.find("/ShadingType"), std::string::npos) << "the PDF cut's gradient";
}

}  // namespace
}  // namespace plimo::test

#endif  // PLIMO_SKETCH_HOST_PATH
