#include "Platform/Crypto/Hmac.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {

std::string hmacSha1(std::string_view key, std::string_view message) {
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty key still needs a valid pointer.
    static const unsigned char kEmpty = 0;
    const void* keyData = key.empty() ? static_cast<const void*>(&kEmpty) : key.data();
    if (HMAC(EVP_sha1(), keyData, static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), result, &length) == nullptr) {
        fatal("OpenSSL HMAC-SHA1 failed");
    }
    return std::string(reinterpret_cast<const char*>(result), length);
}

}  // namespace plimo
