// The fuzz input read as JSON, for the targets that feed decoders with whatever a
// JSON reader accepts. Text the reader refuses is no finding: it ends cleanly in
// JSONError, so those inputs are simply skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"

namespace plimo::fuzz {

inline std::optional<nlohmann::json> jsonInput(const std::uint8_t* data, std::size_t size) {
    try {
        return readJSON(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

}  // namespace plimo::fuzz
