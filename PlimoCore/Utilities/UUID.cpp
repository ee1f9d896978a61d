#include "PlimoCore/Utilities/UUID.hpp"

#include <cstring>

#include <uuid/uuid.h>

#include "Platform/Crypto/Random.hpp"

namespace plimo {

std::string newUUIDString() {
    // OpenSSL's generator, as the rest of the program uses: libuuid's own reads the
    // kernel's generator on every call, which made each new object noticeably slower.
    const std::string bytes = randomBytes(sizeof(uuid_t));
    uuid_t uuid;
    std::memcpy(uuid, bytes.data(), sizeof uuid);
    uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0F) | 0x40);  // version 4: random
    uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

}  // namespace plimo
