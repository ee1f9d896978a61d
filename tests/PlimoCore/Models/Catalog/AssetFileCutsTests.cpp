// Which cuts and pasteboard types assets offer, under which name they are exported,
// how each cut's bytes are made, and what is painted behind items.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Image/ImageFileType.hpp"
#include "Platform/Image/ImageReader.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "tests/support/CatalogFixture.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/ZipFiles.hpp"

namespace plimo::test {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;
using Cut = FileCutType;
using Type = PasteboardType;

// Gives the "font" meta entry of a text style. Only the extension varies, because it decides which
// cut, pasteboard types and stored file name the asset has; font_name is what the style is
// exported as.
json fontOf(const std::string& extension) {
    return {{"family", "Nowhere Sans"},
            {"font_name", "NowhereSans-Regular"},
            {"display_name", "Nowhere Sans Regular"},
            {"extension", extension}};
}

class AssetFileCutsTest : public CatalogFixture {
protected:
    // Creates an asset whose file key is "F" plus the id and stores the given bytes as its file.
    // Callers rely on the prefix: the conversions of asset "3" are cached under "F3".
    std::shared_ptr<Asset> assetWithBytes(const std::string& id, AssetType type, const Bytes& contents) {
        auto asset = makeAsset(id, type, "F" + id);
        storeFile(*asset, std::string(contents.begin(), contents.end()));
        return asset;
    }
};

TEST_F(AssetFileCutsTest, CutsAndPasteboardTypesPerType) {
    struct Case {
        const char* name;
        AssetType type;
        json font;      // the "font" meta entry of a text style
        json embedded;  // the "embedded_cuts" meta entry of a Sketch asset
        // Order counts, here and in the types: an image's own format comes before the formats it
        // is converted to.
        std::vector<Cut> cuts;
        std::vector<std::string_view> types;
    };
    // Font extensions match in any case, so "OTF" gives otf, while "pfb" leaves no pasteboard
    // types at all, not even RTF. For Sketch assets the embedded list is split at commas and its
    // cuts go before png and jpg. Pieces are not trimmed, so "SVG, PDF" yields only svg. Unknown
    // and empty pieces are skipped, a listed png appears twice, and a number counts as no list.
    // The result need not follow the list's order: "SVG,PDF" gives pdf first.
    const Case cases[] = {
        {"svg",
         AssetType::svg,
         nullptr,
         nullptr,
         {Cut::svg, Cut::pdf, Cut::eps, Cut::png},
         {Type::svg, Type::pdf, Type::eps, Type::png, Type::string}},
        {"pdf", AssetType::pdf, nullptr, nullptr, {Cut::pdf, Cut::png}, {Type::pdf, Type::png}},
        {"eps", AssetType::eps, nullptr, nullptr, {Cut::eps, Cut::png}, {Type::eps, Type::png}},
        {"png", AssetType::png, nullptr, nullptr, {Cut::png, Cut::jpg}, {Type::png, Type::jpg}},
        {"jpg", AssetType::jpg, nullptr, nullptr, {Cut::jpg, Cut::png}, {Type::jpg, Type::png}},
        {"gif", AssetType::gif, nullptr, nullptr, {Cut::gif, Cut::png, Cut::jpg}, {Type::gif, Type::png, Type::jpg}},
        {"tiff",
         AssetType::tiff,
         nullptr,
         nullptr,
         {Cut::tiff, Cut::png, Cut::jpg},
         {Type::tiff, Type::png, Type::jpg}},
        {"colour", AssetType::color, nullptr, nullptr, {}, {Type::color, Type::string, Type::pdf}},
        {"woff2 text style",
         AssetType::textStyle,
         fontOf("woff2"),
         nullptr,
         {},
         {Type::woff, Type::rtf, Type::rtfd, Type::font}},
        {"OTF text style",
         AssetType::textStyle,
         fontOf("OTF"),
         nullptr,
         {},
         {Type::otf, Type::rtf, Type::rtfd, Type::font}},
        {"text style of another font type", AssetType::textStyle, fontOf("pfb"), nullptr, {}, {}},
        {"style-only text style", AssetType::textStyle, nullptr, nullptr, {}, {}},
        {"unknown", AssetType::unknown, nullptr, nullptr, {}, {}},
        {"Sketch without embedded cuts",
         AssetType::skLayer,
         nullptr,
         nullptr,
         {Cut::png, Cut::jpg},
         {Type::png, Type::jpg}},
        {"Sketch with SVG,PDF",
         AssetType::skSymbol,
         nullptr,
         "SVG,PDF",
         {Cut::pdf, Cut::svg, Cut::png, Cut::jpg},
         {Type::pdf, Type::svg, Type::png, Type::jpg}},
        {"Sketch with 'SVG, PDF'",
         AssetType::skLayerStyle,
         nullptr,
         "SVG, PDF",
         {Cut::svg, Cut::png, Cut::jpg},
         {Type::svg, Type::png, Type::jpg}},
        {"Sketch with PNG",
         AssetType::skTextStyle,
         nullptr,
         "png",
         {Cut::png, Cut::png, Cut::jpg},
         {Type::png, Type::png, Type::jpg}},
        {"Sketch with a sketch cut and junk",
         AssetType::skSymbol,
         nullptr,
         "x,sketch,,eps",
         {Cut::sketch, Cut::eps, Cut::png, Cut::jpg},
         {Type::sketchPlugin, Type::eps, Type::png, Type::jpg}},
        {"Sketch with a number", AssetType::skSymbol, nullptr, 7, {Cut::png, Cut::jpg}, {Type::png, Type::jpg}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = makeAsset("A1", c.type);
        // A null case leaves the entry out altogether instead of storing a null.
        if (!c.font.is_null()) {
            asset->setMetaValue(c.font, AssetMeta::Key::font);
        }
        if (!c.embedded.is_null()) {
            asset->setMetaValue(c.embedded, AssetMeta::Key::embeddedFileCuts);
        }
        EXPECT_EQ(asset->availableCuts(), c.cuts);
        EXPECT_EQ(asset->pasteboardTypes(), c.types);
        // Removes "A1" before the next case creates its own asset under the same id.
        main().deleteObject(*asset);
    }
}

TEST_F(AssetFileCutsTest, DefaultExportNames) {
    struct Case {
        std::string name;
        AssetType type;
        json font;
        std::string exportName;
    };
    // Blanks around the name are trimmed, and a slash becomes an underscore because it would split
    // the name into a directory and a file. A blank name or ".." cannot name a file, so
    // "PlimoAsset" is used. A text style with a font takes font_name, cleaned in the same way:
    // "Evil/Name" gives "Evil_Name". Without a font, or for a Sketch text style, the asset's own
    // name is kept.
    const Case cases[] = {
        {"Logo", AssetType::png, nullptr, "Logo"},
        {"  Brand/Logo\n", AssetType::png, nullptr, "Brand_Logo"},
        {" \n\t ", AssetType::png, nullptr, "PlimoAsset"},
        {"..", AssetType::png, nullptr, "PlimoAsset"},
        {"Heading", AssetType::textStyle, fontOf("otf"), "NowhereSans-Regular"},
        {"Heading",
         AssetType::textStyle,
         {{"family", "Evil"}, {"font_name", "Evil/Name"}, {"display_name", "Evil"}, {"extension", "otf"}},
         "Evil_Name"},
        {"Heading", AssetType::textStyle, nullptr, "Heading"},
        {"Heading", AssetType::skTextStyle, fontOf("otf"), "Heading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = makeAsset("A1", c.type);
        asset->setName(c.name);
        if (!c.font.is_null()) {
            asset->setMetaValue(c.font, AssetMeta::Key::font);
        }
        EXPECT_EQ(asset->defaultExportName(), c.exportName);
        main().deleteObject(*asset);
    }
}

// What one cut must give: nothing, exactly some bytes, or an image of a type and size.
struct Expected {
    Cut cut;
    std::optional<Bytes> exact;
    std::optional<ImageFileType> type;
    int width = 0;
    int height = 0;
};

// The optionals that are set tell the kinds of expectation apart: neither means no data, exact
// means equal bytes, and type alone means an image whose format and pixel size are compared,
// because re-encoded bytes depend on the encoder. A failed ASSERT leaves only this function, so
// the caller's loop goes on with the next cut.
void expectCut(Asset& asset, const Expected& expected) {
    SCOPED_TRACE(std::string(rawValue(expected.cut)));
    const std::optional<Bytes> bytes = asset.data(expected.cut);
    if (!expected.exact && !expected.type) {
        EXPECT_FALSE(bytes);
        return;
    }
    ASSERT_TRUE(bytes);
    if (expected.exact) {
        EXPECT_EQ(*bytes, *expected.exact);
        return;
    }
    // Looks at the bytes themselves, as decoding alone could also succeed for another image
    // format.
    EXPECT_EQ(sniffImageFileType(*bytes), expected.type);
    const std::optional<Image> image = decodeImage(ImageInput::bytes(*bytes));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), expected.width);
    EXPECT_EQ(image->pixelHeight(), expected.height);
}

// Works through the ways of getting bytes: the stored file, a re-encoded image, cached
// conversions, archive entries and a font file. An image or font cut in the asset's own format
// must be the stored bytes unchanged. The assets are kept to the end, where they are checked again
// with the downloaded flag cleared.
TEST_F(AssetFileCutsTest, BytesOfEachCutPerType) {
    ImageStore& store = ImageStore::shared();
    const Bytes png = encodedSolid(ImageFileType::png, 4, 3);
    // 8 by 4 pixels with EXIF orientation 6, a quarter turn, so the upright picture is 4 wide and
    // 8 high, the size expected of its PNG cut.
    const Bytes rotatedJPEG = jpegWithOrientation(8, 4, 6);
    const Bytes svg = bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='6' height='5'/>");
    const Bytes font = bytesOf("wOF2 font");
    const auto png_ = [](int w, int h) { return Expected{Cut::png, std::nullopt, ImageFileType::png, w, h}; };
    const auto jpg_ = [](int w, int h) { return Expected{Cut::jpg, std::nullopt, ImageFileType::jpeg, w, h}; };
    const auto exact = [](Cut cut, const Bytes& bytes) { return Expected{cut, bytes, std::nullopt}; };
    const auto none = [](Cut cut) { return Expected{cut, std::nullopt, std::nullopt}; };

    auto pngAsset = assetWithBytes("1", AssetType::png, png);
    for (const Expected& e : {exact(Cut::png, png), jpg_(4, 3), none(Cut::svg), none(Cut::pdf), none(Cut::eps),
                              none(Cut::tiff), none(Cut::gif), none(Cut::sketch), none(Cut::color), none(Cut::otf)}) {
        expectCut(*pngAsset, e);
    }
    // Full-size cuts of a JPEG turn it upright as its EXIF orientation says.
    auto jpgAsset = assetWithBytes("2", AssetType::jpg, rotatedJPEG);
    // The JPG cut is the stored file itself and keeps its orientation tag; only the re-encoded PNG
    // is turned.
    for (const Expected& e : {exact(Cut::jpg, rotatedJPEG), png_(4, 8)}) {
        expectCut(*jpgAsset, e);
    }
    // An SVG's other formats come from its conversions under the file key.
    auto svgAsset = assetWithBytes("3", AssetType::svg, svg);
    // The caches are filled by hand with recognisable text, which shows that the PDF and EPS cuts
    // are passed on from there as they are.
    store.pdfCache().setData(bytesOf("converted pdf"), "F3");
    store.epsCache().setData(bytesOf("converted eps"), "F3");
    store.pngCache().setData(encodedSolid(ImageFileType::png, 6, 5), "F3");
    for (const Expected& e : {exact(Cut::svg, svg), exact(Cut::pdf, bytesOf("converted pdf")),
                              exact(Cut::eps, bytesOf("converted eps")), png_(6, 5), none(Cut::jpg)}) {
        expectCut(*svgAsset, e);
    }
    store.pngCache().remove("F3");
    expectCut(*svgAsset, none(Cut::png));  // the converted PDF holds no picture here
    // A Sketch asset's cuts are entries of its archive.
    auto sketch = makeAsset("4", AssetType::skSymbol, "F4");
    // Each entry name stands for one cut. The JPG cut has no entry of its own and is made from the
    // 4 by 3 preview, and without an EPS entry there is no EPS cut.
    writeZip(*sketch->fileURL(), {{"filecut-svg.svg", svg},
                                  {"filecut-pdf.pdf", bytesOf("bundle pdf")},
                                  {"preview.png", png},
                                  {"archive.json", bytesOf("{\"layers\":[]}")}});
    // writeZip only writes the file, so the flag is set here; data() gives nothing for an asset
    // that is not downloaded.
    sketch->setIsDownloaded(true);
    for (const Expected& e : {exact(Cut::svg, svg), exact(Cut::pdf, bytesOf("bundle pdf")), exact(Cut::png, png),
                              jpg_(4, 3), exact(Cut::sketch, bytesOf("{\"layers\":[]}")), none(Cut::eps)}) {
        expectCut(*sketch, e);
    }
    // A text style gives its font file in its own format only.
    auto textStyle = makeAsset("5", AssetType::textStyle, "F5");
    textStyle->setMetaValue(fontOf("woff2"), AssetMeta::Key::font);
    storeFile(*textStyle, "wOF2 font");
    // The match is exact: a woff2 font gives nothing for the woff cut, although its pasteboard
    // type is Type::woff.
    for (const Expected& e :
         {exact(Cut::woff2, font), none(Cut::woff), none(Cut::otf), none(Cut::png), none(Cut::pdf)}) {
        expectCut(*textStyle, e);
    }
    // Nothing at all while the file is not downloaded, though cuts are still offered.
    for (const auto& asset : {pngAsset, jpgAsset, svgAsset, sketch, textStyle}) {
        // The stored files and the PDF and EPS conversions are still in place, so the flag alone
        // must withhold the data.
        asset->setIsDownloaded(false);
        // One non-empty list is enough, because the text style offers no cuts, only pasteboard
        // types.
        EXPECT_FALSE(asset->availableCuts().empty() && asset->pasteboardTypes().empty());
        // Walks the enumeration by number up to woff2, so a cut added after woff2 would not be
        // covered.
        for (int cut = 0; cut <= static_cast<int>(Cut::woff2); ++cut) {
            EXPECT_FALSE(asset->data(static_cast<Cut>(cut))) << asset->id() << " " << cut;
        }
    }
}

TEST_F(AssetFileCutsTest, AColourIsHandedOutAsA100PointSwatch) {
    auto red = makeAsset("A1", AssetType::color);
    red->setIsDownloaded(true);
    auto color = main().insertNewObject<Color>(Color::entityName);
    color->update(ColorValue(1, 0, 0, 1));
    color->setAsset(red);
    // Has no Color attached. It must still yield a PDF page, only without a fill.
    auto empty = makeAsset("A2", AssetType::color);
    empty->setIsDownloaded(true);

    struct Case {
        std::shared_ptr<Asset> asset;
        std::uint32_t centre;  // premultiplied ARGB
    };
    // The renderer draws pages on white, so an unfilled page shows white.
    for (const Case& c : {Case{red, 0xffff0000}, Case{empty, 0xffffffff}}) {
        SCOPED_TRACE(c.asset->id());
        const std::optional<Bytes> pdf = c.asset->data(Cut::pdf);
        ASSERT_TRUE(pdf);
        EXPECT_EQ(sniffImageFileType(*pdf), ImageFileType::pdf);
        const std::optional<Image> page = decodeImage(ImageInput::bytes(*pdf));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->pixelWidth(), 100);
        EXPECT_EQ(page->pixelHeight(), 100);
        // The middle of the page. 0xffff0000 has alpha and red at ff and green and blue at 00,
        // which is opaque red.
        EXPECT_EQ(pixelAt(*page, 50, 50), c.centre);
        EXPECT_FALSE(c.asset->data(Cut::png));
        // The swatch is made on request, so there is no file or archive entry to name as its
        // source.
        EXPECT_FALSE(c.asset->cutSource(Cut::pdf));
    }
    TempDir out;
    red->writeTempFile(Cut::pdf, out / "red.pdf");  // no cut source: the swatch is written
    EXPECT_EQ(sniffImageFileType(bytesOf(readFile(out / "red.pdf"))), ImageFileType::pdf);
}

