#include "Platform/Crypto/Random.hpp"

#include <array>
#include <atomic>
#include <string_view>
#include <pthread.h>

#include <openssl/rand.h>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {
namespace {

void fill(unsigned char* bytes, std::size_t count) {
    if (count > 0 && RAND_bytes(bytes, static_cast<int>(count)) != 1) {
        fatal("The random generator failed");
    }
}

// Bumped in a forked child, so that it never hands out nonce bytes that its parent
// drew and may still use.
std::atomic<unsigned> forkGeneration{0};

void countForks() {
    static const bool registered = [] {
        return pthread_atfork(nullptr, nullptr, [] { forkGeneration.fetch_add(1, std::memory_order_relaxed); }) == 0;
    }();
    (void)registered;
}

// Generator output drawn a few hundred bytes at a time: one call to the generator
// costs about as much as signing the rest of a request, and every signed request
// takes a nonce. One per thread, so no lock.
struct NoncePool {
    static constexpr std::size_t kNonceBytes = 16;
    std::array<unsigned char, 32 * kNonceBytes> bytes{};
    std::size_t used = bytes.size();
    unsigned generation = 0;
};

}  // namespace

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    fill(reinterpret_cast<unsigned char*>(bytes.data()), count);
    return bytes;
}

std::string randomNonce() {
    countForks();
    thread_local NoncePool pool;
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    if (pool.used == pool.bytes.size() || pool.generation != generation) {
        fill(pool.bytes.data(), pool.bytes.size());
        pool.used = 0;
        pool.generation = generation;
    }
    const std::string nonce = hexString(
        std::string_view(reinterpret_cast<const char*>(pool.bytes.data() + pool.used), NoncePool::kNonceBytes));
    pool.used += NoncePool::kNonceBytes;
    return nonce;
}

}  // namespace plimo
