#include "Platform/Crypto/Hmac.hpp"

#include <algorithm>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {
namespace {

// An empty key still needs a valid pointer.
const unsigned char* keyBytes(std::string_view key) {
    static const unsigned char kEmpty = 0;
    return key.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(key.data());
}

std::string hmacWith(const EVP_MD* digest, std::string_view key, std::string_view message) {
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(digest, keyBytes(key), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), result, &length) == nullptr) {
        fatal("OpenSSL HMAC failed");
    }
    return std::string(reinterpret_cast<const char*>(result), length);
}

}  // namespace

std::string hmacSha1(std::string_view key, std::string_view message) { return hmacWith(EVP_sha1(), key, message); }

std::string hmacSha256(std::string_view key, std::string_view message) { return hmacWith(EVP_sha256(), key, message); }

// HMAC as RFC 2104 defines it, over SHA-1 states that have already taken in the
// padded key: each message then costs a copy of a state and the hashing of the
// message, not the key set-up and the MAC object that EVP_MAC builds every time.
struct HmacSha1Key::Context {
    // The states after the inner and the outer padded key, never updated
    // themselves: every message works on copies. A copy only reads them, but
    // OpenSSL does not promise that for concurrent copies, so they take turns.
    Mutex mutex;
    EVP_MD_CTX* inner PLIMO_GUARDED_BY(mutex) = nullptr;
    EVP_MD_CTX* outer PLIMO_GUARDED_BY(mutex) = nullptr;
};

namespace {

constexpr std::size_t kSha1BlockBytes = 64;

EVP_MD_CTX* paddedKeyState(const std::array<unsigned char, kSha1BlockBytes>& key, unsigned char pad) {
    std::array<unsigned char, kSha1BlockBytes> block{};
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<unsigned char>(key[i] ^ pad);
    }
    EVP_MD_CTX* state = EVP_MD_CTX_new();
    if (state == nullptr || EVP_DigestInit_ex(state, EVP_sha1(), nullptr) != 1 ||
        EVP_DigestUpdate(state, block.data(), block.size()) != 1) {
        fatal("OpenSSL cannot prepare an HMAC-SHA1 key");
    }
    return state;
}

// A working state per thread, so a message allocates no context of its own.
struct WorkingState {
    WorkingState() : context(EVP_MD_CTX_new()) {
        if (context == nullptr) {
            fatal("OpenSSL cannot make a digest context");
        }
    }
    ~WorkingState() { EVP_MD_CTX_free(context); }
    WorkingState(const WorkingState&) = delete;
    WorkingState& operator=(const WorkingState&) = delete;

    EVP_MD_CTX* context;
};

}  // namespace

HmacSha1Key::HmacSha1Key(std::string_view key) : keyed_(std::make_unique<Context>()) {
    // A key longer than a block is replaced by its hash; a shorter one is padded with zeros.
    std::array<unsigned char, kSha1BlockBytes> padded{};
    if (key.size() > padded.size()) {
        unsigned int length = 0;
        if (EVP_Digest(key.data(), key.size(), padded.data(), &length, EVP_sha1(), nullptr) != 1) {
            fatal("OpenSSL cannot prepare an HMAC-SHA1 key");
        }
    } else {
        std::copy(key.begin(), key.end(), padded.begin());
    }
    EVP_MD_CTX* inner = paddedKeyState(padded, 0x36);
    EVP_MD_CTX* outer = paddedKeyState(padded, 0x5c);
    OPENSSL_cleanse(padded.data(), padded.size());
    const MutexLock lock(keyed_->mutex);
    keyed_->inner = inner;
    keyed_->outer = outer;
}

HmacSha1Key::~HmacSha1Key() {
    const MutexLock lock(keyed_->mutex);
    EVP_MD_CTX_free(keyed_->inner);
    EVP_MD_CTX_free(keyed_->outer);
}

HmacSha1Key::Digest HmacSha1Key::authenticate(std::string_view message) const {
    thread_local WorkingState working;
    EVP_MD_CTX* context = working.context;
    Digest inner{};
    Digest digest{};
    unsigned int length = 0;
    bool done = false;
    {
        const MutexLock lock(keyed_->mutex);
        done = EVP_MD_CTX_copy_ex(context, keyed_->inner) == 1;
    }
    done = done && EVP_DigestUpdate(context, message.data(), message.size()) == 1 &&
           EVP_DigestFinal_ex(context, inner.data(), &length) == 1 && length == inner.size();
    if (done) {
        const MutexLock lock(keyed_->mutex);
        done = EVP_MD_CTX_copy_ex(context, keyed_->outer) == 1;
    }
    done = done && EVP_DigestUpdate(context, inner.data(), inner.size()) == 1 &&
           EVP_DigestFinal_ex(context, digest.data(), &length) == 1 && length == digest.size();
    if (!done) {
        fatal("OpenSSL HMAC-SHA1 failed");
    }
    return digest;
}

}  // namespace plimo