TEST_F(AssetFileCutsTest, CutSources) {
    auto png = makeAsset("A1", AssetType::png, "F1");
    auto sketch = makeAsset("A2", AssetType::skLayer, "F2");
    auto font = makeAsset("A3", AssetType::textStyle, "F3");
    font->setMetaValue(fontOf("ttf"), AssetMeta::Key::font);
    auto unknown = makeAsset("A4", AssetType::unknown, "F4");
    // Gives nothing both when there is no source and when the source is of another kind, so the
    // JPG check below only says that the cut is not a plain file.
    const auto fileOf = [](const std::optional<CutSource>& source) -> std::optional<fs::path> {
        if (source) {
            if (const auto* file = std::get_if<CutSource::File>(&source->source)) {
                return file->url;
            }
        }
        return std::nullopt;
    };
    // Does the same for archive entries, with an empty string for no entry, which is what the
    // Cut::jpg row expects.
    const auto entryOf = [](const std::optional<CutSource>& source) -> std::string {
        if (source) {
            if (const auto* entry = std::get_if<CutSource::BundleEntry>(&source->source)) {
                return entry->entry;
            }
        }
        return "";
    };
    // A file source is named by file key and extension. For the text style the extension comes
    // from its font entry, hence "F3.ttf".
    EXPECT_EQ(fileOf(png->cutSource(Cut::png)), assetDirectory() / "F1.png");
    EXPECT_FALSE(fileOf(png->cutSource(Cut::jpg)));
    EXPECT_EQ(fileOf(font->cutSource(Cut::ttf)), assetDirectory() / "F3.ttf");
    EXPECT_FALSE(fileOf(font->cutSource(Cut::otf)));
    EXPECT_FALSE(unknown->cutSource(Cut::png));
    const std::map<Cut, std::string> entries = {{Cut::svg, "filecut-svg.svg"},
                                                {Cut::pdf, "filecut-pdf.pdf"},
                                                {Cut::png, "preview.png"},
                                                {Cut::sketch, "archive.json"},
                                                {Cut::jpg, ""}};
    for (const auto& [cut, entry] : entries) {
        EXPECT_EQ(entryOf(sketch->cutSource(cut)), entry) << rawValue(cut);
    }
}

