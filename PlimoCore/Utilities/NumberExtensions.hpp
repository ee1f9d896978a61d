// Integer arithmetic and conversions that never overflow: results beyond the
// target type's range saturate at its nearest bound, and a non-finite double
// becomes 0. Values from outside (server JSON, stored text) reach these, so an
// out-of-range value must give a defined answer rather than undefined behaviour.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace plimo {

// `value` truncated toward zero, clamped to the range of `Int`; NaN and the
// infinities give 0.
template <std::integral Int>
Int saturatingCast(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // The bounds as doubles: the lowest is a power of two (or 0) and exact; the
    // highest, 2^bits - 1, rounds up to 2^bits for 64-bit types, so the test is
    // ">=" on that rounded bound.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::lowest());
    constexpr double highestPlusOne = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
    if (value <= lowest) {
        return std::numeric_limits<Int>::lowest();
    }
    if (value >= highestPlusOne) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(value);
}

// `value` clamped to the range of `Int`.
template <std::integral Int, std::integral From>
Int saturatingCast(From value) {
    if (std::cmp_less(value, std::numeric_limits<Int>::lowest())) {
        return std::numeric_limits<Int>::lowest();
    }
    if (std::cmp_greater(value, std::numeric_limits<Int>::max())) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(value);
}

// a + b and a - b, clamped to the 64-bit signed range.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);
std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b);

// The whole-number part of a display order, as pushes and new orders use it; a server
// order beyond the 64-bit range saturates and NaN gives 0.
inline std::int64_t wholeOrder(double order) { return saturatingCast<std::int64_t>(order); }

}  // namespace plimo
