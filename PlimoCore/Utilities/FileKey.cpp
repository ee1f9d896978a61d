/*
 * Handles file names from outside in two ways: isSafeFileKey() refuses a key that breaks its
 * rules, while safeFileComponent() repairs a name and gives none only when nothing is left.
 */
#include "PlimoCore/Utilities/FileKey.hpp"

#include <cstddef>

namespace plimo {
namespace {

constexpr std::size_t kMaxFileKeyLength = 128;

bool isAlphanumeric(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

bool isSafeFileKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxFileKeyLength || !isAlphanumeric(key.front())) {
        return false;
    }
    for (const char c : key) {
        if (!isAlphanumeric(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

std::optional<std::string> safeFileComponent(std::string_view name, std::size_t maxBytes) {
    std::string component;
    component.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool separatorOrControl = c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
        component += separatorOrControl ? '_' : c;
    }
    // Runs after the replacement, so "../a" becomes ".._a" and then "_a"; a name of only dots and
    // blanks is emptied here and refused below.
    const std::size_t start = component.find_first_not_of(". ");
    component.erase(0, start == std::string::npos ? component.size() : start);
    if (component.size() > maxBytes) {
        // component[end] is the first byte to be cut off. "aé" has three bytes: with maxBytes 2
        // that byte continues the "é", so end drops to 1 and "a" remains.
        std::size_t end = maxBytes;
        while (end > 0 && (static_cast<unsigned char>(component[end]) & 0xC0) == 0x80) {
            --end;  // the cut falls inside a UTF-8 character: cut before it
        }
        component.resize(end);
    }
    if (component.empty() || component == "." || component == "..") {
        return std::nullopt;
    }
    return component;
}

}  // namespace plimo
