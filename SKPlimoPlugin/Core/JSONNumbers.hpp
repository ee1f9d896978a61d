// Numbers of the JSON that Plimo and the script half send, read as integers: past
// the integer range a value saturates and one that is not finite reads as 0, so no
// out-of-range double (1e300 is valid JSON) ever reaches a conversion to an integer.
// Pure functions; any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace skp {

// `value` cut toward zero.
inline std::int64_t saturatedInteger(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    if (value >= kTwoToThe63) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value < -kTwoToThe63) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

// Integers as they are (unsigned ones past the range at its top), doubles as
// saturatedInteger() reads them, booleans as 1 and 0; anything else 0. For either
// kind of JSON value (nlohmann::json or its ordered twin).
template <typename JSONValue>
std::int64_t integerFromJSON(const JSONValue& value) {
    if (value.is_boolean()) {
        return value.template get<bool>() ? 1 : 0;
    }
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.template get<std::int64_t>();
    }
    if (value.is_number_float()) {
        return saturatedInteger(value.template get<double>());
    }
    return 0;
}

}  // namespace skp
