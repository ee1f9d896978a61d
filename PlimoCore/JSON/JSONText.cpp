/*
 * Writes a JSON object as compact text and reads one back, refusing non-finite numbers on the way
 * out and turning any other top-level kind into an empty object on the way in.
 */
#include "PlimoCore/JSON/JSONText.hpp"

#include <cmath>
#include <stdexcept>

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"

namespace plimo {
namespace {

bool holdsNonFiniteNumber(const nlohmann::json& value) {
    if (value.is_number_float()) {
        return !std::isfinite(value.get<double>());
    }
    if (value.is_structured()) {
        for (const nlohmann::json& element : value) {
            if (holdsNonFiniteNumber(element)) {
                return true;
            }
        }
    }
    return false;
}

// nlohmann's error number for a string that is not valid UTF-8 while writing.
constexpr int kInvalidUTF8WhileDumping = 316;

}  // namespace

std::string jsonData(const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        fatal("jsonData: the value is not a dictionary");
    }
    // dump() would write these numbers as null without an error, so they have to be found
    // beforehand.
    if (holdsNonFiniteNumber(dictionary)) {
        throw std::invalid_argument("JSON text cannot hold NaN or an infinity");
    }
    try {
        return dictionary.dump();
    } catch (const nlohmann::json::type_error& error) {
        // One badly encoded key or string replaces the whole text with "{}", not just its own
        // entry; other type errors go on to the caller.
        if (error.id == kInvalidUTF8WhileDumping) {
            return "{}";
        }
        throw;
    }
}

nlohmann::json jsonDictionary(std::string_view text) {
    nlohmann::json value = readJSON(text);
    if (!value.is_object()) {
        return nlohmann::json::object();
    }
    return value;
}

}  // namespace plimo
