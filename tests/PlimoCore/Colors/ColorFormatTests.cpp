/*
 * Checks how a stored colour is written in hex, RGB, HSB and HSL notation, how that text gets onto
 * a pasteboard, and how plain numbers and CSS lengths are formatted. The colour tests build a
 * record with colorOf() and compare the full notation, the part inside its parentheses and the
 * display text. Copying is tested against a pasteboard object created in the test, which can also
 * be told to refuse writes.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Pasteboard/MemoryPasteboard.hpp"

#include "PlimoCore/Colors/ColorFormat.hpp"

namespace plimo {
namespace {

// Hue is in degrees, the rest in percent. Nothing is clamped here, so tests can pass values
// outside the range or NaN.
ColorRecord colorOf(float hue, float saturation, float brightness, float alpha) {
    ColorRecord color;
    color.hue = hue;
    color.saturation = saturation;
    color.brightness = brightness;
    color.alpha = alpha;
    return color;
}

TEST(ColorFormat, WritesEveryNotation) {
    struct Case {
        const char* label;
        ColorRecord color;
        const char* hex;
        const char* rgb;
        const char* hsb;
        const char* hsl;
        const char* display;
    };
    // The sky blue traced: brightness 50 makes the largest component 127.5, rounded to 128;
    // saturation of a third makes the smallest 85. HSL lightness is the middle of 50 and 33.3
    // percent, rounded to 42. A hue of 359.6 is written as 360 and does not wrap to 0. Hex leaves
    // out the opacity; the display text adds it below 100.
    const Case cases[] = {
        {"opaque red", colorOf(0, 100, 100, 100), "#FF0000", "rgb(255, 0, 0)", "hsb(0, 100%, 100%)",
         "hsl(0, 100%, 50%)", "#FF0000"},
        {"red at half opacity", colorOf(0, 100, 100, 50), "#FF0000", "rgba(255, 0, 0, 0.50)",
         "hsba(0, 100%, 100%, 0.50)", "hsla(0, 100%, 50%, 0.50)", "#FF0000 50%"},
        {"transparent red", colorOf(0, 100, 100, 0), "#FF0000", "rgba(255, 0, 0, 0.00)", "hsba(0, 100%, 100%, 0.00)",
         "hsla(0, 100%, 50%, 0.00)", "#FF0000 0%"},
        {"hue 359.6 rounds up", colorOf(359.6F, 100, 100, 100), "#FF0002", "rgb(255, 0, 2)", "hsb(360, 100%, 100%)",
         "hsl(360, 100%, 50%)", "#FF0002"},
        {"a sky blue", colorOf(210.5F, 33.333332F, 50, 80), "#556A80", "rgba(85, 106, 128, 0.80)",
         "hsba(211, 33%, 50%, 0.80)", "hsla(211, 20%, 42%, 0.80)", "#556A80 80%"},
        // Above 100 the prefix takes its "a" (alpha is not exactly 100) but no fourth
        // value is written (alpha is not below 100).
        {"alpha above the range", colorOf(0, 100, 100, 120), "#FF0000", "rgba(255, 0, 0)", "hsba(0, 100%, 100%)",
         "hsla(0, 100%, 50%)", "#FF0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(colorString(c.color, ColorFormat::Hex), c.hex);
        EXPECT_EQ(colorString(c.color, ColorFormat::RGB), c.rgb);
        EXPECT_EQ(colorString(c.color, ColorFormat::HSB), c.hsb);
        EXPECT_EQ(colorString(c.color, ColorFormat::HSL), c.hsl);
        EXPECT_EQ(displayString(c.color), c.display);
        // Hex has no parentheses, so its component text is the whole notation.
        EXPECT_EQ(componentString(c.color, ColorFormat::Hex), c.hex);
    }
}

TEST(ColorFormat, ComponentStringIsTheTextInsideTheParentheses) {
    const ColorRecord halfRed = colorOf(0, 100, 100, 50);
    EXPECT_EQ(componentString(halfRed, ColorFormat::RGB), "255, 0, 0, 0.50");
    EXPECT_EQ(componentString(halfRed, ColorFormat::HSB), "0, 100%, 100%, 0.50");
    EXPECT_EQ(componentString(colorOf(0, 100, 100, 100), ColorFormat::HSL), "0, 100%, 50%");
    EXPECT_EQ(componentString(colorOf(0, 100, 100, 99), ColorFormat::RGB), "255, 0, 0, 0.99");
}

TEST(ColorFormat, StoredValuesFromTheServerNeverStopTheText) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ColorRecord broken = colorOf(nan, 1000, -5, nan);
    // NaN is neither equal to 100 nor below it, so the prefix gets its "a" but no fourth value
    // follows. The NaN hue is written as 0, while 1000 and -5 pass through unclamped.
    EXPECT_EQ(colorString(broken, ColorFormat::HSB), "hsba(0, 1000%, -5%)");
    // Only the shape is checked, a hash and six digits, not which colour comes out.
    EXPECT_EQ(colorString(broken, ColorFormat::Hex).size(), 7U);
    EXPECT_FALSE(colorString(broken, ColorFormat::RGB).empty());
    EXPECT_FALSE(colorString(broken, ColorFormat::HSL).empty());
}

TEST(ColorFormat, RawValuesAreExact) {
    EXPECT_EQ(colorFormatFromRawValue("hex"), ColorFormat::Hex);
    EXPECT_EQ(colorFormatFromRawValue("hsl"), ColorFormat::HSL);
    // Raw values are lower case; "HEX" is what name() gives and is not accepted here.
    EXPECT_EQ(colorFormatFromRawValue("Hex"), std::nullopt);
    EXPECT_EQ(colorFormatFromRawValue("HEX"), std::nullopt);
    EXPECT_EQ(colorFormatFromRawValue("css"), std::nullopt);
    for (const ColorFormat format : {ColorFormat::Hex, ColorFormat::RGB, ColorFormat::HSB, ColorFormat::HSL}) {
        EXPECT_EQ(colorFormatFromRawValue(rawValue(format)), format);
    }
    EXPECT_EQ(name(ColorFormat::Hex), "HEX");
    EXPECT_EQ(name(ColorFormat::HSB), "HSB");
}

TEST(ColorFormat, CopyLeavesExactlyOnePlainTextItem) {
    MemoryPasteboard pasteboard;
    PasteboardItem earlier;
    earlier.setString("public.html", "<b>old</b>");
    // Two items, one of them HTML, so that the checks below would notice anything the copy left
    // behind.
    ASSERT_TRUE(pasteboard.writeItems({earlier, PasteboardItem::withString("old")}));

    EXPECT_TRUE(copyToPasteboard(colorOf(0, 100, 100, 50), ColorFormat::RGB, pasteboard));
    const std::vector<PasteboardItem> items = pasteboard.items();
    // Stops the test before items[0] is read from an empty list.
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].types(), std::vector<std::string>{std::string(kPasteboardTypeString)});
    EXPECT_EQ(items[0].string(kPasteboardTypeString), "rgba(255, 0, 0, 0.50)");
}

TEST(ColorFormat, CopyReportsARefusedWrite) {
    MemoryPasteboard pasteboard;
    pasteboard.setRefusesWrites(true);
    EXPECT_FALSE(copyToPasteboard(colorOf(0, 100, 100, 100), ColorFormat::Hex, pasteboard));
    EXPECT_TRUE(pasteboard.items().empty());
}

TEST(NumberText, FormatRoundsToThirtyTwoBitsThenToTheFractionDigits) {
    struct Case {
        double value;
        int min;
        int max;
        const char* text;
    };
    // The minimum pads with zeros, so 2 becomes "2.0"; the maximum only limits. 0.125 and 0.375
    // are exact in binary and therefore true ties at two digits: 12.5 goes to the even 12, 37.5 to
    // the even 38.
    const Case cases[] = {
        {1.5, 0, 5, "1.5"},
        {2, 0, 5, "2"},
        {2, 1, 5, "2.0"},
        {0.5, 0, 5, "0.5"},
        {33.333332, 1, 5, "33.33333"},
        {0.1, 0, 10, "0.1000000015"},  // 0.1 at 32-bit precision
        {0.125, 0, 2, "0.12"},         // half to even
        {0.375, 0, 2, "0.38"},
        {1e39, 0, 5, "inf"},  // beyond the 32-bit range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format(c.value, c.min, c.max), c.text);
    }
}

TEST(NumberText, CSSLengths) {
    // Zero takes no unit, and negative zero loses its sign. Other lengths keep up to five fraction
    // digits, so 12.345678 rounds to 12.34568.
    EXPECT_EQ(cssFormat(0), "0");
    EXPECT_EQ(cssFormat(-0.0), "0");
    EXPECT_EQ(cssFormat(1.5), "1.5px");
    EXPECT_EQ(cssFormat(0.5), "0.5px");
    EXPECT_EQ(cssFormat(12.345678), "12.34568px");
    EXPECT_EQ(cssFormat(-3), "-3px");
}

}  // namespace
}  // namespace plimo
