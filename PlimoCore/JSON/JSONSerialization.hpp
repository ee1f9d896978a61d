// Reading and writing JSON text: turns text from outside into untyped JSON
// values (nlohmann::json) and back, refusing what is not JSON on either side.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace plimo {

// How deep arrays and objects may nest in text that readJSON accepts. Readers of
// the tree recurse, and no document the framework exchanges comes near this.
inline constexpr int kMaxJSONDepth = 512;

// The value that `text` (UTF-8 JSON, one value of any kind, no comments) holds.
// Throws JSONError for malformed text, invalid UTF-8, a number beyond the double
// range, or nesting deeper than kMaxJSONDepth.
nlohmann::json readJSON(std::string_view text);

// Compact JSON text of `value`. Throws JSONError when a number is not finite or
// a string is not valid UTF-8, since either would write text that is not JSON or
// that reads back as something else.
std::string writeJSON(const nlohmann::json& value);

// Compact JSON text of `value` that never throws, for bodies and log lines where
// one bad byte must not refuse the whole text: invalid UTF-8 in a string becomes
// U+FFFD, and NaN and the infinities become null.
std::string writeJSONReplacingInvalid(const nlohmann::json& value);

}  // namespace plimo
