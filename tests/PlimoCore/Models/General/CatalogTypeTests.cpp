/*
 * Checks the small vocabularies that name kinds of content: asset types, content types, file cuts,
 * pasteboard types and status words. The tests turn stored words, file extensions and type
 * identifiers into values and, for several of them, back again. They also pin down the orders and
 * fallbacks that other code can rely on, such as which cut comes first or what a file counts as
 * when its content can't be read.
 */
#include <gtest/gtest.h>

#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Models/General/ContentType.hpp"
#include "PlimoCore/Models/General/FileCutType.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Models/General/TypeIdentifier.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

using Kind = ContentType::Kind;

// The empty word reads as the unknown type, while a word that isn't listed gives no value, so
// callers have to handle the two apart. A type's name is not its stored word either: jpg is named
// "JPEG", yet "JPEG" doesn't read back.
TEST(AssetType, ReadsOnlyItsExactWords) {
    EXPECT_EQ(assetTypeFromRawValue("svg"), std::nullopt);
    EXPECT_EQ(assetTypeFromRawValue(""), AssetType::unknown);
    EXPECT_EQ(assetTypeFromRawValue("JPEG"), std::nullopt);
    EXPECT_EQ(assetTypeFromRawValue("SKETCH_TEXT_STYLE"), AssetType::skTextStyle);
    EXPECT_EQ(name(AssetType::jpg), "JPEG");
    EXPECT_EQ(displayExtension(AssetType::unknown), "??");
    EXPECT_EQ(displayExtension(AssetType::color), " - Color");
    EXPECT_EQ(displayExtension(AssetType::tiff), ".tiff");
    EXPECT_EQ(defaultFileCut(AssetType::color), FileCutType::pdf);
    // A text style has no default file cut, so the result is optional and has to be checked before
    // use.
    EXPECT_EQ(defaultFileCut(AssetType::textStyle), std::nullopt);
    EXPECT_EQ(badge(AssetType::skSymbol), std::optional<std::string_view>("type_sketch"));
    EXPECT_FALSE(hasBadge(AssetType::png));
    EXPECT_FALSE(isValid(AssetType::unknown));
}

// One constructor accepts asset type words, display words, file extensions and type identifiers.
// Text it doesn't recognise gives the default, unknown content type, not an error.
TEST(ContentType, ReadsWordsExtensionsAndIdentifiers) {
    struct Case {
        const char* text;
        ContentType expected;
    };
    const Case cases[] = {
        {"JPEG", ContentType::raster(ContentType::RasterType::jpg)},
        {"Text Style", ContentType::textStyle(ContentType::FontType::styleOnly)},
        {"public.png", ContentType::raster(ContentType::RasterType::png)},
        {"woff2", ContentType::textStyle(ContentType::FontType::woff2)},
        {"public.font.woff", ContentType()},  // WOFF only by its words
        {"COLOR", ContentType()},
        {"SKETCH_LAYER_STYLE", ContentType::sketch(ContentType::SketchType::layerStyle)},
        {"com.adobe.encapsulated-postscript", ContentType::vector(ContentType::VectorType::eps)},
        {"public.svg-image", ContentType::vector(ContentType::VectorType::svg)},
        {"com.adobe.pdf", ContentType::document()},
        {"public.image", ContentType()},  // a general kind is none of them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ContentType(c.text), c.expected);
    }
    EXPECT_EQ(ContentType("SKETCH_LAYER_STYLE").assetType(), AssetType::skLayerStyle);
}

// Sends each asset type through its stored word to a content type and back. Colour has no content
// type, so it comes back as unknown.
TEST(ContentType, AssetTypeWordsComeBackExceptColour) {
    // The loop counts on the enumerators running from 0 without gaps and on unknown being the last
    // one. A type added after unknown would not be tested.
    for (int i = 0; i <= static_cast<int>(AssetType::unknown); ++i) {
        const auto type = static_cast<AssetType>(i);
        SCOPED_TRACE(std::string(rawValue(type)));
        const AssetType back = ContentType(rawValue(type)).assetType();
        EXPECT_EQ(back, type == AssetType::color ? AssetType::unknown : type);
    }
}

