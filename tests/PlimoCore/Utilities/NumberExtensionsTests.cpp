/*
 * Checks number conversions and 64-bit sums that stop at the limits of the target type instead of
 * wrapping or overflowing. The cases sit on and next to those limits, where a mistake would show.
 */
#include "PlimoCore/Utilities/NumberExtensions.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace plimo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(SaturatingCast, DoublesTruncateClampAndDropNonFiniteValues) {
    struct Case {
        double value;
        std::int64_t int64;
        std::int32_t int32;
        std::int16_t int16;
        std::uint8_t uint8;
    };
    // Fractions are cut towards zero before the limits matter, so 32767.9 still fits 16 bits. A
    // huge finite value such as 1e300 goes to the limit, but infinity gives 0, like NaN.
    const Case cases[] = {
        {0.0, 0, 0, 0, 0},
        {2.9, 2, 2, 2, 2},
        {-2.9, -2, -2, -2, 0},
        {255.5, 255, 255, 255, 255},
        {256.0, 256, 256, 256, 255},
        {32767.9, 32767, 32767, 32767, 255},
        {32768.0, 32768, 32768, 32767, 255},
        {-32769.0, -32769, -32769, -32768, 0},
        {2147483648.0, 2147483648, 2147483647, 32767, 255},
        {9223372036854774784.0, 9223372036854774784, 2147483647, 32767, 255},  // largest double below 2^63
        {9223372036854775808.0, INT64_MAX, 2147483647, 32767, 255},
        {-9223372036854775808.0, INT64_MIN, -2147483648, -32768, 0},
        {1e300, INT64_MAX, 2147483647, 32767, 255},
        {-1e300, INT64_MIN, -2147483648, -32768, 0},
        {kNaN, 0, 0, 0, 0},
        {kInfinity, 0, 0, 0, 0},
        {-kInfinity, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(saturatingCast<std::int64_t>(c.value), c.int64);
        EXPECT_EQ(saturatingCast<std::int32_t>(c.value), c.int32);
        EXPECT_EQ(saturatingCast<std::int16_t>(c.value), c.int16);
        EXPECT_EQ(saturatingCast<std::uint8_t>(c.value), c.uint8);
    }
    EXPECT_EQ(saturatingCast<std::uint64_t>(1e30), std::numeric_limits<std::uint64_t>::max());
    // This is 2^64 - 2048, the largest double below 2^64, and it must pass unchanged.
    EXPECT_EQ(saturatingCast<std::uint64_t>(18446744073709549568.0), 18446744073709549568u);
}

TEST(SaturatingCast, IntegersClampToTheTargetRange) {
    EXPECT_EQ(saturatingCast<std::int16_t>(std::int64_t{40000}), 32767);
    EXPECT_EQ(saturatingCast<std::int16_t>(-40000), -32768);
    // A plain cast would give -1 here, and 4294967295 for the -1 below.
    EXPECT_EQ(saturatingCast<std::int64_t>(std::numeric_limits<std::uint64_t>::max()), INT64_MAX);
    EXPECT_EQ(saturatingCast<std::uint32_t>(-1), 0u);
    EXPECT_EQ(saturatingCast<std::int32_t>(123), 123);
}

TEST(SaturatingArithmetic, ClampsAtTheSixtyFourBitRange) {
    EXPECT_EQ(saturatingAdd(2, 3), 5);
    EXPECT_EQ(saturatingAdd(INT64_MAX, 1), INT64_MAX);
    EXPECT_EQ(saturatingAdd(INT64_MIN, -1), INT64_MIN);
    // The extremes cancel to -1 without leaving the range, so nothing may be clamped.
    EXPECT_EQ(saturatingAdd(INT64_MAX, INT64_MIN), -1);
    EXPECT_EQ(saturatingSubtract(5, 3), 2);
    EXPECT_EQ(saturatingSubtract(INT64_MIN, 1), INT64_MIN);
    EXPECT_EQ(saturatingSubtract(0, INT64_MIN), INT64_MAX);
    // The exact result is 2^63 - 1, which just fits. Negating INT64_MIN first would overflow, so
    // subtraction cannot simply be an addition of the negated value.
    EXPECT_EQ(saturatingSubtract(-1, INT64_MIN), INT64_MAX);
}

}  // namespace
}  // namespace plimo
