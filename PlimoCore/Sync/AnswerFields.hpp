// Small readers of the service's answer objects, and the time that sync writes as
// an object's last sync. Any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Store/Value.hpp"

namespace plimo {

// The JSON object under `key`, or nullptr (also when `json` is no object).
inline const nlohmann::json* objectAt(const nlohmann::json& json, const char* key) {
    if (!json.is_object()) {
        return nullptr;
    }
    const auto found = json.find(key);
    return found != json.end() && found->is_object() ? &*found : nullptr;
}

// The text under `key`, or none.
inline std::optional<std::string> textAt(const nlohmann::json& json, const char* key) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
}

// Now, at the store's precision.
inline Date syncNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace plimo
