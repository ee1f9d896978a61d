/*
 * Checks two ways of writing floating-point numbers as text. formatFixed writes plain decimals
 * with a minimum and maximum number of fraction digits, while formatShortest writes the fewest
 * digits that read back as the same value. Both name non-finite values and never print a negative
 * zero. The expected texts are exact, so changes to rounding, trimming or the switch to an
 * exponent show up here.
 */
#include "PlimoCore/Utilities/NumberFormat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace plimo {
namespace {

// One call of formatFixed with its expected text, shared by the rounding and negative zero tests.
struct FixedCase {
    double value;
    int minDigits;
    int maxDigits;
    std::string_view text;
};

TEST(FormatFixed, RoundsHalfToEvenOnTheExactBinaryValueAndTrimsToTheMinimum) {
    // Rounding happens at the maximum, and then trailing zeros are trimmed down to the minimum.
    // 1.0 with 2 to 4 digits becomes "1.0000" and then "1.00". -1.25 is an exact tie at one digit
    // and goes to the even 2, while -0.75 goes to 8.
    const FixedCase cases[] = {
        {0.5, 0, 2, "0.5"},  // leading zero below 1
        {1.0, 0, 2, "1"},    // no fraction digit left: no point either
        {1.0, 2, 4, "1.00"},
        {1.5, 3, 3, "1.500"},
        {0.125, 0, 2, "0.12"},  // an exact tie goes to the even digit
        {0.375, 0, 2, "0.38"},
        {2.5, 0, 0, "2"},
        {3.5, 0, 0, "4"},
        {1.005, 2, 2, "1.00"},  // 1.005 is stored just below the tie
        {2.675, 0, 2, "2.67"},
        {0.99999, 0, 2, "1"},
        {123.456, 1, 3, "123.456"},
        {123.4, 1, 3, "123.4"},
        {0.1, 0, 20, "0.10000000000000000555"},  // the exact binary value shows
        {1e21, 0, 2, "1000000000000000000000"},
        {-1.25, 1, 1, "-1.2"},
        {-0.75, 0, 1, "-0.8"},
        {std::numeric_limits<double>::denorm_min(), 0, 2, "0"},
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatFixed(c.value, c.minDigits, c.maxDigits), c.text);
    }
}

TEST(FormatFixed, WritesEveryDigitOfTheLargestDouble) {
    const std::string text = formatFixed(std::numeric_limits<double>::max(), 0, 2);
    // The largest double is about 1.8 * 10^308, which has 309 digits before the point, and with a
    // minimum of 0 no point follows.
    EXPECT_EQ(text.size(), 309u);
    EXPECT_EQ(text.substr(0, 17), "17976931348623157");
}

TEST(FormatFixed, NeverWritesNegativeZero) {
    // The sign goes when every digit left after rounding is zero: -0.004 rounds to "0.00", is
    // trimmed to one digit and prints as "0.0". -0.6 rounds to -1 and keeps its sign.
    const FixedCase cases[] = {
        {-0.0, 0, 2, "0"},     {-0.0, 2, 2, "0.00"},    {-0.001, 0, 2, "0"},
        {-0.004, 1, 2, "0.0"}, {-0.4, 0, 0, "0"},       {-0.5, 0, 0, "0"},  // the tie goes to the even 0
        {-0.6, 0, 0, "-1"},    {-0.005, 0, 2, "-0.01"},                     // stored just beyond the tie
    };
    for (const FixedCase& c : cases) {
        // Several cases expect the same text, so the trace shows the inputs instead.
        SCOPED_TRACE(testing::Message() << c.value << " " << c.minDigits << "-" << c.maxDigits);
        EXPECT_EQ(formatFixed(c.value, c.minDigits, c.maxDigits), c.text);
    }
}

