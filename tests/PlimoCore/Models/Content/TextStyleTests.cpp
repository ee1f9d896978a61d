/*
 * Checks how a text style is read from a JSON dictionary and turned into text attributes. The
 * tests follow a setting's path: its key, the trimmed text behind the accessor, the parsed length
 * or colour, and at last the StyledText attributes or the transformed string. A setting that can't
 * be read counts as absent and doesn't spoil the others.
 */
#include "PlimoCore/Models/Content/TextStyle.hpp"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace plimo {
namespace {

// The text must hold a JSON object: malformed text or another kind of value makes the JSON library
// throw, which fails the test before the style is read.
TextStyle readStyle(std::string_view jsonText) {
    return TextStyle::fromDictionary(nlohmann::json::parse(jsonText).get<nlohmann::json::object_t>());
}

TEST(TextStyle, KeysHaveTheirStoredNames) {
    struct Case {
        TextStyle::Key key;
        std::string_view raw;
    };
    const Case cases[] = {
        {TextStyle::Key::size, "size"},
        {TextStyle::Key::lineHeight, "line_height"},
        {TextStyle::Key::letterSpacing, "letter_spacing"},
        {TextStyle::Key::alignment, "alignment"},
        {TextStyle::Key::color, "color"},
        {TextStyle::Key::decoration, "decoration"},
        {TextStyle::Key::transform, "transform"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.key), c.raw);
        EXPECT_EQ(textStyleKeyFromRawValue(c.raw), c.key);
    }
    // Stored names match exactly, so neither the enumerator's spelling nor another letter case is
    // accepted.
    EXPECT_EQ(textStyleKeyFromRawValue("lineHeight"), std::nullopt);
    EXPECT_EQ(textStyleKeyFromRawValue("SIZE"), std::nullopt);
}

// The three lengths accept a number and keep it as text, so 12 becomes "12". Alignment,
// decoration, transform and colour ignore a number. Texts are trimmed, and an empty one counts as
// not set.
TEST(TextStyle, LengthsTakeNumbersAsTextAndWordsTakeTextsOnly) {
    const TextStyle style = readStyle(R"({"size": 12, "line_height": 1.5, "letter_spacing": true,
        "alignment": 3, "decoration": "  underline \n", "transform": "", "color": 7})");
    EXPECT_EQ(style.size(), "12");
    EXPECT_EQ(style.lineHeight(), "1.5");
    EXPECT_EQ(style.letterSpacing(), "1");  // a Boolean reads as the number 1
    EXPECT_EQ(style.align(), std::nullopt);
    EXPECT_EQ(style.decoration(), "underline");
    EXPECT_EQ(style.transform(), std::nullopt);
    EXPECT_EQ(style.color(), std::nullopt);

    // A text of blanks is empty after trimming, so it reads as not set, just like null.
    const TextStyle texts = readStyle(R"({"size": " 1.5em ", "line_height": "  ", "alignment": "center",
        "letter_spacing": null})");
    EXPECT_EQ(texts.size(), "1.5em");
    EXPECT_EQ(texts.lineHeight(), std::nullopt);
    EXPECT_EQ(texts.letterSpacing(), std::nullopt);
    EXPECT_EQ(texts.align(), "center");

    EXPECT_EQ(readStyle("{}"), TextStyle());
}

TEST(TextStyle, ColourReadsRGBAOrHexText) {
    struct Case {
        std::string_view json;
        std::optional<ColorValue> color;
    };
    // The rgba case needs the longer raw-string delimiter because its text contains a closing
    // parenthesis followed by a quote, which would end a plain raw string early. In "#F60" each
    // digit is doubled, so 66 hexadecimal is 102, and 102 / 255 = 0.4.
    const Case cases[] = {
        {R"({"color": "#F60"})", ColorValue(1, 0.4, 0, 1)},
        {R"json({"color": "rgba(1, 0, 0, 0.5)"})json", ColorValue(1, 0, 0, 0.5)},
        {R"({"color": "not a colour"})", std::nullopt},
        {R"({"color": ["#F60"]})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::optional<ColorValue> color = readStyle(c.json).color();
        // Whether there is a colour is settled first; the comparison below reads both optionals.
        ASSERT_EQ(color.has_value(), c.color.has_value());
        if (color) {
            EXPECT_EQ(color->cssRGB(), c.color->cssRGB());
        }
    }
}

// Characters other than digits and points are dropped before the number is read, and a unit
// containing "em" in either case multiplies it by 16. So "2rem" gives 2 × 16 = 32 with the unit
// "em", and a plain "12" gets "px". With two points, or no digit at all, there is no length.
TEST(CSSLength, ReadsDigitsAndPointsWithEmTimesSixteen) {
    struct Case {
        std::optional<std::string> text;
        std::optional<CSSLength> length;
    };
    // Numbers are read in 32-bit precision and then widened, so the expected value for "0.1"
    // starts from 0.1F; the double 0.1 would not be equal. Sixty nines exceed the largest 32-bit
    // float, about 3.4e38, and give no length.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"12", CSSLength{12, "px"}},
        {"1.5em", CSSLength{24, "em"}},
        {"16PX", CSSLength{16, "px"}},
        {"1.5EM", CSSLength{24, "em"}},
        {"2rem", CSSLength{32, "em"}},
        {"-2px", CSSLength{2, "px"}},  // the sign is dropped with the other characters
        {".5px", CSSLength{0.5, "px"}},
        {"0.1", CSSLength{static_cast<double>(0.1F), "px"}},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"1.2.3px", std::nullopt},
        {std::string(60, '9'), std::nullopt},  // beyond the 32-bit range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        EXPECT_EQ(cssLength(c.text), c.length);
    }
}

