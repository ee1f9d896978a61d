/*
 * Converts between raw bytes and "%XX" text, one byte at a time and without regard to the
 * character encoding. The encoding functions share appendPercentEncoded(), which looks each byte
 * up in a table made at compile time; formDecode() splits its text first and hands the parts to
 * percentDecode(). No state is kept between calls.
 */
#include "Platform/Net/PercentEncoding.hpp"

#include <array>

namespace plimo {
namespace {

// Unreserved bytes map to themselves, every other byte to 0.
constexpr std::array<char, 256> kUnreserved = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        table[static_cast<std::size_t>(c)] = unreserved ? static_cast<char>(c) : '\0';
    }
    return table;
}();

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

void appendPercentEncoded(std::string& out, std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Sized for the worst case and trimmed after: signing encodes every request's
    // parameters twice, and growing byte by byte showed in its profile.
    const std::size_t start = out.size();
    // `text` must not view `out`, as this may move the buffer.
    out.resize(start + 3 * text.size());
    char* next = out.data() + start;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 would otherwise be a negative index; here it
        // becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (const char same = kUnreserved[byte]; same != '\0') {
            *next++ = same;
        } else {
            *next++ = '%';
            *next++ = kDigits[byte >> 4];
            *next++ = kDigits[byte & 0x0f];
        }
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
}

std::string percentEncode(std::string_view text) {
    std::string result;
    appendPercentEncoded(result, text);
    return result;
}

std::string pathSegment(std::string_view id) {
    // Dots are unreserved, so percentEncode() would leave these two ids as they are.
    if (id == ".") {
        return "%2E";
    }
    if (id == "..") {
        return "%2E%2E";
    }
    return percentEncode(id);
}

std::string percentDecode(std::string_view text, bool plusAsSpace) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A "%" without two hex digits after it, as in "5%" or "%zz", is copied alone and reading
        // goes on at the next character.
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%2B" gives 2 * 16 + 11 = 43, a "+" that stays one even with `plusAsSpace`.
                result += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        result += plusAsSpace && c == '+' ? ' ' : c;
    }
    return result;
}

std::string formEncode(const QueryItems& items) {
    std::string result;
    for (const auto& [key, value] : items) {
        // Holds from the second item on, even after an empty key and value, which still leave "=".
        if (!result.empty()) {
            result += '&';
        }
        appendPercentEncoded(result, key);
        result += '=';
        appendPercentEncoded(result, value);
    }
    return result;
}

QueryItems formDecode(std::string_view text) {
    QueryItems items;
    while (!text.empty()) {
        const std::size_t end = text.find('&');
        // Splitting comes before decoding, so "%26" and "%3D" stay part of a key or value.
        const std::string_view item = text.substr(0, end);
        if (!item.empty()) {
            // Only the first "=" divides: "a=b=c" gives "a" and "b=c".
            const std::size_t equals = item.find('=');
            const std::string_view key = item.substr(0, equals);
            const std::string_view value =
                equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
            items.emplace_back(percentDecode(key, true), percentDecode(value, true));
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return items;
}

}  // namespace plimo