TEST(FormatFixed, NamesNonFiniteValues) {
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::quiet_NaN(), 0, 2), "nan");
    // A NaN's sign is ignored, whereas an infinity keeps its own.
    EXPECT_EQ(formatFixed(-std::numeric_limits<double>::quiet_NaN(), 0, 2), "nan");
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::infinity(), 2, 2), "inf");
    EXPECT_EQ(formatFixed(-std::numeric_limits<double>::infinity(), 2, 2), "-inf");
}

TEST(FormatFixedDeathTest, StopsOnAMinimumAboveTheMaximum) {
    // The second argument is a pattern looked for in the error output of the dying process, so the
    // failure message has to name the parameter.
    EXPECT_DEATH((void)formatFixed(1.0, 3, 2), "minFractionDigits");
    EXPECT_DEATH((void)formatFixed(1.0, -1, 2), "minFractionDigits");
}

TEST(FormatShortest, PrintsTheShortestRoundTripTextOfADouble) {
    struct Case {
        double value;
        std::string_view text;
    };
    // Plain notation covers sizes from 1e-4 up to but not including 1e16: 9999999999999998.0 is
    // still written out, and 1e16 becomes "1e+16". Exponents have a sign and at least two digits.
    const Case cases[] = {
        {0.5, "0.5"},
        {3.0, "3.0"},  // an integral value keeps ".0"
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456.789, "123456.789"},
        {0.0, "0.0"},
        {-0.0, "0.0"},  // never "-0"
        {1e-4, "0.0001"},
        {-1e-4, "-0.0001"},
        {9.9e-5, "9.9e-05"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {-1e20, "-1e+20"},
        {1.5e300, "1.5e+300"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {16777217.0, "16777217.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatShortest(c.value), c.text);
    }
}

TEST(FormatShortest, PrintsTheShortestRoundTripTextOfAFloatAtItsOwnWidth) {
    struct Case {
        float value;
        std::string_view text;
    };
    // The upper limit for plain notation is far lower for floats: 16777215 is written out, but
    // 16777216, which is 2^24, already takes an exponent.
    const Case cases[] = {
        {0.1f, "0.1"},  // not the double 0.10000000149011612
        {0.5f, "0.5"},
        {1.0f / 3.0f, "0.33333334"},
        {-7.0f, "-7.0"},
        {-0.0f, "0.0"},
        {1e-4f, "0.0001"},
        {9e-5f, "9e-05"},
        {16777215.0f, "16777215.0"},
        {16777216.0f, "1.6777216e+07"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatShortest(c.value), c.text);
    }
}

TEST(FormatShortest, NamesNonFiniteValues) {
    EXPECT_EQ(formatShortest(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(formatShortest(-std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(formatShortest(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(formatShortest(-std::numeric_limits<double>::infinity()), "-inf");
    // The float overload is checked separately from the double one.
    EXPECT_EQ(formatShortest(std::numeric_limits<float>::quiet_NaN()), "nan");
    EXPECT_EQ(formatShortest(-std::numeric_limits<float>::infinity()), "-inf");
}

TEST(FormatShortest, ReadsBackAsTheSameValue) {
    // 9007199254740993 is 2^53 + 1, which no double can hold, so the literal is already rounded to
    // 2^53 before formatting. 16777217.0f below is rounded to 2^24 in the same way.
    const double doubles[] = {0.1, 2.0 / 3.0, 1e-7, 6.02214076e23, -123.456e-10, 9007199254740993.0};
    for (const double value : doubles) {
        SCOPED_TRACE(value);
        // Compared exactly, with no tolerance, since one lost digit would yield a neighbouring
        // value.
        EXPECT_EQ(std::stod(formatShortest(value)), value);
    }
    const float floats[] = {0.1f, 2.0f / 3.0f, 1e-7f, 6.02214076e23f, 16777217.0f};
    for (const float value : floats) {
        SCOPED_TRACE(value);
        // Parsed with stof, because the text has only enough digits to identify a float.
        EXPECT_EQ(std::stof(formatShortest(value)), value);
    }
}

}  // namespace
}  // namespace plimo
