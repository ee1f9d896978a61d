#include "Platform/Crypto/Random.hpp"

#include <openssl/rand.h>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        fatal("The random generator failed");
    }
    return bytes;
}

std::string randomNonce() {
    return hexString(randomBytes(16));
}

}  // namespace plimo
