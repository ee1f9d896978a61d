/*
 * Pins down how assets are presented: the rectangle they are drawn in and the texts for byte
 * counts, dimensions, keywords and types. The plain tests feed values to free functions and to the
 * static Asset::displayRect, without a store. The AssetDisplayTest cases create assets through the
 * fixture and check that the members apply the same rules to their stored attributes.
 */
#include "PlimoCore/Models/Catalog/AssetDisplay.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "tests/support/CatalogFixture.hpp"

namespace plimo::test {
namespace {

// Prints whole numbers without decimals and others with the six of std::to_string, so an unrounded
// 37.5 would read "37.500000" and fail against "38".
std::string rectText(const Rect& rect) {
    auto number = [](double value) {
        return value == std::floor(value) ? std::to_string(static_cast<long long>(value)) : std::to_string(value);
    };
    return "(" + number(rect.x) + ", " + number(rect.y) + ", " + number(rect.width) + ", " + number(rect.height) + ")";
}

TEST(AssetDisplayRect, DrawsContentAtItsSizeOrFittedAndCentredOnTheBounds) {
    struct Case {
        const char* name;
        Size content;
        Rect bounds;
        double inset;
        bool cover;
        const char* rect;
    };
    const Rect square{0, 0, 100, 100};
    // An inset of 8 leaves 84 by 84 of the square. Content of 100x400 is scaled by 84/400 to 21x84
    // and centred at x = (100 - 21) / 2 = 39.5, rounded to 40. Reaching the bounds in one
    // direction is enough to cover, so 100x10 covers and 50x25 does not. Bounds of 10x11 leave
    // nothing inside the inset, so the size is 0 and the origin is the centre, 5 and 5.5 rounded
    // to 6.
    const Case cases[] = {
        {"small content keeps its size; 37.5 rounds up", {50, 25}, square, 8, false, "(25, 38, 50, 25)"},
        {"large content fits the inset bounds", {400, 200}, square, 8, false, "(8, 29, 84, 42)"},
        {"tall content fits by height", {100, 400}, square, 8, false, "(40, 8, 21, 84)"},
        {"cover fills the bounds with large content", {400, 200}, square, 8, true, "(0, 0, 100, 100)"},
        {"cover with small content is as without", {50, 25}, square, 8, true, "(25, 38, 50, 25)"},
        {"content as wide as the bounds covers", {100, 10}, square, 8, true, "(0, 0, 100, 100)"},
        {"no content gives the bounds, fractions included",
         {0, 0},
         {1.5, 2.25, 10.5, 20.75},
         8,
         false,
         "(1.500000, 2.250000, 10.500000, 20.750000)"},
        {"bounds narrower than twice the inset", {40, 40}, {0, 0, 10, 11}, 8, false, "(5, 6, 0, 0)"},
        {"offset bounds", {50, 50}, {100, 200, 100, 100}, 8, false, "(125, 225, 50, 50)"},
        {"content of zero width", {0, 50}, square, 8, false, "(50, 25, 0, 50)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rectText(Asset::displayRect(c.content, c.bounds, c.inset, c.cover)), c.rect);
    }
}

TEST(AssetDisplayText, ByteCounts) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // Units are powers of 1000. KB shows no decimals, MB one and larger units two, with trailing
    // zeros dropped: 20'971'520 rounds to 21.0 and reads 21 MB. Halves go to the even digit, so
    // 1500 and 2500 both read 2 KB. Rounding can raise the unit: 999'500 would be 1000 KB and
    // reads 1 MB. PB is the last unit, hence four digits before the point for the largest value.
    const Case cases[] = {
        {0, "Zero KB"},
        {-5, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1500, "2 KB"},
        {2500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'234'567, "1.2 MB"},
        {20'971'520, "21 MB"},
        {3'456'789'012, "3.46 GB"},
        {5'000'000'000'000, "5 TB"},
        {std::numeric_limits<std::int64_t>::max(), "9223.37 PB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(storageUsageText(c.bytes), c.text);
    }
}

TEST(AssetDisplayText, Dimensions) {
    // Fractions are cut off towards zero, not rounded: 480.7 gives 480 and, below, -2.5 gives -2.
    EXPECT_EQ(dimensionText(640, 480.7F), "640x480");
    EXPECT_EQ(dimensionText(-2.5F, 0), "-2x0");
    // Such floats have no defined conversion to an integer, so they need a rule of their own: NaN
    // and infinity give 0, while 1e30 is held at the largest 64-bit value.
    EXPECT_EQ(dimensionText(std::nanf(""), std::numeric_limits<float>::infinity()), "0x0");
    EXPECT_EQ(dimensionText(1e30F, 1), "9223372036854775807x1");
}

TEST(AssetDisplayText, KeywordsReadAsTagsAndTagsWriteAsKeywords) {
    using Tags = std::vector<std::string>;
    EXPECT_EQ(keywordTags(std::nullopt), Tags{});
    EXPECT_EQ(keywordTags("  \n"), Tags{});
    // Only the outer blanks of the whole text are trimmed. The pieces between commas stay as they
    // are, so " dark" keeps its space and an empty piece remains a tag.
    EXPECT_EQ(keywordTags(" logo, dark "), (Tags{"logo", " dark"}));
    EXPECT_EQ(keywordTags("a,,b"), (Tags{"a", "", "b"}));
    // Writing drops blank tags and repeats that differ only in case, keeping the first spelling.
    EXPECT_EQ(keywordsText({"Logo", "logo", " ", "dark"}), "Logo,dark");
    EXPECT_EQ(keywordsText({"a", " dark", "", "DARK"}), "a, dark,DARK");  // " dark" and "DARK" differ
    EXPECT_EQ(keywordsText({}), "");
}

TEST(AssetDisplayText, CoverRule) {
    struct Case {
        AssetType type;
        double width, height;
        bool cover;
    };
    // The type decides first: a colour covers even at 400x10, a PNG not even as a square. A JPG or
    // GIF covers while its sides are close enough: 400x300 does, 400x200, exactly 2:1, does not. A
    // JPG of 0x0 covers too.
    const Case cases[] = {
        {AssetType::color, 400, 10, true}, {AssetType::jpg, 400, 300, true}, {AssetType::jpg, 400, 100, false},
        {AssetType::jpg, 400, 200, false}, {AssetType::gif, 100, 100, true}, {AssetType::png, 100, 100, false},
        {AssetType::gif, 100, 300, false}, {AssetType::jpg, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.type)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(coversFrame(c.type, c.width, c.height), c.cover);
    }
}

class AssetDisplayTest : public CatalogFixture {};

TEST_F(AssetDisplayTest, TypeAndSizeLabels) {
    struct Case {
        const char* type;
        bool withTextStyle;
        const char* label;
    };
    const Case cases[] = {
        {"PNG", false, "PNG (640x480)"},
        {"JPG", false, "JPEG (640x480)"},
        {"SKETCH_SYMBOL", false, "Symbol (640x480)"},
        {"COLOR", false, "Color"},
        {"TEXT_STYLE", true, "Text Style"},
        {"TEXT_STYLE", false, "Font"},
        {"SKETCH_LAYER_STYLE", false, "Layer Style"},
        {"SKETCH_TEXT_STYLE", false, "Text Style"},
        {"png", false, "Unknown"},
        {"", false, "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto asset = makeAsset("A1", AssetType::unknown);
        asset->setType(c.type);
        asset->setWidth(640);
        asset->setHeight(480.9F);
        // An empty object is enough: the label depends on the entry being there, not on its
        // contents.
        if (c.withTextStyle) {
            asset->setMetaValue(nlohmann::json::object(), AssetMeta::Key::textStyle);
        }
        EXPECT_EQ(asset->typeAndSize(), c.label);
        main().deleteObject(*asset);
    }
}

TEST_F(AssetDisplayTest, AssetMembersReadTheStoredAttributes) {
    auto asset = makeAsset("A1", AssetType::jpg);
    asset->setWidth(400);
    asset->setHeight(300);
    asset->setFileSize(1'234'567);
    EXPECT_EQ(asset->assetType(), AssetType::jpg);
    EXPECT_EQ(asset->dimensions(), (Size{400, 300}));
    EXPECT_EQ(asset->dimensionDescription(), "400x300");
    EXPECT_EQ(asset->storageUsage(), "1.2 MB");
    EXPECT_TRUE(asset->cover());
    EXPECT_EQ(rectText(asset->displayRectInBounds({0, 0, 100, 100})), "(0, 0, 100, 100)");
    // Without cover, the default inset of 8 gives 84x63 at y = 18.5, rounded to 19. The inset of 0
    // below gives 100x75 at y = 12.5, rounded to 13.
    EXPECT_EQ(rectText(asset->displayRect({0, 0, 100, 100}, false)), "(8, 19, 84, 63)");
    EXPECT_EQ(rectText(asset->displayRectWithInset({0, 0, 100, 100}, 0)), "(0, 13, 100, 75)");
    EXPECT_EQ(asset->primaryColor(), nullptr);

    asset->setType(rawValue(AssetType::color));
    // Width and height are still stored at this point; the type alone suppresses the text.
    EXPECT_EQ(asset->dimensionDescription(), "");
}

TEST_F(AssetDisplayTest, AnAssetOfUnknownTypeIsDrawnAsAFixedSquare) {
    auto asset = makeAsset("A1", AssetType::unknown);
    asset->setWidth(1000);
    asset->setHeight(10);
    const Rect bounds{0, 0, 300, 300};
    // The stored size, the cover flag and the inset have no effect here: a 200x200 square is
    // centred, at (300 - 200) / 2 = 50.
    EXPECT_EQ(rectText(asset->displayRect(bounds, true)), "(50, 50, 200, 200)");
    EXPECT_EQ(rectText(asset->displayRectWithInset(bounds, 0)), "(50, 50, 200, 200)");
    EXPECT_EQ(rectText(asset->displayRectInBounds(bounds)), "(50, 50, 200, 200)");
}

TEST_F(AssetDisplayTest, WritingTagsMarksTheAssetChanged) {
    auto asset = makeAsset("A1", AssetType::png);
    asset->setKeywords(" logo, dark ");
    // Reading gives "logo" and " dark", and writing joins them again, so the round trip loses only
    // the outer blanks.
    asset->setKeywordArray(asset->keywordArray());
    EXPECT_EQ(asset->keywords(), "logo, dark");
    EXPECT_TRUE(asset->hasUpdates());
    ASSERT_TRUE(asset->updatedAt());

    asset->setKeywordArray({});
    EXPECT_EQ(asset->keywords(), "");
    EXPECT_TRUE(asset->keywordArray().empty());
}

TEST_F(AssetDisplayTest, APrimaryColourIsOneOfTheAssetsColours) {
    auto asset = makeAsset("A1", AssetType::color);
    auto color = main().insertNewObject<Color>(Color::entityName);
    // Only the colour's side of the relation is set; the asset must find the colour from its own
    // side.
    color->setAsset(asset);
    EXPECT_EQ(asset->primaryColor(), color);
}

}  // namespace
}  // namespace plimo::test
