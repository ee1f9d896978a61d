/*
 * Checks what ImportItem makes of a colour, a bundle, a file or bytes in memory: the type, name,
 * size, hash, dimensions, keywords and metadata it reports, or the error it refuses with. Most
 * tests write a file into the fixture's folder and pass its path to the fixture's make, which
 * turns a thrown internal error into a value that can be compared. Related inputs sit in tables,
 * with a trace naming the failing row. Font imports also depend on the features of the installed
 * configuration, which the fixture sets up before each of its tests and one test replaces midway.
 */
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Image/ImageFileType.hpp"

#include "PlimoCore/Import/ImportBundle.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"

#include "tests/PlimoCore/Import/ImportFixture.hpp"
#include "tests/support/FontFiles.hpp"
#include "tests/support/ImageFixtures.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using ContentKind = ContentType::Kind;

// Unsigned, so it can be compared with string lengths and used to build them.
constexpr std::size_t kLimit = static_cast<std::size_t>(Config::kMaxFileSize);

// Pads a 10 by 20 SVG with spaces after its root element, where XML allows them, so the length
// changes but the picture doesn't. The length must be at least that of the markup, or the
// subtraction wraps round.
std::string svgOfLength(std::size_t length) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20"/>)";
    svg.append(length - svg.size(), ' ');
    return svg;
}

// The expected hash of file and data items, worked out here from the complete contents.
std::string hexSHA1(const std::string& bytes) { return hexString(sha1(bytes)); }

// A bundle that states what it is told.
class StatedBundle : public ImportBundle {
public:
    explicit StatedBundle(AssetType type) : type_(type) {}
    const std::string& externalID() const override { return id_; }
    const std::vector<AssetType>& fileCuts() const override { return cuts_; }
    AssetType assetType() const override { return type_; }
    // Stated, not measured: no bytes stand behind it. The bundle test looks for this number, the
    // dimensions and the name in the finished item.
    std::int64_t size() const override { return 4096; }
    Size dimensions() const override { return {64, 32}; }
    const std::string& name() const override { return name_; }
    void apply(Asset&) const override {}
    std::string writeArchive(const std::filesystem::path&) const override { return ""; }
    std::optional<Image> previewImage(double) const override { return std::nullopt; }

private:
    // The one value a test chooses; the others are fixed.
    AssetType type_;
    std::string id_ = "sync-1";
    std::string name_ = "Arrow";
    std::vector<AssetType> cuts_;
};

using ImportItemTest = ImportFixture;

// A colour has no bytes to hash, so its hash comes from colorFileHash, while size, dimensions,
// name and URL stay zero or unset. Red as (1, 0, 0, 1) reads back as FF0000.
TEST_F(ImportItemTest, ColourHasItsHashAndNothingElse) {
    const ColorValue red(1, 0, 0, 1);
    const auto item = ImportItem::make(red);
    EXPECT_EQ(item->type(), ContentType::color());
    EXPECT_EQ(item->fileSize(), 0U);
    EXPECT_EQ(item->fileHash(), colorFileHash(red));
    EXPECT_EQ(item->name, std::nullopt);
    EXPECT_EQ(item->dimensions, (Size{0, 0}));
    EXPECT_EQ(item->color()->rgbHex(), "FF0000");
    EXPECT_EQ(item->url(), std::nullopt);
}

TEST_F(ImportItemTest, BundleTakesItsStatementsAndOnlySketchKindsPass) {
    const auto textStyle = ImportItem::make(std::make_shared<StatedBundle>(AssetType::skTextStyle));
    EXPECT_EQ(textStyle->type(), ContentType::sketch(ContentType::SketchType::textStyle));
    EXPECT_EQ(textStyle->name, "Arrow");
    EXPECT_EQ(textStyle->fileSize(), 4096U);
    EXPECT_EQ(textStyle->dimensions, (Size{64, 32}));
    // The hash stays empty, although the bundle states a size.
    EXPECT_EQ(textStyle->fileHash(), "");
    EXPECT_NE(textStyle->bundle(), nullptr);

    // A raster type, a colour and the unknown type are all refused, even though the bundle states
    // the same size and dimensions as the accepted one.
    for (const AssetType other : {AssetType::png, AssetType::color, AssetType::unknown}) {
        EXPECT_EQ(make(std::make_shared<StatedBundle>(other)).error, InternalError::invalidFile);
    }
}