// A PNG saved as "picture.jpg" is reported as PNG, because the content outranks the name. The
// extension decides when there is no content to read, as with "missing.gif".
TEST(ContentType, AFileIsKnownByItsContentBeforeItsExtension) {
    TempDir folder;
    // The length has to be given because the data contains zero bytes; without it the string would
    // end at the first one, after 8 of the 33 bytes.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
    writeFile(folder / "picture.jpg", png);
    EXPECT_EQ(ContentType::fromFile(folder / "picture.jpg"), ContentType::raster(ContentType::RasterType::png));
    writeFile(folder / "font.WOFF2", "wOF2 not really a font");
    EXPECT_EQ(ContentType::fromFile(folder / "font.WOFF2").kind(), Kind::textStyle);
    writeFile(folder / "notes.xyz", "plain words");
    EXPECT_EQ(ContentType::fromFile(folder / "notes.xyz").kind(), Kind::unknown);
    // The file doesn't exist, and that is no error here: the type comes from the name alone.
    EXPECT_EQ(ContentType::fromFile(folder / "missing.gif"), ContentType::raster(ContentType::RasterType::gif));
}

// Covers the way from a pasteboard type to a file cut and the order in which cuts are sorted.
TEST(FileCutType, PasteboardTypesAndOrder) {
    EXPECT_EQ(fileCutTypeForPasteboardType(PasteboardType::woff), FileCutType::woff);
    EXPECT_EQ(fileCutTypeForPasteboardType("com.plimoapp.sketch"), FileCutType::sketch);
    EXPECT_EQ(fileCutTypeForPasteboardType("public.image"), FileCutType::svg);  // the first that conforms
    EXPECT_EQ(fileCutTypeForPasteboardType("org.example.nothing"), std::nullopt);
    EXPECT_EQ(fileCutTypeFromRawValue("Sketch"), std::nullopt);
    // The extension is that of the file's format, so it can differ from the cut's own name.
    EXPECT_EQ(fileExtension(FileCutType::sketch), "json");
    std::vector<FileCutType> cuts = {FileCutType::tiff, FileCutType::svg, FileCutType::sketch, FileCutType::pdf};
    // A stable sort keeps cuts of equal rank in the order they came in, so the result doesn't
    // depend on the sorting algorithm.
    std::stable_sort(cuts.begin(), cuts.end(), sortsBefore);
    EXPECT_EQ(cuts,
              (std::vector<FileCutType>{FileCutType::sketch, FileCutType::pdf, FileCutType::svg, FileCutType::tiff}));
    // Neither of the two sorts before the other, so they share a rank. Sorting needs this
    // symmetry: if both calls were true, the comparison would be no valid ordering for
    // std::stable_sort.
    EXPECT_FALSE(sortsBefore(FileCutType::color, FileCutType::otf));
    EXPECT_FALSE(sortsBefore(FileCutType::otf, FileCutType::color));
}

// These lists are in order of preference, so positions count as well as sizes: TIFF has to stay
// last. A type added to or removed from a list changes the sizes expected here.
TEST(PasteboardType, PreferredOrders) {
    EXPECT_EQ(PasteboardType::preferred().size(), 12U);
    EXPECT_EQ(PasteboardType::externalPreferred().size(), 11U);
    EXPECT_EQ(PasteboardType::preferred().back(), PasteboardType::tiff);
    EXPECT_TRUE(conformsTo(PasteboardType::png, "public.data"));
    EXPECT_EQ(mimeTypes(PasteboardType::svg).front(), "image/svg+xml");
    // Rich text travels as RTF; its bundle form and the font attributes have no media type.
    EXPECT_EQ(mimeTypes(PasteboardType::rtf), (std::vector<std::string_view>{"text/rtf"}));
    // The media type leads back to the same pasteboard type, so rich text survives the way there
    // and back.
    EXPECT_EQ(typeIdentifierForMIMEType("text/rtf"), PasteboardType::rtf);
    EXPECT_TRUE(mimeTypes(PasteboardType::rtfd).empty());
    EXPECT_TRUE(mimeTypes(PasteboardType::font).empty());
}

// Status words are lower case and matched exactly. A trashed item can still be viewed, a deleted
// one can't, and a revoked membership gives no access.
TEST(LifecycleStatus, WordsAndRules) {
    EXPECT_EQ(trashStatusFromRawValue("TRASHED"), std::nullopt);
    EXPECT_EQ(trashStatusFromRawValue("trashed"), TrashStatus::trashed);
    EXPECT_TRUE(viewable(TrashStatus::trashed));
    EXPECT_FALSE(viewable(TrashStatus::deleted));
    EXPECT_EQ(rawValue(TrashStatus::deleted), "deleted");
    EXPECT_EQ(joinStatusFromRawValue("revoked"), JoinStatus::revoked);
    EXPECT_FALSE(isAccessible(JoinStatus::revoked));
}

}  // namespace
}  // namespace plimo::test
