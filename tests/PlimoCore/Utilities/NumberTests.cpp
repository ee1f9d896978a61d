/*
 * Checks Number, a value that is made from a boolean, a signed or unsigned integer or a real and
 * remembers which. The tests cover its text, its conversions to narrower types, comparison across
 * kinds and saturating steps. Most run a table in which each row pairs a Number or an operation
 * with the expected result. The edge values matter most: the ends of the 64-bit range, integers
 * that a double cannot hold, signed zero, infinity and NaN.
 */
#include "PlimoCore/Utilities/Number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace plimo {
namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
// Taken from the limits because C++ has no negative literals: 9223372036854775808 would have to
// fit a signed type before the minus applied.
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kPositiveInfinity = std::numeric_limits<double>::infinity();

TEST(Number, DescriptionFollowsTheKindItWasMadeFrom) {
    struct Case {
        Number number;
        std::string_view text;
    };
    // Reals print with as many digits as it takes to tell them apart, so 0.1 + 0.2 shows its 17
    // digits. An integral real prints plainly only while it is small enough: 7.0 gives "7", but
    // 1e16 takes an exponent. Negative zero loses its sign.
    const Case cases[] = {
        {Number::boolean(true), "1"},
        {Number::boolean(false), "0"},
        {Number::integer(-5), "-5"},
        {Number::integer(kInt64Min), "-9223372036854775808"},
        {Number::unsignedInteger(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Number::real(7.0), "7"},  // an integral real prints as an integer
        {Number::real(0.5), "0.5"},
        {Number::real(-0.0), "0"},
        {Number::real(0.1 + 0.2), "0.30000000000000004"},
        {Number::real(1e16), "1e+16"},
        {Number::real(1e-5), "1e-05"},
        {Number::real(kNotANumber), "nan"},
        {Number::real(-kPositiveInfinity), "-inf"},
        {Number(), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.number.description(), c.text);
        EXPECT_EQ(c.number.stringValue(), c.text);
    }
}

TEST(Number, IntegerValuesTruncateAndSaturate) {
    struct Case {
        Number number;
        std::int64_t int64;
        std::int32_t int32;
        std::int16_t int16;
    };
    // Fractions are cut towards zero, so -4.7 gives -4, not -5. Finite values out of range stop at
    // the nearest limit, but NaN and infinity give 0. Each width saturates on its own range: 40000
    // passes through int32 and becomes 32767 as int16. 9223372036854775808.0 is 2^63, one above
    // the maximum, where a bare C++ cast would be undefined.
    const Case cases[] = {
        {Number::real(4.7), 4, 4, 4},
        {Number::real(-4.7), -4, -4, -4},
        {Number::real(1e300), kInt64Max, INT32_MAX, INT16_MAX},
        {Number::real(-1e300), kInt64Min, INT32_MIN, INT16_MIN},
        {Number::real(kNotANumber), 0, 0, 0},
        {Number::real(kPositiveInfinity), 0, 0, 0},
        {Number::real(9223372036854775808.0), kInt64Max, INT32_MAX, INT16_MAX},
        {Number::integer(40000), 40000, 40000, INT16_MAX},
        {Number::integer(-3000000000), -3000000000, INT32_MIN, INT16_MIN},
        {Number::unsignedInteger(std::numeric_limits<std::uint64_t>::max()), kInt64Max, INT32_MAX, INT16_MAX},
        {Number::boolean(true), 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number.description());
        EXPECT_EQ(c.number.intValue(), c.int64);
        EXPECT_EQ(c.number.int32Value(), c.int32);
        EXPECT_EQ(c.number.int16Value(), c.int16);
    }
}

TEST(Number, FloatValueRoundsOnceFromTheStoredValue) {
    // 2^24 + 1 as an integer rounds to 2^24 at 32 bits; the double keeps it.
    EXPECT_EQ(Number::integer(16777217).floatValue(), 16777216.0f);
    EXPECT_EQ(Number::integer(16777217).doubleValue(), 16777217.0);
    // The stored double nearest 0.1 must narrow to the same float as the literal 0.1f.
    EXPECT_EQ(Number::real(0.1).floatValue(), 0.1f);
    EXPECT_EQ(Number::boolean(true).doubleValue(), 1.0);
    // Truth means differing from zero. NaN differs from everything, so it is true, although its
    // integer value is 0; -0.0 compares equal to 0, so it is false.
    EXPECT_TRUE(Number::real(kNotANumber).boolValue());
    EXPECT_FALSE(Number::real(-0.0).boolValue());
}

TEST(Number, EqualityIsNumericAndExactAcrossKinds) {
    struct Case {
        Number a;
        Number b;
        bool equal;
        std::string_view why;
    };
    // Converting both sides to double would break the exact rows: 2^53 + 1 rounds to 2^53, and
    // 2^63 - 1 rounds to 2^63, so both pairs would look equal. Converting the largest unsigned
    // value to signed would turn it into -1, and truncating 3.5 would make it 3.
    const Case cases[] = {
        {Number::integer(3), Number::real(3.0), true, "3 equals 3.0"},
        {Number::boolean(true), Number::integer(1), true, "true is 1"},
        {Number::boolean(false), Number::real(0.0), true, "false is 0"},
        {Number::unsignedInteger(5), Number::integer(5), true, "signedness does not matter"},
        {Number::real(0.0), Number::real(-0.0), true, "zero has one value"},
        {Number::integer(9007199254740993), Number::real(9007199254740992.0), false, "2^53 + 1 is not 2^53"},
        {Number::integer(kInt64Max), Number::real(9223372036854775808.0), false, "2^63 - 1 is not 2^63"},
        {Number::unsignedInteger(std::numeric_limits<std::uint64_t>::max()), Number::integer(-1), false,
         "no wrap-around"},
        {Number::real(3.5), Number::integer(3), false, "no truncation"},
        {Number::real(kNotANumber), Number::real(kNotANumber), false, "NaN equals nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Swapping the operands puts the kinds on the other sides, so both directions of each
        // mixed pair are covered.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(Number, OrderIsNumericAndExactAcrossKinds) {
    using std::partial_ordering;
    struct Case {
        Number a;
        Number b;
        partial_ordering order;
        std::string_view why;
    };
    // These rows fail if a real is truncated or an integer is rounded first. Truncation would make
    // -2.5 equal to -2 and -0.1 equal to 0; rounding would lift 2^64 - 1 to 2^64, which is the
    // value of 1.8446744073709552e19. The lowest int64 is a power of two, so it has an exact
    // double and compares as equivalent.
    const Case cases[] = {
        {Number::integer(2), Number::real(2.5), partial_ordering::less, "2 < 2.5"},
        {Number::integer(-2), Number::real(-2.5), partial_ordering::greater, "-2 > -2.5"},
        {Number::real(-0.5), Number::integer(0), partial_ordering::less, "-0.5 < 0"},
        {Number::integer(9007199254740993), Number::real(9007199254740992.0), partial_ordering::greater,
         "2^53 + 1 > 2^53"},
        {Number::integer(kInt64Max), Number::real(9223372036854775808.0), partial_ordering::less, "2^63 - 1 < 2^63"},
        {Number::integer(kInt64Min), Number::real(-9223372036854775808.0), partial_ordering::equivalent,
         "-2^63 is exact"},
        {Number::integer(kInt64Min), Number::real(-1e300), partial_ordering::greater, "beyond the range"},
        {Number::unsignedInteger(std::numeric_limits<std::uint64_t>::max()), Number::real(1.8446744073709552e19),
         partial_ordering::less, "2^64 - 1 < 2^64"},
        {Number::unsignedInteger(0), Number::real(-0.1), partial_ordering::greater, "0 > -0.1"},
        {Number::unsignedInteger(1), Number::integer(-1), partial_ordering::greater, "1 > -1"},
        {Number::boolean(true), Number::real(0.5), partial_ordering::greater, "true is 1"},
        {Number::real(kPositiveInfinity), Number::integer(kInt64Max), partial_ordering::greater, "infinity is above"},
        {Number::real(kNotANumber), Number::integer(0), partial_ordering::unordered, "NaN is unordered"},
        {Number::unsignedInteger(3), Number::real(kNotANumber), partial_ordering::unordered, "NaN is unordered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.a <=> c.b, c.order);
        // Swapping the operands exchanges less and greater; equivalent and unordered stay as they
        // are, so NaN must be unordered from either side.
        const partial_ordering reversed = c.order == partial_ordering::less      ? partial_ordering::greater
                                          : c.order == partial_ordering::greater ? partial_ordering::less
                                                                                 : c.order;
        EXPECT_EQ(c.b <=> c.a, reversed);
    }
}

TEST(Number, AddingAndSubtractingStepTheIntegerValue) {
    struct Case {
        Number result;
        std::int64_t value;
        std::string_view why;
    };
    // The second argument of subtracting is the lowest result allowed: 1 - 3 gives -2, which is
    // raised to 0. The step starts from the truncated integer value, so 4.7 plus 1 gives 5, not
    // 5.7. Subtracting the lowest int64 from 0 would give 2^63, one too many, and so stops at the
    // maximum.
    const Case cases[] = {
        {Number::integer(5).subtracting(3, 0), 2, "5 - 3, floor 0"},
        {Number::integer(1).subtracting(3, 0), 0, "1 - 3 stops at the floor"},
        {Number::integer(7).subtracting(-2, 0), 9, "a negative amount raises"},
        {Number::integer(-5).subtracting(1, -10), -6, "a negative floor"},
        {Number::integer(2).adding(3), 5, "2 + 3"},
        {Number::real(4.7).adding(1), 5, "a real steps from its integer value"},
        {Number::boolean(true).adding(1), 2, "true steps from 1"},
        {Number::integer(kInt64Max).adding(1), kInt64Max, "saturates high"},
        {Number::integer(kInt64Min).adding(-1), kInt64Min, "saturates low"},
        {Number::integer(kInt64Min).subtracting(1, kInt64Min), kInt64Min, "saturates at the floor"},
        {Number::integer(0).subtracting(kInt64Min, 0), kInt64Max, "0 - min saturates high"},
        {Number::real(kNotANumber).adding(2), 2, "NaN counts as 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Whatever kind the step started from, even a real or a boolean, the result has to be an
        // integer.
        EXPECT_EQ(c.result.kind(), Number::Kind::integer);
        EXPECT_EQ(c.result.intValue(), c.value);
    }
}

}  // namespace
}  // namespace plimo