// The two bounds differ by one byte: a file must be shorter than the limit, while data may be
// exactly as long. The errors differ too, invalidFile for a file and fileTooBig for data.
TEST_F(ImportItemTest, SizeLimitDiffersBetweenFilesAndData) {
    struct Case {
        const char* label;
        bool asFile;
        std::size_t length;
        std::optional<InternalError> error;
    };
    const Case cases[] = {
        {"file one byte under", true, kLimit - 1, std::nullopt},
        {"file at the limit", true, kLimit, InternalError::invalidFile},
        {"data at the limit", false, kLimit, std::nullopt},
        {"data one byte over", false, kLimit + 1, InternalError::fileTooBig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string svg = svgOfLength(c.length);
        // Both branches carry the same SVG text, so a different outcome can only come from the
        // kind of source or the length.
        const Outcome outcome =
            c.asFile ? make(file("big.svg", svg))
                     : make(ImportSource::Data{bytesOf(svg), ContentType::vector(ContentType::VectorType::svg)});
        EXPECT_EQ(outcome.error, c.error);
        // Refused rows have no item; their error has been compared already.
        if (outcome.item) {
            EXPECT_EQ(outcome.item->fileSize(), c.length);
            EXPECT_EQ(outcome.item->dimensions, (Size{10, 20}));
            EXPECT_EQ(outcome.item->fileHash(), hexSHA1(svg));
        }
    }
}

TEST_F(ImportItemTest, ContentDecidesTheTypeOverTheName) {
    struct Case {
        const char* name;
        ImageFileType body;
        ContentType type;
    };
    const Case cases[] = {
        {"photo.png", ImageFileType::jpeg, ContentType::raster(ContentType::RasterType::jpg)},
        {"scan.bin", ImageFileType::tiff, ContentType::raster(ContentType::RasterType::tiff)},
        {"icon.gif", ImageFileType::gif, ContentType::raster(ContentType::RasterType::gif)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes body = encodedSolid(c.body, 30, 20);
        const Outcome outcome = make(file(c.name, text(body)));
        ASSERT_NE(outcome.item, nullptr);
        EXPECT_EQ(outcome.item->type(), c.type);
        EXPECT_EQ(outcome.item->name, fs::path(c.name).stem().string());
        EXPECT_EQ(outcome.item->dimensions, (Size{30, 20}));
        EXPECT_EQ(outcome.item->fileHash(), hexSHA1(text(body)));
        // An image without keywords gives an empty string, unlike the vector files further down,
        // which give no value.
        EXPECT_EQ(outcome.item->keywords, "");
    }
}

// Two separate IPTC records in the JPEG's APP13 segment become one string, with no space after the
// comma.
TEST_F(ImportItemTest, ImageKeywordsAreJoinedWithCommas) {
    const auto item = make(file("tagged.jpg", text(jpegWithAPP13(photoshopBlock(iptcRecords({"sky", "blue"})))))).item;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->keywords, "sky,blue");
}

TEST_F(ImportItemTest, RefusesWhatCannotBecomeAnAsset) {
    fs::create_directory(folder / "folder.png");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. An import
    // that opened it before looking at the kind of file would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    struct Case {
        const char* label;
        ImportSource::Source source;
        InternalError error;
    };
    // Two groups of refusals: invalidFile where the source can't be read as a supported kind, and
    // invalidAssetDimensions where an SVG parses but yields no usable size. The declared 100,000
    // by 100,000 image would be 10,000,000,000 pixels, about 40 GB at four bytes each, so it has
    // to be refused without being decoded.
    const Case cases[] = {
        {"unknown type", file("notes.qqq", "plain words"), InternalError::invalidFile},
        {"missing file", folder / "missing.png", InternalError::invalidFile},
        {"a folder", folder / "folder.png", InternalError::invalidFile},
        {"a pipe, which must not block", folder / "pipe.png", InternalError::invalidFile},
        {"an image that is not one", file("fake.png", "not a png at all"), InternalError::invalidFile},
        {"a header declaring a bomb", file("bomb.png", text(pngDeclaring(100'000, 100'000))),
         InternalError::invalidFile},
        {"svg that does not parse", file("broken.svg", "<svg width='3'"), InternalError::invalidFile},
        {"eps without a box", file("plain.eps", "%!PS-Adobe-3.0 EPSF-3.0\n"), InternalError::invalidFile},
        {"svg without a size", file("nosize.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>"),
         InternalError::invalidAssetDimensions},
        {"svg of 0 by 0", file("zero.svg", "<svg width='0' height='0'/>"), InternalError::invalidAssetDimensions},
        {"svg with a negative side", file("negative.svg", "<svg width='-4' height='9'/>"),
         InternalError::invalidAssetDimensions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A source that is wrongly accepted fails here too, because its error is then empty.
        EXPECT_EQ(make(c.source).error, c.error);
    }
}

TEST_F(ImportItemTest, VectorSizesAndOneZeroSidePasses) {
    struct Case {
        const char* name;
        std::string contents;
        Size dimensions;
    };
    // A single zero side is accepted, whereas 0 by 0 is refused in the test above. Without width
    // and height the viewBox gives the size, and the EPS box is a difference of corners: 110 - 10
    // = 100 wide, 70 - 20 = 50 high.
    const Case cases[] = {
        {"line.svg", "<svg width='0' height='12'/>", {0, 12}},
        {"box.svg", "<svg viewBox='0 0 40 30'/>", {40, 30}},
        {"logo.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 70\n", {100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = make(file(c.name, c.contents)).item;
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->dimensions, c.dimensions);
        // No value at all, as opposed to the empty string of an untagged raster image.
        EXPECT_EQ(item->keywords, std::nullopt);
        EXPECT_EQ(item->fileHash(), hexSHA1(c.contents));
    }
}

// The link is resolved first, so the name and the URL are those of the target: alias.svg gives
// "real".
TEST_F(ImportItemTest, LinkStandsForItsTargetAndABrokenOneFails) {
    const fs::path target = file("real.svg", "<svg width='5' height='5'/>");
    fs::create_symlink(target, folder / "alias.svg");
    const auto item = make(folder / "alias.svg").item;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name, "real");
    // Compared in canonical form, since the temporary folder's own path may run through a link.
    EXPECT_EQ(item->url(), fs::canonical(target));

    // A link can be created without its target existing, which makes the dangling case.
    fs::create_symlink(folder / "gone.svg", folder / "broken.svg");
    EXPECT_EQ(make(folder / "broken.svg").error, InternalError::invalidFile);
}

// The names read from the font go into the metadata under "font", while the item's own name stays
// unset and its dimensions are zero.
TEST_F(ImportItemTest, FontGivesItsNamesAsMetadata) {
    struct Case {
        const char* file;
        const char* family;
        const char* displayName;
        const char* fontName;
        std::optional<std::string> variant;
    };
    const Case cases[] = {
        {"DejaVuSans.ttf", "DejaVu Sans", "DejaVu Sans", "DejaVuSans", std::nullopt},
        {"DejaVuSans-Bold.ttf", "DejaVu Sans", "DejaVu Sans Bold", "DejaVuSans-Bold", "Bold"},
        {"DejaVuSansMono-Oblique.ttf", "DejaVu Sans Mono", "DejaVu Sans Mono Oblique", "DejaVuSansMono-Oblique",
         "Oblique"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<std::string> bytes = fontBytes(kDejaVuFolder / c.file);
        // The skip leaves the whole test, so rows after a font that isn't installed aren't checked
        // either.
        if (!bytes) {
            GTEST_SKIP() << c.file << " is not installed";
        }
        const auto item = make(file(c.file, *bytes)).item;
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->type(), ContentType::textStyle(ContentType::FontType::ttf));
        EXPECT_EQ(item->name, std::nullopt);
        EXPECT_EQ(item->fileHash(), hexSHA1(*bytes));
        EXPECT_EQ(item->dimensions, (Size{0, 0}));
        ASSERT_TRUE(item->meta().has_value());
        ASSERT_EQ(item->meta()->size(), 1U);
        nlohmann::json font = {{"family", c.family},
                               {"font_name", c.fontName},
                               {"display_name", c.displayName},
                               {"source", "file"},
                               {"extension", "ttf"}};
        // For the plain face the key must be missing altogether; a null value would make the
        // comparison fail.
        if (c.variant) {
            font["variant"] = *c.variant;
        }
        EXPECT_EQ(nlohmann::json(item->meta()->at("font")), font);
    }
}

// Collections, non-fonts and the style-only type are refused whatever the features; then one good
// font is tried under different features.
TEST_F(ImportItemTest, FontRefusals) {
    const std::optional<std::string> bytes = fontBytes(kDejaVuFolder / "DejaVuSans.ttf");
    if (!bytes) {
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    const std::string collection = collectionOf(*bytes, 2);
    EXPECT_EQ(make(file("pair.ttc", collection)).error, InternalError::invalidFile);
    EXPECT_EQ(make(file("pair.ttf", collection)).error, InternalError::invalidFile);  // a collection by its body
    EXPECT_EQ(make(file("words.ttf", "no font in here")).error, InternalError::invalidFile);
    // The bytes are a complete font, so it is the declared type that gets them refused.
    EXPECT_EQ(make(ImportSource::Data{bytesOf(*bytes), ContentType::textStyle(ContentType::FontType::styleOnly)}).error,
              InternalError::invalidFile);

    // Replaces the installed configuration, so the same font bytes now fail for want of a feature.
    // With textStyles alone they pass, just as they do with the fixture's default of fonts alone:
    // either one is enough. The fixture's destructor puts back any earlier configuration.
    install({});  // neither font feature
    EXPECT_EQ(make(file("plain.ttf", *bytes)).error, InternalError::invalidFile);
    install({Config::Feature::textStyles});
    EXPECT_NE(make(file("plain.ttf", *bytes)).item, nullptr);
}

TEST(FontVariant, FollowsTheFullNameAfterTheFamily) {
    struct Case {
        const char* family;
        const char* fullName;
        std::optional<std::string> variant;
    };
    // What follows the family name is the variant: "Nova Sans Demi Bold" after "Nova Sans" leaves
    // "Demi Bold". Where the full name doesn't begin with the family, the part after the hyphen
    // counts, so "Other-Light" gives "Light". With nothing left over, or neither a family nor a
    // hyphen to go by, there is none.
    const Case cases[] = {
        {"Nova Sans", "Nova Sans Demi Bold", "Demi Bold"},
        {"Nova", "Nova-Regular", "Regular"},
        {"Name", "Other-Light", "Light"},
        {"Nova", "Nova", std::nullopt},
        {"Serif", "Book", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullName);
        EXPECT_EQ(fontVariant(c.family, c.fullName), c.variant);
    }
}

// Metadata starts as no value, and the first add creates the object even when it has nothing to
// store.
TEST_F(ImportItemTest, MetaAndDescription) {
    const auto item = make(file("tile.png", text(encodedSolid(ImageFileType::png, 120, 80)))).item;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->meta(), std::nullopt);
    item->add(std::nullopt, "absent");
    EXPECT_EQ(item->meta(), nlohmann::json::object_t());
    item->add(nlohmann::json("x"), "key");
    // Adding no value under an existing key removes it, and the object stays behind empty instead
    // of going back to no value.
    item->add(std::nullopt, "key");
    EXPECT_EQ(item->meta(), nlohmann::json::object_t());

    // The text is compared whole, spacing and brackets included, with dimensions shown to one
    // decimal. The size is taken from the item because it depends on the PNG encoder.
    EXPECT_EQ(item->description(),
              "ImportItem type: raster(png), size : " + std::to_string(item->fileSize()) + " dims: 120.0x80.0) ");
}

}  // namespace
}  // namespace plimo::test
