#include "tests/support/cloud/DemoSeed.hpp"

#include <map>
#include <string>

#include "tests/support/FontFiles.hpp"
#include "tests/support/cloud/DemoFiles.hpp"

namespace plimo::test {
namespace {

using AssetSpec = CloudSyncData::AssetSpec;

const DemoFile& file(const std::string& type) {
    for (const DemoFile& demo : demoFiles()) {
        if (demo.type == type) {
            return demo;
        }
    }
    throw std::out_of_range("no demo file of type " + type);
}

AssetSpec fileAsset(const std::string& type) {
    const DemoFile& demo = file(type);
    return {.type = demo.type, .name = demo.name, .file = demo.bytes, .dimensions = demo.dimensions};
}

// A colour as the service sends it: hue in degrees, the other channels in percent,
// from `hue`, `saturation` and `brightness` given as fractions.
AssetSpec colour(const std::string& name, double hue, double saturation, double brightness) {
    return {.type = "COLOR",
            .name = name,
            .colors = nlohmann::json::array({{{"name", name},
                                              {"hue", hue * 360},
                                              {"saturation", saturation * 100},
                                              {"brightness", brightness * 100},
                                              {"alpha", 100.0},
                                              {"coverage", 100.0}}})};
}

// The hash the plug-in makes of each demo design object once placed in a document,
// which is what its bundle's archive holds.
const std::map<std::string, std::string>& designHashes() {
    static const std::map<std::string, std::string> hashes = {
        {"SKETCH_LAYER", "fd82bc4a2369bbb36fe25ec5e7299e99b1e0c749"},
        {"SKETCH_SYMBOL", "06a49919505b55223286840ecf90cdcc4475dd53"},
        {"SKETCH_LAYER_STYLE", "52458de0e754e9142d2a52eaf875c7abe0ae98f6"},
        {"SKETCH_TEXT_STYLE", "bc04e3c9a295b9b1216d5c9a95d9c8ad7eca89dd"},
    };
    return hashes;
}

// A design tool's object as the plug-in's push leaves it: with the plug-in's id of
// the object, the hash the plug-in makes of its content and the format that hashed
// it. Without the id the plug-in can neither pull nor paste it; with another hash a
// designer who pulls it and pushes straight back would be told it changed.
AssetSpec pushedDesignObject(const std::string& type, int n) {
    AssetSpec asset = fileAsset(type);
    asset.meta = {{"external_id", "DE5160B1-0000-4000-8000-00000000000" + std::to_string(n)},
                  {"external_hash", designHashes().at(type)},
                  {"sketch_format_version", "112_2"}};
    return asset;
}

// The text style's font travels with it, as one imported from a file does, so a
// first sync downloads it like any other asset file. It is DejaVu Sans under a name
// of its own ("Plimo Brand"), which no system has, so a new user can install it.
// Without fonts-dejavu-core the style names no font and has nothing to download.
AssetSpec textStyle() {
    AssetSpec style{.type = "TEXT_STYLE",
                    .name = "Body",
                    .meta = {{"text_style", {{"size", "16px"}, {"line_height", "24px"}, {"color", "#1A1A1A"}}}}};
    if (std::optional<std::string> font = demoFontBytes()) {
        style.file = std::move(*font);
        style.meta["font"] = {{"family", kDemoFontFamily},  {"variant", "Book"},  {"display_name", kDemoFontFamily},
                              {"font_name", kDemoFontName}, {"extension", "ttf"}, {"source", "file"}};
    }
    return style;
}

}  // namespace

std::optional<std::string> demoFontBytes() {
    const std::optional<std::string> font = fontBytes(kDejaVuFolder / "DejaVuSans.ttf");
    if (!font) {
        return std::nullopt;
    }
    return renamedInFont(renamedInFont(*font, "DejaVu Sans", kDemoFontFamily), "DejaVuSans", kDemoFontName);
}

std::string demoAvatarBytes() { return file("PNG").bytes; }

DemoContent seedDemo(CloudSyncData& data, const CloudPerson& user, const std::string& serviceAddress) {
    DemoContent demo;
    demo.teammate = {.id = 900000 + user.id,
                     .email = "teammate+" + std::to_string(user.id) + "@plimo.local",
                     .name = "Robin Teammate"};
    demo.spaceID = data.addSpace(user, "Demo");
    if (!serviceAddress.empty()) {
        data.setSpaceAvatar(demo.spaceID, serviceAddress + kDemoAvatarPath);
    }
    data.addSpaceMember(demo.spaceID, demo.teammate, "member");

    const std::string& brand = demo.brandKitID = data.addKit(demo.spaceID, user, "Brand Basics");
    const std::string logos = data.addSection(brand, 0, "Logos");
    data.addTextItem(brand, 0, logos, "heading", "Primary marks");
    for (const char* type : {"SVG", "PDF", "EPS"}) {
        data.addAssetItem(brand, 0, logos, fileAsset(type));
    }
    data.addTextItem(brand, 0, logos, "inline_note", "Use the **badge** on light backgrounds only.");
    const std::string photos = data.addSection(brand, 0, "Photography");
    for (const char* type : {"PNG", "JPG", "GIF", "TIFF"}) {
        data.addAssetItem(brand, 0, photos, fileAsset(type));
    }
    const std::string colours = data.addSection(brand, 0, "Colour & Type");
    data.addAssetItem(brand, 0, colours, colour("Plimo Orange", 0.04, 0.8, 0.78));
    data.addAssetItem(brand, 0, colours, textStyle());
    const std::string tool = data.addSection(brand, 0, "Design Tool");
    int designObject = 0;
    for (const char* type : {"SKETCH_LAYER", "SKETCH_SYMBOL", "SKETCH_LAYER_STYLE", "SKETCH_TEXT_STYLE"}) {
        data.addAssetItem(brand, 0, tool, pushedDesignObject(type, ++designObject));
    }
    data.releaseVersion(brand, "First release");
    // The draft moves on after the release.
    data.addTextItem(brand, 0, logos, "heading", "Coming next");

    const std::string& icons = demo.iconsKitID = data.addKit(demo.spaceID, demo.teammate, "Icons");
    const std::string set = data.addSection(icons, 0, "Icons");
    data.addAssetItem(icons, 0, set, fileAsset("SVG"));
    data.addAssetItem(icons, 0, set, colour("Ink", 0.6, 0.3, 0.1));
    data.addTextItem(icons, 0, set, "inline_note", "Draw new icons on the 24 × 16 grid.");
    return demo;
}

std::string addDemoStoreKit(CloudSyncData& data, const DemoContent& demo, const CloudPerson& user) {
    const std::string kitID = data.addKit(demo.spaceID, user, "Store Icons");
    const std::string glyphs = data.addSection(kitID, 0, "Glyphs");
    data.addAssetItem(kitID, 0, glyphs, fileAsset("SVG"));
    data.makeStoreKit(kitID, "Plimo Store");
    return kitID;
}

}  // namespace plimo::test
