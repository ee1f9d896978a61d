// Unpredictable bytes from OpenSSL's generator, for nonces and tokens.
#pragma once

#include <cstddef>
#include <string>

namespace plimo {

// `count` random bytes. Stops the program when the generator fails: nothing that
// needs unpredictable values may go on with predictable ones.
std::string randomBytes(std::size_t count);

// 32 lower-case hexadecimal characters from 16 random bytes: a nonce that needs no
// encoding anywhere.
std::string randomNonce();

}  // namespace plimo
