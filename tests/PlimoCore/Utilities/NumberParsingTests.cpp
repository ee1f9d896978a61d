/*
 * Checks that text becomes numbers by strict rules. parseDouble and parseFloat take a text only
 * when it is consumed whole, parseInteger takes a sign and digits within 64 bits, and an empty
 * optional reports refusal. parseLeadingFloat is lenient: it reads a numeric prefix and gives 0
 * when there is none. The locale tests change LC_NUMERIC for the whole process and put it back, so
 * later tests see the locale they started with.
 */
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "PlimoCore/Utilities/NumberParsing.hpp"

namespace plimo {
namespace {

using namespace std::string_view_literals;

TEST(ParseDouble, ReadsWholeTextsAsTheCLibraryDoes) {
    struct Case {
        std::string_view text;
        double value;
    };
    // 1e-400 is below the smallest double and still counts as read, giving 0, while 1e400 in the
    // next test is refused. 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to
    // the even one, 2^53.
    const Case cases[] = {
        {"42", 42.0},
        {"-0.5", -0.5},
        {"+7", 7.0},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"0.1", 0.1},
        {"1e-400", 0.0},
        // Digits only, read on a shorter path: the same one rounding, ties to even.
        {"0", 0.0},
        {"007", 7.0},
        {"9007199254740993", 9007199254740992.0},
        {"999999999999999999", 1e18},
        {"1234567890123456789", 1234567890123456789.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The ASSERT leaves the test at the first refused text, so an empty optional is never
        // dereferenced below.
        const std::optional<double> value = parseDouble(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.value);
    }
}

TEST(ParseDouble, RefusesTextItDoesNotConsumeWhole) {
    // The sv suffix keeps the trailing NUL in the length of "1.5\0"; converted from a plain
    // literal, the view would end before it and hold a valid 1.5.
    const std::string_view texts[] = {
        "",
        " 1",
        "1 ",
        "\t1",
        "1\n",
        "1,5",
        "abc",
        "12 5",
        "1e",
        "--1",
        "0x",
        "1.5\0"sv,
        "١",
        // Not plain decimal, or beyond the range: no value a number field can hold.
        "0x1p-2",
        "inf",
        "-Infinity",
        "NaN",
        "nan",
        "1e400",
        "-1e400",
    };
    for (const std::string_view text : texts) {
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        EXPECT_FALSE(parseDouble(text).has_value());
        EXPECT_FALSE(parseFloat(text).has_value());
    }
}

TEST(ParseDouble, IgnoresTheProcessLocale) {
    // A null argument only queries. The result is copied because a later setlocale call may
    // overwrite the string it points to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    // Under a decimal comma, strtod would stop at the point in "1.5" and accept "1,5" whole.
    EXPECT_EQ(parseDouble("1.5"), 1.5);
    EXPECT_FALSE(parseDouble("1,5").has_value());
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(ParseFloat, RoundsOnceAtThirtyTwoBits) {
    // Read through double first, this text would land exactly on the tie between
    // 1 and the next float and then round to 1.
    EXPECT_EQ(parseFloat("1.00000005960464477550"), std::nextafter(1.0f, 2.0f));
    // 2^24 + 1 lies halfway between the floats 16777216 and 16777218 and goes to the even one.
    EXPECT_EQ(parseFloat("16777217"), 16777216.0f);
    EXPECT_EQ(parseFloat("16777219"), 16777220.0f);  // a tie, to even
    EXPECT_EQ(parseFloat("0.1"), 0.1f);
    EXPECT_FALSE(parseFloat("1e39").has_value());
}

TEST(ParseLeadingFloat, ReadsTheNumberATextStartsWith) {
    // An exponent without digits is left unread, so "3e" and "3e+" give 3; "0x10" stops after its
    // 0.
    const struct {
        std::string_view text;
        float value;
    } cases[] = {
        {"12.5pt", 12.5f}, {" \t12pt", 12.0f}, {"-5", -5.0f}, {"+.5in", 0.5f}, {"3e2px", 300.0f}, {"3e", 3.0f},
        {"3e+", 3.0f},     {"50%", 50.0f},     {"px", 0.0f},  {"", 0.0f},      {".", 0.0f},       {"-", 0.0f},
        {"0x10", 0.0f},    {"inf", 0.0f},      {"nan", 0.0f}, {"1,5", 1.0f},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(parseLeadingFloat(item.text), item.value) << item.text;
    }
    EXPECT_EQ(parseLeadingFloat("1e40"), std::nullopt);  // beyond the float range: no number

    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
        EXPECT_EQ(parseLeadingFloat("2.5mm"), 2.5f);
        std::setlocale(LC_NUMERIC, previous.c_str());
    }
}

TEST(ParseInteger, ReadsASignAndDecimalDigitsOnly) {
    struct Case {
        std::string_view text;
        std::optional<std::int64_t> value;
    };
    // Both ends of the range are paired with their first refused neighbour, so overflow must be
    // refused, not clamped or wrapped.
    const Case cases[] = {
        {"42", 42},
        {"+7", 7},
        {"-7", -7},
        {"0012", 12},
        {"-0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"4.5", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInteger(c.text), c.value);
    }
}

}  // namespace
}  // namespace plimo
