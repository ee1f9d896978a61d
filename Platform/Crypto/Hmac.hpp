// Keyed message authentication over OpenSSL.
#pragma once

#include <string>
#include <string_view>

namespace plimo {

// The raw 20-byte HMAC-SHA1 of `message` under `key`.
std::string hmacSha1(std::string_view key, std::string_view message);

}  // namespace plimo
