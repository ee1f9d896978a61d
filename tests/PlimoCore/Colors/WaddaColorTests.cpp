/*
 * Checks how a colour gets the name of its nearest table entry and how contrast and complement are
 * chosen from its luminance. An equal entry must come back at distance 0, otherwise the entry with
 * the smallest LAB distance wins, and ties go to the earlier row. Components pass through RGBA, so
 * they are limited to 0 to 1 before a match is sought. Several tests first assert an exact number
 * they build on, so that a failing premise is not mistaken for a wrong result.
 */
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "PlimoCore/Colors/ColorThesaurus.hpp"
#include "PlimoCore/Colors/LAB.hpp"
#include "PlimoCore/Colors/WaddaColor.hpp"

namespace plimo {
namespace {

TEST(WaddaColor, ExactMatchTakesTheFirstRowOfASharedColour) {
    struct Case {
        const char* name;
        RGBA values;
    };
    // Black, Sable and Pearl each share their colour with later rows, such as Ink, Spider and
    // Cotton, which must not be returned. The long decimals have to equal the stored constants
    // exactly.
    const Case cases[] = {
        {"Black", RGBA(0, 0, 0, 1)},
        {"White", RGBA(1, 1, 1, 1)},
        {"Pebble", RGBA(0.2, 0.2, 0.2, 1)},  // 0.2 is the stored constant of level 51
        {"Sable", RGBA(0.0117647058823529, 0.00784313725490196, 0, 1)},
        {"Pearl", RGBA(0.984313725490196, 0.988235294117647, 0.968627450980392, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColorMatch match = WaddaColor(c.values).closestMatch();
        EXPECT_EQ(match.name, c.name);
        EXPECT_EQ(match.values, c.values);
        EXPECT_EQ(match.distance, 0.0);
    }
}

TEST(WaddaColor, EveryRowNamesItselfOrTheFirstRowOfItsColour) {
    std::vector<const ColorThesaurusRow*> firstOfColour;
    for (const ColorThesaurusRow& row : colorThesaurusRows()) {
        const ColorThesaurusRow* first = &row;
        // The scan starts at the top and stops at the first equal row; it reaches the row itself
        // at the latest, so first is the row that must win.
        for (const ColorThesaurusRow& earlier : colorThesaurusRows()) {
            if (earlier.values == row.values) {
                first = &earlier;
                break;
            }
        }
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WaddaColor(row.values).closestMatch().name, first->name);
    }
}

TEST(WaddaColor, TranslucentColourFindsItsOpaqueNamesakesByDistance) {
    // Equality includes alpha, so no opaque row equals this colour, yet the distance leaves alpha
    // out and comes to 0. The match carries the row's opaque values, not the ones asked for.
    const ColorMatch match = WaddaColor(0, 0, 0, 0.5).closestMatch();
    EXPECT_EQ(match.name, "Black");  // three rows at distance 0; the first wins
    EXPECT_EQ(match.values, RGBA(0, 0, 0, 1));
    EXPECT_EQ(match.distance, 0.0);
}

TEST(WaddaColor, LevelsDividedAtRunTimeMissTheStoredConstants) {
    const RGBA computed(3 / 255.0, 2 / 255.0, 0, 1);
    // The RGBA is copied out, so nothing points into the returned table after this statement.
    const RGBA sable = *ColorThesaurusNames().find("Sable");
    // The premise of the test: 3 / 255.0 is not the same double as the stored 15-digit decimal, so
    // the name has to be found by a tiny distance above or at 0.
    ASSERT_NE(computed, sable);
    const ColorMatch match = WaddaColor(computed).closestMatch();
    EXPECT_EQ(match.name, "Sable");
    EXPECT_LT(match.distance, 1e-9);
}

TEST(WaddaColor, ClosestMatchMeasuresFromEachEntry) {
    // Against the whole table through the public distance, with the entry as the
    // reference: no entry lies nearer than the one chosen, and the first of equals wins.
    const ColorNameTable table = ColorThesaurusNames();
    // The fixed seed repeats the same generator sequence on each run. The colours drawn from it
    // may still differ between standard libraries, whose distributions are not bound to one
    // algorithm.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200; ++i) {
        const RGBA color(unit(random), unit(random), unit(random), 1.0);
        SCOPED_TRACE(color.description());
        const ColorMatch match = WaddaColor(color).closestMatch();
        std::string expectedName;
        double expectedDistance = std::numeric_limits<double>::infinity();
        for (const ColorNameTable::Entry& entry : table) {
            // The entry comes first because the distance is not symmetric; swapping the arguments
            // could pick another name.
            const double distance = colorDistance(entry.values, color);
            // The strict comparison keeps the earlier entry when a later one is equally near.
            if (distance < expectedDistance) {
                expectedDistance = distance;
                expectedName = entry.name;
            }
        }
        EXPECT_EQ(match.name, expectedName);
        EXPECT_EQ(match.distance, expectedDistance);
    }
}

TEST(WaddaColor, ComponentsOutsideTheRangeStillGetAName) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const WaddaColor color(nan, 2.0, -1.0, nan);
    // NaN becomes 0, 2.0 becomes 1 and -1.0 becomes 0, so the distances are computed from ordinary
    // numbers.
    EXPECT_EQ(color.values(), RGBA(0, 1, 0, 0));
    EXPECT_FALSE(color.closestMatch().name.empty());
    EXPECT_FALSE(colorName(ColorValue(nan, nan, nan, 1)).empty());
}

TEST(WaddaColor, Luminance) {
    EXPECT_EQ(WaddaColor(1, 1, 1, 1).luminance(), 1.0);
    // Pure green returns its weight of 0.7152 unchanged, and full white adds the three weights up
    // to 1.
    EXPECT_EQ(WaddaColor(0, 1, 0, 1).luminance(), 0.7152);
    EXPECT_EQ(WaddaColor(0, 1, 0, 0.1).luminance(), 0.7152);  // alpha ignored
}

const WaddaColor kBlack(0, 0, 0, 1);
const WaddaColor kWhite(1, 1, 1, 1);

TEST(WaddaColor, ContrastingColourIsBlackAboveSixTenths) {
    struct Case {
        const char* label;
        WaddaColor color;
        WaddaColor contrast;
    };
    // The limit is exclusive: exactly 0.6 still gets white. Yellow has 0.2126 + 0.7152 = 0.9278
    // and gets black. A translucent colour still gets an opaque contrast.
    const Case cases[] = {
        {"middle grey", WaddaColor(0.5, 0.5, 0.5, 1), kWhite},
        {"luminance exactly 0.6", WaddaColor(0.6, 0.6, 0.6, 1), kWhite},
        {"yellow", WaddaColor(1, 1, 0, 1), kBlack},
        {"translucent white", WaddaColor(1, 1, 1, 0.2), kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.color.contrastingColor(), c.contrast);
        EXPECT_EQ(c.color.contrastingColor().values().a(), 1.0);
    }
    // Confirms that this grey really comes to 0.6 in doubles; otherwise its row above would not
    // test the limit.
    ASSERT_EQ(WaddaColor(0.6, 0.6, 0.6, 1).luminance(), 0.6);
}

TEST(WaddaColor, ComplementaryColourTurnsTheHueHalfwayInTheMiddleBand) {
    // Exact luminances of 0.1 and 0.9, found by search: both lie in the middle band.
    const WaddaColor darkEdge(0.1, 0.1, 0.1, 1);
    const WaddaColor lightEdge(0.53, 1.0, 0.9989196675900279, 1);
    ASSERT_EQ(darkEdge.luminance(), 0.1);
    ASSERT_EQ(lightEdge.luminance(), 0.9);

    struct Case {
        const char* label;
        WaddaColor color;
        WaddaColor complement;
    };
    // Below 0.1 the answer is white and above 0.9 black: blue has 0.0722 and yellow 0.9278. Red at
    // 0.2126 lies between, so its hue turns from 0 to 180 degrees and gives cyan; cyan turns on to
    // 360, which is red again.
    const Case cases[] = {
        {"black", kBlack, kWhite},
        {"white", kWhite, kBlack},
        {"yellow is above 0.9", WaddaColor(1, 1, 0, 1), kBlack},
        {"blue is below 0.1", WaddaColor(0, 0, 1, 1), kWhite},
        {"red", WaddaColor(1, 0, 0, 1), WaddaColor(0, 1, 1, 1)},
        {"translucent red keeps its alpha", WaddaColor(1, 0, 0, 0.5), WaddaColor(0, 1, 1, 0.5)},
        {"cyan turns back", WaddaColor(0, 1, 1, 1), WaddaColor(1, 0, 0, 1)},
        {"a grey at exactly 0.1 has no hue to turn", darkEdge, darkEdge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.color.complementaryColor(), c.complement) << c.color.complementaryColor().description();
    }
    const WaddaColor turned = lightEdge.complementaryColor();
    // Black would mean that 0.9 was treated as above the band, so a result that is neither black
    // nor white shows that the edge belongs to it.
    EXPECT_NE(turned, kBlack);
    EXPECT_NE(turned, kWhite);
}

TEST(WaddaColor, DescriptionAndEquality) {
    EXPECT_EQ(kWhite.description(), "<WaddaColor(values: <RGBA(r: 1.0, g: 1.0, b: 1.0, a: 1.0)>)>");
    EXPECT_EQ(WaddaColor(RGBA(0.3, 0.4, 0.5, 1)), WaddaColor(0.3, 0.4, 0.5, 1));
    EXPECT_NE(WaddaColor(0.3, 0.4, 0.5, 1), WaddaColor(0.3, 0.4, 0.5, 0.9));
    EXPECT_EQ(kWhite.colorNames().size(), 229U);
}

TEST(WaddaColor, NameOfAColourValue) {
    EXPECT_EQ(colorName(ColorValue(1, 1, 1, 1)), "White");
    EXPECT_EQ(colorName(ColorValue(0.2, 0.2, 0.2, 1)), "Pebble");
    // D0, 31 and 2D are 208, 49 and 45, the levels of the row "Red".
    EXPECT_EQ(colorName(*ColorValue::fromHex("#D0312D")), "Red");
}

}  // namespace
}  // namespace plimo
