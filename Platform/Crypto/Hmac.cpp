#include "Platform/Crypto/Hmac.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {
namespace {

// An empty key still needs a valid pointer.
const unsigned char* keyBytes(std::string_view key) {
    static const unsigned char kEmpty = 0;
    return key.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(key.data());
}

}  // namespace

std::string hmacSha1(std::string_view key, std::string_view message) {
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha1(), keyBytes(key), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), result, &length) == nullptr) {
        fatal("OpenSSL HMAC-SHA1 failed");
    }
    return std::string(reinterpret_cast<const char*>(result), length);
}

struct HmacSha1Key::Context {
    // The keyed state, never updated itself: every message works on a copy. The
    // copy only reads it, but OpenSSL does not promise that for concurrent
    // copies, so they take turns (a copy is far shorter than the rest of a request).
    Mutex mutex;
    EVP_MAC_CTX* keyed PLIMO_GUARDED_BY(mutex) = nullptr;
};

HmacSha1Key::HmacSha1Key(std::string_view key) : keyed_(std::make_unique<Context>()) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (mac == nullptr) {
        fatal("OpenSSL offers no HMAC");
    }
    EVP_MAC_CTX* context = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);  // the context holds its own reference
    char digest[] = "SHA1";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
    if (context == nullptr || EVP_MAC_init(context, keyBytes(key), key.size(), parameters) != 1) {
        fatal("OpenSSL cannot prepare an HMAC-SHA1 key");
    }
    const MutexLock lock(keyed_->mutex);
    keyed_->keyed = context;
}

HmacSha1Key::~HmacSha1Key() {
    const MutexLock lock(keyed_->mutex);
    EVP_MAC_CTX_free(keyed_->keyed);
}

HmacSha1Key::Digest HmacSha1Key::authenticate(std::string_view message) const {
    EVP_MAC_CTX* context = nullptr;
    {
        const MutexLock lock(keyed_->mutex);
        context = EVP_MAC_CTX_dup(keyed_->keyed);
    }
    Digest digest{};
    std::size_t length = 0;
    const bool done = context != nullptr &&
                      EVP_MAC_update(context, reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1 &&
                      EVP_MAC_final(context, digest.data(), &length, digest.size()) == 1 && length == digest.size();
    EVP_MAC_CTX_free(context);
    if (!done) {
        fatal("OpenSSL HMAC-SHA1 failed");
    }
    return digest;
}

}  // namespace plimo
