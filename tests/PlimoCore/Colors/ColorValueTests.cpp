/*
 * Exercises ColorValue from parsing to output: reading hex and rgb text, writing hex, CSS and hash
 * text, and converting to and from hue-based components. Unlike RGBA, a ColorValue keeps
 * components outside 0 to 1, and the limits are applied when bytes or hex text are made. Parsers
 * return an optional, which the answer helpers flatten to text so that a failed parse and a colour
 * can stand in the same table. The rounding helpers that the byte values rest on are tested last.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Colors/ColorValue.hpp"

namespace plimo {
namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// "none", or the colour as its exact components, so a whole answer compares in one line.
std::string answer(const std::optional<ColorValue>& color) { return color ? color->hashID() : "none"; }

// Joins the colours as RRGGBB text with ", ". An empty list would give empty text, not "none", so
// the two outcomes stay distinguishable.
std::string answer(const std::optional<std::vector<ColorValue>>& colors) {
    if (!colors) {
        return "none";
    }
    std::string text;
    for (const ColorValue& color : *colors) {
        text += (text.empty() ? "" : ", ") + color.rgbHex();
    }
    return text;
}

TEST(ColorValue, FromHexReadsThreeAndSixDigits) {
    struct Case {
        const char* text;
        std::string expected;
    };
    // Three digits are doubled: F0A becomes FF, 00, AA, and AA is 170. Characters that are no hex
    // digits drop out, so "1F 2E3D" still yields six digits, while "#GG0000" is left with four and
    // fails. The eight- and nine-character inputs are refused, including the one with a 0x prefix.
    const Case cases[] = {
        {"#fff", "1.0 1.0 1.0 1.0"},
        {"  00ff00 \n", "0.0 1.0 0.0 1.0"},
        {"F0A", answer(ColorValue(1, 0, 170 / 255.0, 1))},
        {"1F 2E3D", answer(ColorValue(0x1F / 255.0, 0x2E / 255.0, 0x3D / 255.0, 1))},  // 7 characters
        {"#1f2e3d", answer(ColorValue(0x1F / 255.0, 0x2E / 255.0, 0x3D / 255.0, 1))},
        {"ff00", "none"},       // four digits
        {"#FF00AA80", "none"},  // nine characters
        {"FF00AA80", "none"},   // eight characters
        {"0xFF00AA", "none"},   // a two-character prefix makes eight
        {"#GG0000", "none"},    // four digits remain
        {"", "none"},
        {"   ", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(answer(ColorValue::fromHex(c.text)), c.expected);
    }
}

TEST(ColorValue, FromRGBAReadsUnitScaleNumbers) {
    struct Case {
        const char* text;
        std::string expected;
    };
    // Numbers are taken on the unit scale as they stand, so 255 stays 255.0. Three pieces get
    // alpha 1 and four supply their own; two or five give no colour. The 0.3 case expects the
    // float value widened to double, which differs from the double 0.3.
    const Case cases[] = {
        {"rgb(1,0,0)", "1.0 0.0 0.0 1.0"},
        {"rgba(1, 0.5, 0, 0.25)", "1.0 0.5 0.0 0.25"},
        {"rgba(1,,0,0)", "1.0 0.0 0.0 1.0"},            // the empty piece is dropped, alpha 1 added
        {"rgba(255, 0, 0, 0.5)", "255.0 0.0 0.0 0.5"},  // not divided by 255
        {"RGBA(-1, 0, 0, 1)", "1.0 0.0 0.0 1.0"},       // the minus sign is dropped
        {"rgba(1.2.3, 0, 0, 1)", "0.0 0.0 0.0 1.0"},    // a piece that is no number reads as 0
        {"rgba(0.3, 0, 0, 1)", answer(ColorValue(static_cast<double>(0.3F), 0, 0, 1))},  // single precision
        {"1,0", "none"},
        {"rgba(1, 0, 0, 0.5, 1)", "none"},
        {"   ", "none"},
        {"", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(answer(ColorValue::fromRGBA(c.text)), c.expected);
    }
}

TEST(ColorValue, AllFromHexReadsAPastedList) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Comma, semicolon, space and line break each separate the pieces. Leading blanks before the
    // first "#" are tolerated, and "00F" is expanded to 0000FF as in the single-colour parser.
    const Case cases[] = {
        {"#FF0000, #00FF00;0000FF", "FF0000, 00FF00, 0000FF"},
        {"  #FF0000\n#zz, 00F ", "FF0000, 0000FF"},  // unreadable pieces are skipped
        {"FF0000 #00FF00", "none"},                  // must start with "#"
        {"# words without digits", "none"},
        {"", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(answer(ColorValue::allFromHex(c.text)), c.expected);
    }
}

TEST(ColorValue, HexAndCSSText) {
    const ColorValue red(1, 0, 0, 1);
    const ColorValue halfRed(1, 0, 0, 0.5);
    EXPECT_EQ(red.rgbHex(), "FF0000");
    EXPECT_EQ(halfRed.rgbHex(), "FF0000");
    // Alpha leads in this form: 0.5 * 255 = 127.5 becomes 128, which is 80 in hex.
    EXPECT_EQ(halfRed.argbHex(), "80FF0000");  // 127.5 rounds away from zero
    EXPECT_EQ(ColorValue(0, 0, 0, 0).argbHex(), "00000000");
    EXPECT_EQ(red.cssRGB(), "#FF0000");
    EXPECT_EQ(halfRed.cssRGB(), "rgba(255, 0, 0, 0.50)");
    // The choice between the two CSS forms depends on alpha itself, not on its printed text: 0.999
    // is below 1, so the rgba form is used although two decimals show 1.00.
    EXPECT_EQ(ColorValue(1, 0, 0, 0.999).cssRGB(), "rgba(255, 0, 0, 1.00)");
    EXPECT_EQ(ColorValue(0x1F / 255.0, 0x2E / 255.0, 0x3D / 255.0, 1).rgbHex(), "1F2E3D");
}

TEST(ColorValue, TextOfComponentsOutsideTheRangeStaysWellFormed) {
    // 1.5 is written as FF, while -0.2 and NaN are written as 00. An alpha of 2.0 counts as
    // opaque, so the CSS text takes the short hex form.
    const ColorValue extended(1.5, -0.2, kNotANumber, 2.0);
    EXPECT_EQ(extended.rgbHex(), "FF0000");
    EXPECT_EQ(extended.argbHex(), "FFFF0000");
    EXPECT_EQ(extended.cssRGB(), "#FF0000");
}

TEST(ColorValue, HashIDIsExact) {
    EXPECT_EQ(ColorValue(1, 0, 0, 1).hashID(), "1.0 0.0 0.0 1.0");
    EXPECT_EQ(ColorValue(0.1, 0.00001, 0.5, 1).hashID(), "0.1 1e-05 0.5 1.0");
    // Doubles near 0.1 lie about 1.4e-17 apart, so adding 2e-17 lands on the very next one. The
    // two texts must differ even for such neighbours.
    EXPECT_NE(ColorValue(0.1, 0, 0, 1).hashID(), ColorValue(0.1 + 1e-17 * 2, 0, 0, 1).hashID());
}

TEST(ColorValue, HSBComponents) {
    struct Case {
        const char* label;
        ColorValue color;
        HSBComponents hsb;
    };
    // Hue is a fraction of a turn here, not degrees. For magenta, (g - b) / (max - min) is -1, a
    // sixth of a turn below 0, and adding one turn gives 5/6.
    const Case cases[] = {
        {"red", ColorValue(1, 0, 0, 1), {0, 1, 1, 1}},
        {"green", ColorValue(0, 1, 0, 0.5), {1 / 3.0, 1, 1, 0.5}},
        {"blue", ColorValue(0, 0, 1, 1), {2 / 3.0, 1, 1, 1}},
        {"magenta wraps below 1", ColorValue(1, 0, 1, 1), {5 / 6.0, 1, 1, 1}},
        {"grey", ColorValue(0.5, 0.5, 0.5, 1), {0, 0, 0.5, 1}},
        {"black", ColorValue(0, 0, 0, 1), {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const HSBComponents hsb = c.color.hsbComponents();
        // Only the hue gets a tolerance, since it involves thirds and sixths that a double cannot
        // hold exactly.
        EXPECT_NEAR(hsb.hue, c.hsb.hue, 1e-15);
        EXPECT_EQ(hsb.saturation, c.hsb.saturation);
        EXPECT_EQ(hsb.brightness, c.hsb.brightness);
        EXPECT_EQ(hsb.alpha, c.hsb.alpha);
    }
}

TEST(ColorValue, FromHSBRoundTripsAndWrapsTheHue) {
    for (const ColorValue color : {ColorValue(1, 0, 0, 1), ColorValue(0.2, 0.4, 0.6, 0.5), ColorValue(0.9, 0.8, 0.1, 1),
                                   ColorValue(0.3, 0.3, 0.3, 1)}) {
        SCOPED_TRACE(color.hashID());
        const HSBComponents hsb = color.hsbComponents();
        const ColorValue back = ColorValue::fromHSB(hsb.hue, hsb.saturation, hsb.brightness, hsb.alpha);
        EXPECT_NEAR(back.red(), color.red(), 1e-15);
        EXPECT_NEAR(back.green(), color.green(), 1e-15);
        EXPECT_NEAR(back.blue(), color.blue(), 1e-15);
        EXPECT_EQ(back.alpha(), color.alpha());
    }
    // A hue of 1 is a full turn and must give red again, just as 0 does.
    EXPECT_EQ(ColorValue::fromHSB(1.0, 1, 1, 1), ColorValue(1, 0, 0, 1));
    EXPECT_EQ(ColorValue::fromHSB(-0.25, 1, 1, 1), ColorValue::fromHSB(0.75, 1, 1, 1));
    EXPECT_EQ(ColorValue::fromHSB(kNotANumber, 1, 1, 1), ColorValue(1, 0, 0, 1));
    // Adding a turn to -1e-300 rounds to exactly 1.0, so wrapping alone does not keep the hue
    // below 1; the result must still be red.
    EXPECT_EQ(ColorValue::fromHSB(-1e-300, 1, 1, 1), ColorValue(1, 0, 0, 1));
}

TEST(ColorValue, HSLComponents) {
    const HSLComponents red = ColorValue(1, 0, 0, 1).hslComponents();
    EXPECT_EQ(red.hue, 0.0);
    EXPECT_EQ(red.saturation, 1.0);
    EXPECT_EQ(red.lightness, 0.5);
    EXPECT_EQ(red.alpha, 1.0);
    // Greys must have saturation 0. Black and white are the delicate levels, because the usual
    // saturation formula would divide 0 by 0 there.
    for (const double level : {0.0, 0.25, 0.5, 1.0}) {
        EXPECT_EQ(ColorValue(level, level, level, 1).hslComponents().saturation, 0.0);
    }
    const HSLComponents light = ColorValue(1, 0.5, 0.5, 1).hslComponents();
    EXPECT_EQ(light.lightness, 0.75);
    EXPECT_EQ(light.saturation, 1.0);
}

TEST(ColorValue, RoundingHalfAwayFromZero) {
    struct Case {
        double value;
        std::int64_t rounded;
    };
    // 2.4999999999999996 is the double just below 2.5, so it must round down. NaN becomes 0 and
    // huge values stop at the limits of the type, because converting them directly to an integer
    // would be undefined behaviour.
    const Case cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {127.5, 128},
        {2.4999999999999996, 2},
        {kNotANumber, 0},
        {1e300, std::numeric_limits<std::int64_t>::max()},
        {-1e300, std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundHalfAway(c.value), c.rounded);
    }
    // 0.5 * 255 = 127.5 rounds to 128, the 80 seen in the hex text; values below 0 and NaN give
    // byte 0.
    EXPECT_EQ(channelByte(0.5), 128);
    EXPECT_EQ(channelByte(-3), 0);
    EXPECT_EQ(channelByte(kNotANumber), 0);
}

}  // namespace
}  // namespace plimo
