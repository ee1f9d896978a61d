/*
 * Converts between bytes and padded Base64 with OpenSSL's block functions, checking the text
 * before decoding because EVP_DecodeBlock tolerates white space around it.
 */
#include "Platform/Crypto/Base64.hpp"

#include <openssl/evp.h>

namespace plimo {

std::string base64Encode(std::string_view bytes) {
    // Each started group of 3 bytes takes 4 characters: 5 bytes give 4 * (7 / 3) = 8. The NUL that
    // EVP_EncodeBlock adds lands on the string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        // Padding may fill just the last two places, with nothing but "=" after it: "QQ==" passes,
        // "Q=Q=" fails at index 1.
        const bool padding = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!alphabet && !padding) {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::string();
    }
    std::string bytes(3 * text.size() / 4, '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts the padding as zero bytes; drop them.
    std::size_t padding = 0;
    if (text.ends_with("==")) {
        padding = 2;
    } else if (text.ends_with('=')) {
        padding = 1;
    }
    // "QUI=" decodes to 3 bytes, less 1 for padding, leaving 2.
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

}  // namespace plimo
