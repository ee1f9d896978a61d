/*
 * Checks how a layer's or text's style is read from JSON and turned into text: compact serialized
 * values, display strings and CSS. `readAttributes` is the way in for most tests, and `summary`
 * flattens the resulting lists into one line to compare. Reading is lenient, dropping a bad entry
 * while its neighbours stay, and numbers in the serialized values pass through single precision.
 * The CSS tests compare the text and, in one case, the attributes that colour it as code.
 */
#include "PlimoCore/Models/Content/StyleAttributes.hpp"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "PlimoCore/Utilities/DrawingTheme.hpp"

namespace plimo {
namespace {

using Border = StyleAttributes::Border;
using Shadow = StyleAttributes::Shadow;

// The text must hold a JSON object, otherwise this throws. Values of other kinds go through
// `styleAttributesFromMetaValue`, tested at the end.
StyleAttributes readAttributes(std::string_view jsonText) {
    return StyleAttributes::fromSketchJSON(nlohmann::json::parse(jsonText).get<nlohmann::json::object_t>());
}

template <typename T, typename Describe>
std::string joined(const std::vector<T>& values, Describe describe) {
    std::string text;
    for (const T& value : values) {
        // The space goes in front of every entry but the first, so an empty list leaves nothing
        // between the brackets.
        text += (text.empty() ? "" : " ") + describe(value);
    }
    return text;
}

// The lists of a style in one line: "fills[#FF6161] borders[...] shadows[...] inner[...]".
std::string summary(const StyleAttributes& style) {
    // `cssRGB` writes an opaque colour as "#FF6161" and a translucent one as "rgba(255, 0, 0,
    // 0.50)", so the expected texts below show the alpha as well.
    return "fills[" + joined(style.colors(), [](const ColorValue& c) { return c.cssRGB(); }) + "] borders[" +
           joined(style.borders(), [](const Border& b) { return b.serializedValue(); }) + "] shadows[" +
           joined(style.shadows(), [](const Shadow& s) { return s.serializedValue(); }) + "] inner[" +
           joined(style.innerShadows(), [](const Shadow& s) { return s.serializedValue(); }) + "]";
}

// A plural key counts only if it holds a list made up of texts. Such a list wins even when it is
// empty; anything else falls back to the singular key.
TEST(StyleAttributes, ReadsPluralListsBeforeSingularTextsAndSkipsWhatDoesNotRead) {
    struct Case {
        std::string_view name;
        std::string_view json;
        std::string_view expected;
    };
    // Compare two kinds of bad entry: "nope" is a text and is merely skipped, whereas the number 1
    // disqualifies the whole list, so that "color" is used. Colour components run from 0 to 1, so
    // a red of 1 comes out as 255. A border of five fields is dropped, and a shadow of seven gets
    // a spread of 0. Inner shadows have no singular form to fall back to.
    const Case cases[] = {
        {"one hex colour under the singular key", R"({"color": "#FF6161"})",
         "fills[#FF6161] borders[] shadows[] inner[]"},
        {"a list of texts wins over the singular key", R"({"fills": ["00FF00"], "color": "#FF6161"})",
         "fills[#00FF00] borders[] shadows[] inner[]"},
        {"an empty list still wins", R"({"fills": [], "color": "#FF6161"})", "fills[] borders[] shadows[] inner[]"},
        {"an unreadable colour is skipped", R"({"fills": ["nope", "#00FF00"]})",
         "fills[#00FF00] borders[] shadows[] inner[]"},
        {"a list holding a number counts as absent", R"({"fills": [1, "#00FF00"], "color": "#FF6161"})",
         "fills[#FF6161] borders[] shadows[] inner[]"},
        {"a plural key holding one text counts as absent", R"({"fills": "#00FF00"})",
         "fills[] borders[] shadows[] inner[]"},
        {"rgba colours on the unit scale", R"json({"fills": ["rgba(1, 0, 0, 0.5)"]})json",
         "fills[rgba(255, 0, 0, 0.50)] borders[] shadows[] inner[]"},
        {"malformed borders are skipped", R"({"borders": ["1,0,0,1,solid,2", "1,0,0,1,solid"]})",
         "fills[] borders[1.0,0.0,0.0,1.0,solid,2.0] shadows[] inner[]"},
        {"a singular border", R"({"border": "0,0,0,1,dashed,1"})",
         "fills[] borders[0.0,0.0,0.0,1.0,dashed,1.0] shadows[] inner[]"},
        {"a singular shadow", R"({"shadow": "0,0,0,1,0,2,4"})",
         "fills[] borders[] shadows[0.0,0.0,0.0,1.0,0.0,2.0,4.0,0.0] inner[]"},
        {"inner shadows come from a list only", R"({"inner_shadows": "0,0,0,1,0,1,2,0"})",
         "fills[] borders[] shadows[] inner[]"},
        {"inner shadows as a list", R"({"inner_shadows": ["0,0,0,1,0,1,2,0", "bad"]})",
         "fills[] borders[] shadows[] inner[0.0,0.0,0.0,1.0,0.0,1.0,2.0,0.0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summary(readAttributes(c.json)), c.expected);
    }
}

TEST(StyleAttributes, FirstEntriesAreNoneForEmptyLists) {
    const StyleAttributes empty = readAttributes("{}");
    EXPECT_EQ(empty.firstColor(), std::nullopt);
    EXPECT_EQ(empty.firstBorder(), std::nullopt);
    EXPECT_EQ(empty.firstShadow(), std::nullopt);
    EXPECT_EQ(empty.firstInnerShadow(), std::nullopt);
    EXPECT_EQ(empty.textStyle(), std::nullopt);

    // The entries of a list differ, the shadows in their offsets, so taking any but the first
    // would show in the checks below.
    const StyleAttributes style = readAttributes(R"({"fills": ["#FF0000", "#00FF00"], "borders": ["1,0,0,1,solid,2"],
        "shadows": ["0,0,0,1,1,1,1", "0,0,0,1,2,2,2"], "inner_shadows": ["0,0,0,1,3,3,3"]})");
    ASSERT_TRUE(style.firstColor().has_value());
    EXPECT_EQ(style.firstColor()->rgbHex(), "FF0000");
    EXPECT_EQ(style.firstBorder()->style, "solid");
    EXPECT_EQ(style.firstShadow()->offsetX, 1.0);
    EXPECT_EQ(style.firstInnerShadow()->offsetX, 3.0);
}

// The font name, family and display name are all required for a text style. Without one of them
// the text style is absent as a whole, but the rest of the style is still read.
TEST(StyleAttributes, TextStyleNeedsItsThreeNamesWhileColoursStillRead) {
    const StyleAttributes style =
        readAttributes(R"({"font_name": "Inter-Bold", "font_family": "Inter", "color": "#FF0000"})");
    EXPECT_EQ(style.textStyle(), std::nullopt);
    EXPECT_EQ(style.colors().size(), 1U);

    // The names are taken only as texts. The decoration in the next test is more lenient and turns
    // a number into text.
    const StyleAttributes numberName =
        readAttributes(R"({"font_name": 1, "font_family": "Inter", "font_display_name": "Inter Bold"})");
    EXPECT_EQ(numberName.textStyle(), std::nullopt);
}

TEST(StyleAttributes, TextStyleReadsNumbersThroughSinglePrecisionAndTrimsWords) {
    // The fields cover one case each: a padded number in a text, a number without an exact binary
    // form, a word where a number belongs, a whole number as text, a number where a word belongs,
    // and a word of nothing but blanks.
    const StyleAttributes style = readAttributes(R"({
        "font_name": "Inter-Bold", "font_family": "Inter", "font_display_name": "Inter Bold",
        "font_size": " 12.5 ", "line_height": 0.1, "letter_spacing": "wide", "font_weight": "700",
        "text_decoration": 1, "text_transform": "   "})");
    ASSERT_TRUE(style.textStyle().has_value());
    const StyleAttributes::TextStyle& text = *style.textStyle();
    EXPECT_EQ(text.fontName, "Inter-Bold");
    EXPECT_EQ(text.family, "Inter");
    EXPECT_EQ(text.displayName, "Inter Bold");
    EXPECT_EQ(text.size, 12.5);
    // The value is rounded to a float and widened again, about 0.1000000015, so comparing with the
    // double 0.1 would fail. 12.5 has an exact float form and comes through unchanged.
    EXPECT_EQ(text.lineHeight, static_cast<double>(0.1F));
    // A text that is no number gives 0 and does not cost the text style.
    EXPECT_EQ(text.letterSpacing, 0.0);
    EXPECT_EQ(text.weight, 700);
    EXPECT_EQ(text.decoration, "1");
    // Trimming leaves nothing of the three blanks, and an empty word counts as absent.
    EXPECT_EQ(text.transform, std::nullopt);
}

TEST(StyleAttributesBorder, ReadsSixFieldsAndWritesShortestRoundTripText) {
    struct Case {
        std::string_view text;
        std::optional<std::string_view> serialized;
    };
    // The fields are red, green, blue, alpha, style and width, and exactly six are needed. Two
    // commas in a row enclose an empty field, so "1,1,1,1,,1" has six and reads with an empty
    // style. The width 0.3 becomes the nearest float, which is written out as 0.30000001192092896.
    const Case cases[] = {
        {"1,0,0,1,solid,2", "1.0,0.0,0.0,1.0,solid,2.0"},
        // Numbers are trimmed and pass through 32-bit precision; the style is kept as it stands.
        {" 0.5 ,0,0,1, dashed ,0.3", "0.5,0.0,0.0,1.0, dashed ,0.30000001192092896"},
        {"abc,0,0,1,solid,1", "0.0,0.0,0.0,1.0,solid,1.0"},
        // Texts that are no finite number read as 0.
        {"1,1,1,1,solid,nan", "1.0,1.0,1.0,1.0,solid,0.0"},
        {"1,1,1,1,solid,inf", "1.0,1.0,1.0,1.0,solid,0.0"},
        {"1,1,1,1,solid,-inf", "1.0,1.0,1.0,1.0,solid,0.0"},
        {"1,1,1,1,,1", "1.0,1.0,1.0,1.0,,1.0"},
        {"1,0,0,1,solid", std::nullopt},
        {"1,0,0,1,solid,2,3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Border> border = Border::fromSerializedValue(c.text);
        // This has to stop the test on a mismatch, because the block below dereferences the
        // expected text whenever a border was read.
        ASSERT_EQ(border.has_value(), c.serialized.has_value());
        if (border) {
            EXPECT_EQ(border->serializedValue(), *c.serialized);
            // Written text must read back to the same text, so that repeated loading and saving
            // does not make the values drift.
            EXPECT_EQ(Border::fromSerializedValue(border->serializedValue())->serializedValue(), *c.serialized);
        }
    }
}

TEST(StyleAttributesShadow, ReadsSevenOrEightFieldsAndAlwaysWritesEight) {
    struct Case {
        std::string_view text;
        std::optional<std::string_view> serialized;
    };
    // The colour's four components come first, then both offsets, the radius and the spread. Older
    // or shorter texts without the spread get 0.0 written as the eighth field; six or nine fields
    // are refused.
    const Case cases[] = {
        {"0,0,0,0.5,0,2,4", "0.0,0.0,0.0,0.5,0.0,2.0,4.0,0.0"},
        {"1,1,1,1,-1,1.5,3,2", "1.0,1.0,1.0,1.0,-1.0,1.5,3.0,2.0"},
        {"0,0,0,1,0.1,0,0,0", "0.0,0.0,0.0,1.0,0.10000000149011612,0.0,0.0,0.0"},
        {"0,0,0,1,0,2", std::nullopt},
        {"0,0,0,1,0,2,4,0,9", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Shadow> shadow = Shadow::fromSerializedValue(c.text);
        ASSERT_EQ(shadow.has_value(), c.serialized.has_value());
        if (shadow) {
            EXPECT_EQ(shadow->serializedValue(), *c.serialized);
        }
    }
    // Four different values, so that two swapped fields would be noticed.
    const Shadow shadow = *Shadow::fromSerializedValue("0,0,0,1,1,2,3,4");
    EXPECT_EQ(shadow.offsetX, 1.0);
    EXPECT_EQ(shadow.offsetY, 2.0);
    EXPECT_EQ(shadow.radius, 3.0);
    EXPECT_EQ(shadow.spread, 4.0);
}

TEST(StyleAttributesBorder, DisplayStringShowsWidthStyleAndCSSColour) {
    // The width comes first in the displayed text although it is the last field of the serialized
    // one. An opaque colour is shown in hex.
    const Border border{.width = 1.5, .color = *ColorValue::fromHex("D8D8D8"), .style = "solid"};
    EXPECT_EQ(border.displayString(), "1.5px, solid #D8D8D8");

    // A third is cut to five decimals, and an alpha below 1 switches the colour to the rgba form.
    const Border thin{.width = 1.0 / 3.0, .color = ColorValue(1, 0, 0, 0.25), .style = "dashed"};
    EXPECT_EQ(thin.displayString(), "0.33333px, dashed rgba(255, 0, 0, 0.25)");
}

TEST(StyleAttributesShadow, DisplayStringListsLengthsWithoutUnits) {
    // Designated initializers must follow the order of declaration, which is not the order shown:
    // the text lists both offsets, the radius, the spread and then the colour.
    const Shadow shadow{.radius = 4, .spread = 0, .color = ColorValue(0, 0, 0, 0.5), .offsetX = 0, .offsetY = 2};
    EXPECT_EQ(shadow.displayString(), "0, 2, 4, 0, rgba(0, 0, 0, 0.50)");
}

TEST(StyleAttributes, RGBAStringKeepsComponentsOnTheUnitScale) {
    // 128/255 is 0.50196 and is written with three decimals as 0.502, while whole numbers get no
    // decimal point. `cssRGB` differs in that it writes the colour components from 0 to 255.
    EXPECT_EQ(rgbaString(ColorValue(1, 128.0 / 255.0, 0, 1)), "rgba(1, 0.502, 0, 1)");
    EXPECT_EQ(rgbaString(ColorValue(0.25, 0.5, 0.125, 0.5)), "rgba(0.25, 0.5, 0.125, 0.5)");
    // The text reads back through the colour reader of the style texts.
    const std::optional<ColorValue> back = ColorValue::fromRGBA(rgbaString(ColorValue(0.25, 0.5, 0.125, 0.5)));
    ASSERT_TRUE(back.has_value());
    // Exact equality holds because 0.5 fits into three decimals. A component such as 128/255 would
    // come back rounded.
    EXPECT_EQ(back->green(), 0.5);
}

TEST(StyleAttributesCSS, LayerStyleListsFillBorderAndShadowInCodeColours) {
    // 0.8470588235294118 times 255 is 216, which is D8 in hex, hence the border colour #D8D8D8.
    const StyleAttributes style = readAttributes(R"({"fills": ["#FF6161"],
        "border": "0.8470588235294118,0.8470588235294118,0.8470588235294118,1,solid,1",
        "shadows": ["0,0,0,0.5,0,2,4,0"]})");
    // The border width keeps its decimal, "1.0px", whereas shadow lengths are written short and a
    // zero has no unit.
    const StyledText css = style.cssString();
    EXPECT_EQ(css.text(),
              "background-color:#FF6161;\n"
              "border:1.0px solid #D8D8D8;\n"
              "box-shadow:0 2px 4px rgba(0, 0, 0, 0.50);");

    // Attribute, ":", value and ";" each in their code attributes; the line break has none.
    const std::vector<std::pair<std::string_view, const StyledText::Attributes*>> pieces = {
        {"background-color", &codeKeywordAttributes()},
        {":", &codePunctuationAttributes()},
        {"#FF6161", &codeValueAttributes()},
        {";", &codePunctuationAttributes()},
    };
    // The pieces follow each other without a gap, so their lengths, 16, 1, 7 and 1, add up to 25,
    // the position of the line break checked after the loop.
    std::size_t at = 0;
    for (const auto& [piece, attributes] : pieces) {
        SCOPED_TRACE(piece);
        StyledText::Range range;
        EXPECT_EQ(css.attributesAt(at, &range), *attributes);
        // The range must cover just this piece; a longer one would mean that neighbouring pieces
        // had run together.
        EXPECT_EQ(range, (StyledText::Range{at, piece.size()}));
        at += piece.size();
    }
    EXPECT_TRUE(css.attributesAt(at).empty());
    EXPECT_EQ(css.text()[at], '\n');
}

TEST(StyleAttributesCSS, TextStyleListsFontSettingsAndFillsAsColor) {
    // With a text style present the fill is written as "color" instead of "background-color". The
    // line height of 0 leaves out its declaration, and neither the weight nor the decoration
    // appears in the CSS.
    const StyleAttributes style = readAttributes(R"({
        "font_name": "Inter-Bold", "font_family": "Inter", "font_display_name": "Inter Bold",
        "font_size": 12, "letter_spacing": 0.5, "line_height": 0, "text_transform": "uppercase",
        "text_decoration": "underline", "font_weight": 700, "fills": ["#000000"]})");
    EXPECT_EQ(style.cssString().text(),
              "font-family:Inter;\n"
              "font-size:12px;\n"
              "letter-spacing:0.5px;\n"
              "transform:uppercase;\n"
              "color:#000000;");

    // Size and letter spacing are missing here but are still written, as 0 without a unit. A
    // family name with a space is not put in quotes.
    const StyleAttributes sized =
        readAttributes(R"({"font_name": "A", "font_family": "Fam ily", "font_display_name": "A",
        "line_height": 1.5})");
    EXPECT_EQ(sized.cssString().text(),
              "font-family:Fam ily;\n"
              "font-size:0;\n"
              "letter-spacing:0;\n"
              "line-height:1.5px;");
}

TEST(StyleAttributesCSS, ShadowsJoinOuterThenInsetInOneDeclaration) {
    // The outer shadows are written first. Their spread is left out, so the 5 does not appear,
    // while the inset shadow shows its spread even when it is 0. Lengths are cut to five decimals,
    // so 0.333333 becomes 0.33333px.
    const StyleAttributes style = readAttributes(R"({"inner_shadows": ["1,1,1,1,0,1,2,0"],
        "shadows": ["0,0,0,1,0,0,0,5", "0,0,0,0.25,1.5,-2,0.333333,0"]})");
    EXPECT_EQ(style.cssString().text(),
              "box-shadow:0 0 0 #000000, 1.5px -2px 0.33333px rgba(0, 0, 0, 0.25), inset 0 1px 2px 0 #FFFFFF;");

