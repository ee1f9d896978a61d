// Conversion between a dictionary (a JSON object) and its JSON text, as request
// parameters and upload descriptions are written and read. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace plimo {

// The compact JSON text of `dictionary` (no spaces; keys in the order the object
// keeps them, which for nlohmann::json is sorted).
// "{}" when a text inside it is not well-formed UTF-8. Throws std::invalid_argument
// for a number that JSON cannot hold (NaN or an infinity), rather than writing it as
// null and changing the value.
// Requires: `dictionary` is an object.
[[nodiscard]] std::string jsonData(const nlohmann::json& dictionary);

// The object that the JSON text `text` holds, or an empty object when its top level
// is another kind of value. Throws JSONError for text that readJSON refuses
// (malformed, ill-formed UTF-8, nested too deeply).
[[nodiscard]] nlohmann::json jsonDictionary(std::string_view text);

}  // namespace plimo
