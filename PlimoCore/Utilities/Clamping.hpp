// Limiting an ordered value (a number, a text, a date) to bounds. Only the type's
// "<" and ">" are used. Unlike std::clamp, a lower bound above the upper one is
// allowed: the upper bound is tested first, so a value above it gives the upper
// bound and any other value below the lower bound gives the lower bound.
//
// Call these qualified (plimo::clamp): for arguments of standard class types,
// argument-dependent lookup would also find std::clamp.
#pragma once

#include <type_traits>

namespace plimo {

// `max` when value > max; otherwise `min` when value < min; otherwise `value`.
template <typename T>
T clamp(const T& value, const std::type_identity_t<T>& min, const std::type_identity_t<T>& max) {
    if (value > max) {
        return max;
    }
    if (value < min) {
        return min;
    }
    return value;
}

// The same as clamp(value, min, max).
template <typename T>
T limit(const T& value, const std::type_identity_t<T>& min, const std::type_identity_t<T>& max) {
    return clamp(value, min, max);
}

// `max` when value > max, else `value`.
template <typename T>
T limit(const T& value, const std::type_identity_t<T>& max) {
    if (value > max) {
        return max;
    }
    return value;
}

}  // namespace plimo
