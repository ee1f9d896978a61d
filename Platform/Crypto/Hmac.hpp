// Keyed message authentication over OpenSSL.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace plimo {

// The raw 20-byte HMAC-SHA1 of `message` under `key`.
std::string hmacSha1(std::string_view key, std::string_view message);
// The raw 32-byte HMAC-SHA256 of `message` under `key`.
std::string hmacSha256(std::string_view key, std::string_view message);

// An HMAC-SHA1 key prepared once for many messages: preparing the key costs as
// much again as authenticating a short message, and request signing uses one key
// for a whole session. Any thread.
class HmacSha1Key {
public:
    using Digest = std::array<unsigned char, 20>;

    explicit HmacSha1Key(std::string_view key);
    ~HmacSha1Key();
    HmacSha1Key(const HmacSha1Key&) = delete;
    HmacSha1Key& operator=(const HmacSha1Key&) = delete;

    // The HMAC-SHA1 of `message`; the same bytes as hmacSha1(key, message).
    Digest authenticate(std::string_view message) const;

private:
    struct Context;
    std::unique_ptr<Context> keyed_;
};

}  // namespace plimo