TEST_F(AssetFileCutsTest, ItemBackgrounds) {
    const ColorValue white(1, 1, 1, 1);
    const ColorValue grey(0.95, 0.95, 0.95, 1);
    struct Case {
        std::optional<std::string> stored;
        ItemBackground background;
    };
    // Only "checkered" brings a background image, together with white; "clear" is plain white.
    // Other text is read as a hex colour, and unreadable text falls back to the same grey as a
    // missing value.
    const Case cases[] = {
        {"checkered", {"transparency_background", white}},
        {"clear", {std::nullopt, white}},
        {"#FF0000", {std::nullopt, ColorValue(1, 0, 0, 1)}},
        {"not a colour", {std::nullopt, grey}},
        {std::nullopt, {std::nullopt, grey}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("none"));
        auto item = main().insertNewObject<Item>(Item::entityName);
        item->setBackgroundColor(c.stored);
        EXPECT_EQ(item->background(), c.background);
    }

    struct Placement {
        const char* name;
        std::optional<std::string> type;  // none: no asset
        bool customizable;
    };
    // Backgrounds can be changed for image and Sketch assets, but not for colours, text styles or
    // unknown types. Case matters in the type, so "png" is refused where "PNG" is accepted.
    const Placement placements[] = {
        {"no asset", std::nullopt, false},
        {"PNG", "PNG", true},
        {"SVG", "SVG", true},
        {"Sketch", "SKETCH_SYMBOL", true},
        {"colour", "COLOR", false},
        {"text style", "TEXT_STYLE", false},
        {"unknown", "", false},
        {"lower-case png", "png", false},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        auto item = main().insertNewObject<Item>(Item::entityName);
        // An empty string still creates an asset, one with an empty type, whereas a missing type
        // leaves the item without an asset.
        if (p.type) {
            auto asset = makeAsset("A1", AssetType::png);
            asset->setType(*p.type);
            item->setAsset(asset);
        }
        EXPECT_EQ(item->canCustomizeBackgroundColor(), p.customizable);
    }
}

}  // namespace
}  // namespace plimo::test
