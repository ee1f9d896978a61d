/*
 * Pins down the conversions from RGBA to XYZ, LAB and HSL, along with the equality and text of
 * these colour types. LAB is reached by way of XYZ, while HSL is built straight from RGBA, so a
 * wrong clamp in RGBA can also disturb the tests further down. Black and clamped components are
 * compared exactly, whereas white and the hue table get a small tolerance for rounding.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "PlimoCore/Colors/HSL.hpp"
#include "PlimoCore/Colors/LAB.hpp"
#include "PlimoCore/Colors/RGBA.hpp"
#include "PlimoCore/Colors/XYZ.hpp"

namespace plimo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// LAB is built from XYZ, so the helper chains both steps; alpha is fixed at 1 because the distance
// ignores it.
LAB labOf(double r, double g, double b) { return LAB(XYZ(RGBA(r, g, b, 1.0))); }

TEST(RGBA, KeepsComponentsInsideTheUnitRange) {
    struct Case {
        const char* label;
        double input;
        double stored;
    };
    const Case cases[] = {
        {"inside", 0.25, 0.25},
        {"below", -0.5, 0.0},
        {"above", 1.5, 1.0},
        {"not a number", kNaN, 0.0},
        {"infinite", std::numeric_limits<double>::infinity(), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One input goes into four components, so a clamp missing from a single one of them fails
        // here. NaN must be stored as 0, since a kept NaN would not even equal itself.
        const RGBA color(c.input, c.input, c.input, c.input);
        EXPECT_EQ(color.r(), c.stored);
        EXPECT_EQ(color.g(), c.stored);
        EXPECT_EQ(color.b(), c.stored);
        EXPECT_EQ(color.a(), c.stored);
    }
}

TEST(RGBA, NegativeZeroReadsAsZero) {
    const RGBA color(-0.0, 0.0, 0.0, 1.0);
    // -0.0 == 0.0 holds, so EXPECT_EQ could not notice a kept sign; signbit can, and the text
    // below must not read "-0.0" either.
    EXPECT_FALSE(std::signbit(color.r()));
    EXPECT_EQ(color.description(), "<RGBA(r: 0.0, g: 0.0, b: 0.0, a: 1.0)>");
}

TEST(RGBA, EqualityComparesAllFourComponents) {
    EXPECT_EQ(RGBA(0.1, 0.2, 0.3, 1.0), RGBA(0.1, 0.2, 0.3, 1.0));
    EXPECT_NE(RGBA(0.1, 0.2, 0.3, 1.0), RGBA(0.1, 0.2, 0.3, 0.5));
}

TEST(RGBA, DescriptionsWriteShortestRoundTripNumbers) {
    EXPECT_EQ(RGBA(1, 0, 0, 1).description(), "<RGBA(r: 1.0, g: 0.0, b: 0.0, a: 1.0)>");
    EXPECT_EQ(RGBA(0.1, 0.5, 0.00001, 1).description(), "<RGBA(r: 0.1, g: 0.5, b: 1e-05, a: 1.0)>");
    EXPECT_EQ(HSL(RGBA(1, 0, 0, 1)).description(), "<HSL(hue: 0.0, saturation: 100.0, lightness: 50.0)>");
    EXPECT_EQ(XYZ(RGBA(0, 0, 0, 1)).description(), "<XYZ(x: 0.0, y: 0.0, z: 0.0)>");
    EXPECT_EQ(LAB(XYZ(RGBA(0, 0, 0, 1))).description(), "<LAB(l: 0.0, a: 0.0, b: 0.0)>");
}

TEST(XYZ, WhiteAndBlack) {
    const XYZ white(RGBA(1, 1, 1, 1));
    EXPECT_NEAR(white.x(), 95.05, 1e-9);
    EXPECT_NEAR(white.y(), 100.0, 1e-9);
    EXPECT_NEAR(white.z(), 108.9, 1e-9);

    const XYZ black(RGBA(0, 0, 0, 1));
    EXPECT_EQ(black.x(), 0.0);
    EXPECT_EQ(black.y(), 0.0);
    EXPECT_EQ(black.z(), 0.0);
}

TEST(XYZ, ThresholdComponentTakesTheLinearBranch) {
    // Both branches nearly agree at 0.04045, so only the exact bits tell them apart.
    const XYZ atThreshold(RGBA(0.04045, 0, 0, 1));
    // With green and blue at 0, x is the red term alone. The expected value keeps this exact
    // grouping, because another order of operations may round to a different last bit and break
    // the exact comparison.
    EXPECT_EQ(atThreshold.x(), 0.4124 * (0.04045 / 12.92 * 100.0));
    EXPECT_NE(atThreshold.x(), 0.4124 * (std::pow((0.04045 + 0.055) / 1.055, 2.4) * 100.0));

    // This is the smallest double above 0.04045, so it is the first input that must take the power
    // branch.
    const double above = std::nextafter(0.04045, 1.0);
    EXPECT_EQ(XYZ(RGBA(above, 0, 0, 1)).x(), 0.4124 * (std::pow((above + 0.055) / 1.055, 2.4) * 100.0));
}

TEST(LAB, WhiteAndBlack) {
    const LAB white = labOf(1, 1, 1);
    EXPECT_NEAR(white.l(), 100.0, 1e-9);
    // Not exactly zero: the matrix rows sum a little off the reference white.
    EXPECT_NEAR(white.a(), 0.0053, 0.00005);
    EXPECT_NEAR(white.b(), -0.0104, 0.00005);

    const LAB black = labOf(0, 0, 0);
    EXPECT_EQ(black.l(), 0.0);
    EXPECT_EQ(black.a(), 0.0);
    EXPECT_EQ(black.b(), 0.0);
}

TEST(LAB, DistanceTakesTheReceiverAsReference) {
    const LAB red = labOf(1, 0, 0);
    const LAB grey = labOf(0.5, 0.5, 0.5);
    // The same pair gives 18.33 one way and 104.54 the other, so receiver and argument cannot be
    // swapped.
    EXPECT_NEAR(red.distance(grey), 18.33, 0.005);
    EXPECT_NEAR(grey.distance(red), 104.54, 0.005);
    EXPECT_EQ(red.distance(red), 0.0);

    // The first argument of colorDistance plays the part of the receiver, which makes it the
    // reference.
    EXPECT_EQ(colorDistance(RGBA(1, 0, 0, 1), RGBA(0.5, 0.5, 0.5, 1)), red.distance(grey));
    EXPECT_EQ(colorDistance(RGBA(0.5, 0.5, 0.5, 1), RGBA(1, 0, 0, 1)), grey.distance(red));
}

TEST(LAB, AlphaPlaysNoPartInTheDistance) {
    const RGBA opaque(0.2, 0.4, 0.6, 1.0);
    const RGBA translucent(0.2, 0.4, 0.6, 0.3);
    EXPECT_NE(opaque, translucent);
    EXPECT_EQ(colorDistance(opaque, translucent), 0.0);
}

TEST(HSL, ConvertsTheHueSectors) {
    struct Case {
        const char* label;
        RGBA rgb;
        double hue;
        double saturation;
        double lightness;
    };
    // For (1, 0, 0.5) red is the maximum and (g - b) / (max - min) is -0.5, or -30 degrees, which
    // a full turn brings to 330. For (1, 0.5, 0.5) lightness is 0.75 and saturation is 0.5 / (2 -
    // 1 - 0.5) = 1, hence 75 and 100.
    const Case cases[] = {
        {"red", RGBA(1, 0, 0, 1), 0, 100, 50},
        {"green", RGBA(0, 1, 0, 1), 120, 100, 50},
        {"blue", RGBA(0, 0, 1, 1), 240, 100, 50},
        {"red towards blue adds a turn", RGBA(1, 0, 0.5, 1), 330, 100, 50},
        {"grey", RGBA(0.5, 0.5, 0.5, 1), 0, 0, 50},
        {"white", RGBA(1, 1, 1, 1), 0, 0, 100},
        {"light colour divides by 2 - max - min", RGBA(1, 0.5, 0.5, 1), 0, 100, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const HSL hsl(c.rgb);
        EXPECT_NEAR(hsl.hue(), c.hue, 1e-9);
        EXPECT_NEAR(hsl.saturation(), c.saturation, 1e-9);
        EXPECT_NEAR(hsl.lightness(), c.lightness, 1e-9);
    }
}

TEST(HSL, LightAndDarkIncludeTheThreshold) {
    const HSL grey(RGBA(0.5, 0.5, 0.5, 1));
    // Both bounds are inclusive, so a lightness of 50 counts as light and as dark at the same
    // threshold.
    EXPECT_TRUE(grey.isLight(50));
    EXPECT_TRUE(grey.isDark(50));
    EXPECT_FALSE(grey.isLight(50.5));
    EXPECT_FALSE(grey.isDark(49.5));
    // Comparisons with NaN are false, so a NaN threshold makes the colour neither light nor dark.
    EXPECT_FALSE(grey.isLight(kNaN));
    EXPECT_FALSE(grey.isDark(kNaN));
}

}  // namespace
}  // namespace plimo
