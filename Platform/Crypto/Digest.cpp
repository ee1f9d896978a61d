/*
 * Computes digests through one OpenSSL context per object: the constructor starts it, update()
 * feeds it and finish() ends it. The one-call forms run that same sequence over a string or a
 * file. OpenSSL failures go to fatal(), while file errors throw std::system_error.
 */
#include "Platform/Crypto/Digest.hpp"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include <openssl/evp.h>

#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {

struct Digest::Context {
    EVP_MD_CTX* context = nullptr;
    ~Context() { EVP_MD_CTX_free(context); }
};

Digest::Digest(Algorithm algorithm) : context_(std::make_unique<Context>()) {
    context_->context = EVP_MD_CTX_new();
    // Whatever is not sha1 gets MD5, so a new Algorithm value needs its own case here.
    const EVP_MD* type = algorithm == Algorithm::sha1 ? EVP_sha1() : EVP_md5();
    if (context_->context == nullptr || EVP_DigestInit_ex(context_->context, type, nullptr) != 1) {
        fatal("OpenSSL cannot start a digest");
    }
}

Digest::~Digest() = default;

void Digest::update(std::string_view bytes) {
    if (EVP_DigestUpdate(context_->context, bytes.data(), bytes.size()) != 1) {
        fatal("OpenSSL digest update failed");
    }
}

std::string Digest::finish() {
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->context, result, &length) != 1) {
        fatal("OpenSSL digest finish failed");
    }
    return std::string(reinterpret_cast<const char*>(result), length);
}

std::string Digest::of(Algorithm algorithm, std::string_view bytes) {
    Digest digest(algorithm);
    digest.update(bytes);
    return digest.finish();
}

std::string Digest::ofFile(Algorithm algorithm, const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A failed stream open need not set errno, and an error code of 0 would read as success.
        throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "open " + path.string());
    }
    Digest digest(algorithm);
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // gcount() limits the last, short piece to the bytes really read; an empty file gives the
        // digest of no bytes.
        digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (in.bad()) {
        throw std::system_error(EIO, std::generic_category(), "read " + path.string());
    }
    return digest.finish();
}

std::string hexString(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(bytes.size() * 2, '\0');
    char* out = text.data();
    // The unsigned type keeps the table index from going negative: 0xaf gives 10 and 15, hence
    // "af".
    for (const unsigned char byte : bytes) {
        *out++ = kDigits[byte >> 4];
        *out++ = kDigits[byte & 0x0f];
    }
    return text;
}

}  // namespace plimo
