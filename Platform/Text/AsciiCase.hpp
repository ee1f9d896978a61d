// Case mapping of the ASCII letters only, for protocol and file-system text
// (URL schemes and hosts, file extensions) whose case rules are ASCII whatever
// the locale. Pure functions: any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plimo {

// Whether every byte of `text` is ASCII (below 0x80).
constexpr bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// `c` lower-cased when it is one of A-Z, else itself.
constexpr char asciiLowercased(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` with A-Z lower-cased and every other byte kept.
inline std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = asciiLowercased(c);
    }
    return result;
}

// Whether asciiLowercased(text) == lower, without building the lower-cased text.
constexpr bool asciiLowercasedEquals(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (asciiLowercased(text[i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace plimo
