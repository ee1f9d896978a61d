#include "Platform/Net/URLComponents.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <arpa/inet.h>

#include "Platform/Text/AsciiCase.hpp"

namespace plimo {
namespace {

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A letter, then letters, digits, "+", "-" and ".", all ASCII whatever the locale.
bool isSchemeName(std::string_view text) {
    if (text.empty() || !isAsciiLetter(static_cast<unsigned char>(text.front()))) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

// "http" or "https" in any letter case.
bool isWebScheme(std::string_view scheme) {
    return asciiLowercasedEquals(scheme, "http") || asciiLowercasedEquals(scheme, "https");
}

// A bracketed IPv6 address, or a name free of the characters that delimit or quote
// the parts of an address: such a host would be read differently by the next
// program that splits the address.
bool isHost(std::string_view host) {
    if (host.empty()) {
        return false;
    }
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') {
            return false;
        }
        const std::string address(host.substr(1, host.size() - 2));
        in6_addr parsed{};
        return inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
    }
    // A table rather than find_first_of, which scans the whole set for each byte of
    // the host: every link the application reads passes here.
    static constexpr std::array<bool, 256> delimiters = [] {
        std::array<bool, 256> table{};
        for (const unsigned char c : std::string_view("/:#?!@{}[]\\$'\"^`*<>=;,+&()%")) {
            table[c] = true;
        }
        return table;
    }();
    return std::none_of(host.begin(), host.end(), [](unsigned char c) { return delimiters[c]; });
}

}  // namespace

bool hasForbiddenURLCharacter(std::string_view text) {
    // No early exit: a loop over every byte compiles to vector code, and addresses
    // are short.
    unsigned found = 0;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        found |= static_cast<unsigned>(c <= 0x20) | static_cast<unsigned>(c == 0x7f);
    }
    return found != 0;
}

std::optional<URLComponents::View> URLComponents::parseView(std::string_view text, Mode mode) {
    const bool lenient = mode == Mode::anyScheme;
    if (hasForbiddenURLCharacter(text)) {
        return std::nullopt;
    }
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos || !isSchemeName(text.substr(0, schemeEnd))) {
        return std::nullopt;
    }
    const std::string_view scheme = text.substr(0, schemeEnd);
    if (!lenient && !isWebScheme(scheme)) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(schemeEnd + 3);
    std::string_view fragment;
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        if (!lenient) {
            return std::nullopt;
        }
        fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    // Where the path or query begins; find_first_of would scan the set for every byte.
    const auto authorityEnd = static_cast<std::size_t>(
        std::find_if(rest.begin(), rest.end(), [](char c) { return c == '/' || c == '?'; }) - rest.begin());
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view userInfo;
    rest = rest.substr(authorityEnd);
    if (const std::size_t at = authority.find('@'); at != std::string_view::npos) {
        if (!lenient) {
            return std::nullopt;
        }
        userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
    }
    if (authority.empty()) {
        return std::nullopt;
    }

    std::string_view hostPart = authority;
    std::string_view portPart;
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        hostPart = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return std::nullopt;
            }
            portPart = after.substr(1);
            if (portPart.empty()) {
                return std::nullopt;
            }
        }
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        hostPart = authority.substr(0, colon);
        portPart = authority.substr(colon + 1);
        if (portPart.empty()) {
            return std::nullopt;
        }
    }
    if (!isHost(hostPart)) {
        return std::nullopt;
    }
    int port = 0;
    if (!portPart.empty()) {
        int number = 0;
        const auto [end, error] = std::from_chars(portPart.data(), portPart.data() + portPart.size(), number);
        if (error != std::errc() || end != portPart.data() + portPart.size() || number < 1 || number > 65535) {
            return std::nullopt;
        }
        port = number;
    }

    const std::size_t queryStart = rest.find('?');
    const std::string_view query =
        queryStart == std::string_view::npos ? std::string_view() : rest.substr(queryStart + 1);
    // Made at the end, field by field: a value made first and filled in is cleared
    // as a whole, which costs more than the rest of the reading.
    return View{scheme, userInfo, hostPart, port, rest.substr(0, queryStart), query, fragment};
}

std::optional<URLComponents> URLComponents::parse(std::string_view text, Mode mode) {
    const std::optional<View> view = parseView(text, mode);
    if (!view) {
        return std::nullopt;
    }
    URLComponents components;
    components.scheme = asciiLowercased(view->scheme);
    if (view->userInfo.data() != nullptr) {
        components.userInfo = std::string(view->userInfo);
    }
    components.host = asciiLowercased(view->host);
    if (view->port != 0) {
        components.port = view->port;
    }
    components.path = std::string(view->path);
    components.query = std::string(view->query);
    if (view->fragment.data() != nullptr) {
        components.fragment = std::string(view->fragment);
    }
    return components;
}

std::string URLComponents::hostWithPort() const { return port ? host + ":" + std::to_string(*port) : host; }

std::string URLComponents::origin() const { return scheme + "://" + hostWithPort(); }

int URLComponents::effectivePort() const {
    if (port) {
        return *port;
    }
    if (scheme == "https") {
        return 443;
    }
    return scheme == "http" ? 80 : 0;
}

bool URLComponents::isLoopback() const { return isLoopbackHost(host); }

bool URLComponents::isSecureOrLoopback() const { return scheme == "https" || isLoopback(); }

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost") {
        return true;
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string text(host);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        return IN6_IS_ADDR_LOOPBACK(&v6);
    }
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    return false;
}

}  // namespace plimo
