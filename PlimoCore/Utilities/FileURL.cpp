#include "PlimoCore/Utilities/FileURL.hpp"

#include <cctype>

#include "Platform/Net/PercentEncoding.hpp"

namespace plimo {
namespace {

bool isUnreserved(unsigned char c) { return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~'; }

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string fileURLString(const std::filesystem::path& path) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char byte : path.string()) {
        // Unsigned, so that the shift below stays within 0 to 15 for bytes above 0x7F: 0xC3 gives
        // the digits 12 and 3, written "%C3".
        const auto c = static_cast<unsigned char>(byte);
        if (isUnreserved(c) || c == '/') {
            url += byte;
        } else {
            url += '%';
            url += kDigits[c >> 4];
            url += kDigits[c & 15];
        }
    }
    return url;
}

std::optional<std::filesystem::path> filePathFromURL(std::string_view text) {
    constexpr std::string_view kScheme = "file://";
    if (!text.starts_with(kScheme)) {
        return std::nullopt;
    }
    const std::size_t pathStart = text.find('/', kScheme.size());
    if (pathStart == std::string_view::npos ||
        (pathStart != kScheme.size() && text.substr(kScheme.size(), pathStart - kScheme.size()) != "localhost")) {
        return std::nullopt;
    }
    const std::string path = percentDecode(text.substr(pathStart, text.find_first_of("?#") - pathStart));
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return std::filesystem::path(path);
}

bool isURLText(std::string_view text) {
    static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=";
    if (text.empty()) {
        return false;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto c = static_cast<unsigned char>(text[index]);
        if (c == '%') {
            // Both digits must exist: in "a%4" the "%" is at 1, and 1 + 2 reaches the size 3, so
            // the text is refused.
            if (index + 2 >= text.size() || !isHexDigit(text[index + 1]) || !isHexDigit(text[index + 2])) {
                return false;
            }
            // The loop's own increment then steps past the second digit.
            index += 2;
        } else if (c >= 0x80 ||
                   (std::isalnum(c) == 0 && kAllowed.find(static_cast<char>(c)) == std::string_view::npos)) {
            return false;
        }
    }
    return true;
}

}  // namespace plimo
