#include "Platform/Net/PercentEncoding.hpp"

namespace plimo {
namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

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

std::string percentEncode(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const unsigned char c : text) {
        if (isUnreserved(c)) {
            result += static_cast<char>(c);
        } else {
            result += '%';
            result += kDigits[c >> 4];
            result += kDigits[c & 0x0f];
        }
    }
    return result;
}

std::string pathSegment(std::string_view id) {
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
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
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
        if (!result.empty()) {
            result += '&';
        }
        result += percentEncode(key);
        result += '=';
        result += percentEncode(value);
    }
    return result;
}

QueryItems formDecode(std::string_view text) {
    QueryItems items;
    while (!text.empty()) {
        const std::size_t end = text.find('&');
        const std::string_view item = text.substr(0, end);
        if (!item.empty()) {
            const std::size_t equals = item.find('=');
            const std::string_view key = item.substr(0, equals);
            const std::string_view value = equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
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
