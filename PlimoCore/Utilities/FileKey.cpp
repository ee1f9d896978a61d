#include "PlimoCore/Utilities/FileKey.hpp"

#include <cstddef>

namespace plimo {
namespace {

constexpr std::size_t kMaxFileKeyLength = 128;

bool isAlphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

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

}  // namespace plimo
