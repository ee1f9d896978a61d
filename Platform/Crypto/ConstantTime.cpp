/*
 * Compares lengths first, so that CRYPTO_memcmp stays within both texts.
 */
#include "Platform/Crypto/ConstantTime.hpp"

#include <openssl/crypto.h>

namespace plimo {

bool constantTimeEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace plimo