// One colour setting fills the text, underline and strikethrough colours, and one decoration text
// can switch on both lines. The font stays unset here; attributedString takes it as an argument.
TEST(TextStyle, AttributesCarryLineSpacingKernColoursAndLines) {
    const TextStyle style = readStyle(R"({"line_height": "20px", "letter_spacing": "0.1em", "color": "#FF0000",
        "decoration": "underline strikethrough"})");
    const StyledText::Attributes attributes = style.textAttributes();

    ASSERT_TRUE(attributes.paragraphStyle.has_value());
    EXPECT_EQ(attributes.paragraphStyle->lineSpacing, 20.0);
    EXPECT_EQ(attributes.paragraphStyle->lineBreakMode, StyledText::LineBreakMode::clipping);
    // The result is 0.1F × 16, about 1.60000002, so an exact comparison with 1.6 would fail.
    EXPECT_EQ(attributes.kern, static_cast<double>(0.1F) * 16);
    const StyledText::Color red{1, 0, 0, 1};
    EXPECT_EQ(attributes.foregroundColor, red);
    EXPECT_EQ(attributes.underlineColor, red);
    EXPECT_EQ(attributes.strikethroughColor, red);
    EXPECT_EQ(attributes.underlineStyle, StyledText::LineStyle::single);
    EXPECT_EQ(attributes.strikethroughStyle, StyledText::LineStyle::single);
    EXPECT_EQ(attributes.font, std::nullopt);
}

// The paragraph style with clipping is there even when the line height can't be read. Size,
// transform and alignment are readable here, yet they leave no trace in the attributes.
TEST(TextStyle, UnreadableSettingsLeaveAttributesUnset) {
    const TextStyle style = readStyle(R"({"line_height": "tall", "letter_spacing": "wide", "color": "nope",
        "decoration": "overline", "size": "12px", "transform": "uppercase", "alignment": "center"})");
    StyledText::Attributes expected;
    expected.paragraphStyle = StyledText::ParagraphStyle{.lineBreakMode = StyledText::LineBreakMode::clipping};
    EXPECT_EQ(style.textAttributes(), expected);
}

// The transform word is matched exactly: "Uppercase" and "capitalize" leave the text as it is.
// Upper-casing follows full Unicode rules, so "ß" becomes "SS" and the text grows by a letter.
TEST(TextStyle, AttributedStringTransformsOnlyOnExactWords) {
    struct Case {
        std::optional<std::string> transform;
        std::string_view text;
    };
    const Case cases[] = {
        {"uppercase", "HELLO STRASSE"}, {"lowercase", "hello straße"},  {"Uppercase", "Hello Straße"},
        {"capitalize", "Hello Straße"}, {std::nullopt, "Hello Straße"},
    };
    const StyledText::Font font = StyledText::Font::named("DejaVuSans", 14);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform.value_or("(none)"));
        nlohmann::json::object_t dictionary;
        if (c.transform) {
            dictionary["transform"] = *c.transform;
        }
        const StyledText styled = TextStyle::fromDictionary(dictionary).attributedString("Hello Straße", font);
        EXPECT_EQ(styled.text(), c.text);
        // A single run shows that the font covers the whole text, including after a transform that
        // changed its length.
        ASSERT_EQ(styled.runs().size(), 1U);
        EXPECT_EQ(styled.allAttributes().font, font);
    }
}

// An empty dictionary is a style with nothing set, which differs from no style at all; a text or
// null gives none.
TEST(TextStyle, MetaValueMustBeADictionary) {
    EXPECT_EQ(textStyleFromMetaValue(nlohmann::json("12px")), std::nullopt);
    EXPECT_EQ(textStyleFromMetaValue(nlohmann::json()), std::nullopt);
    EXPECT_EQ(textStyleFromMetaValue(nlohmann::json::object()), TextStyle());
}

}  // namespace
}  // namespace plimo
