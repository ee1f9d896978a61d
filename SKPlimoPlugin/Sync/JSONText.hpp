// Reading text out of the JSON records that the script half and Plimo exchange,
// where a missing value is equal to nothing, not even another missing value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace skp {

// `record`[`key`] when it is text; none otherwise (also when `record` is no object).
inline std::optional<std::string> textValue(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) {
        return std::nullopt;
    }
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// Both present and equal.
inline bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a && b && *a == *b;
}

// `record`[`key`] as an integer (numbers and booleans); 0 otherwise. Doubles are
// cut toward zero and saturate; non-finite ones read as 0.
std::int64_t integerValue(const nlohmann::json& record, const char* key);

}  // namespace skp
