// Base64 in the standard alphabet with padding, no line breaks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plimo {

std::string base64Encode(std::string_view bytes);
// The bytes, or none when `text` is not padded standard Base64 (white space refused).
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace plimo