    // Lengths of zero do not suppress a shadow: all four are written.
    const StyleAttributes zeroInset = readAttributes(R"({"inner_shadows": ["0,0,0,1,0,0,0,0"]})");
    EXPECT_EQ(zeroInset.cssString().text(), "box-shadow:inset 0 0 0 0 #000000;");
}

TEST(StyleAttributesCSS, EmptyStyleGivesEmptyTextAndOneDeclarationNoLineBreak) {
    EXPECT_TRUE(readAttributes("{}").cssString().empty());
    // Line breaks only separate declarations, so the last one ends with its semicolon.
    EXPECT_EQ(readAttributes(R"({"color": "#FFFFFF"})").cssString().text(), "background-color:#FFFFFF;");
}

TEST(StyleAttributes, MetaValueMustBeADictionary) {
    // A lone colour, a list of colours and null are all refused without an exception, although the
    // first two would be usable under a key.
    EXPECT_EQ(styleAttributesFromMetaValue(nlohmann::json("#FF0000")), std::nullopt);
    EXPECT_EQ(styleAttributesFromMetaValue(nlohmann::json::array({"#FF0000"})), std::nullopt);
    EXPECT_EQ(styleAttributesFromMetaValue(nlohmann::json()), std::nullopt);
    const std::optional<StyleAttributes> style =
        styleAttributesFromMetaValue(nlohmann::json::parse(R"({"color": "#FF0000"})"));
    ASSERT_TRUE(style.has_value());
    EXPECT_EQ(style->colors().size(), 1U);
}

}  // namespace
}  // namespace plimo
