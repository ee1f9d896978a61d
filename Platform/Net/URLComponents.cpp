#include "Platform/Net/URLComponents.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <arpa/inet.h>

#include "Platform/Text/AsciiCase.hpp"

namespace plimo {
namespace {

bool hasForbiddenCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

// A letter, then letters, digits, "+", "-" and ".".
bool isSchemeName(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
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

std::optional<URLComponents> URLComponents::parse(std::string_view text, Mode mode) {
    const bool lenient = mode == Mode::anyScheme;
    if (hasForbiddenCharacter(text)) {
        return std::nullopt;
    }
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos || !isSchemeName(text.substr(0, schemeEnd))) {
        return std::nullopt;
    }
    URLComponents components;
    components.scheme = asciiLowercased(text.substr(0, schemeEnd));
    if (!lenient && components.scheme != "http" && components.scheme != "https") {
        return std::nullopt;
    }
    std::string_view rest = text.substr(schemeEnd + 3);
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        if (!lenient) {
            return std::nullopt;
        }
        components.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    const std::size_t authorityEnd = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (const std::size_t at = authority.find('@'); at != std::string_view::npos) {
        if (!lenient) {
            return std::nullopt;
        }
        components.userInfo = std::string(authority.substr(0, at));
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
    components.host = asciiLowercased(hostPart);
    if (!portPart.empty()) {
        int port = 0;
        const auto [end, error] = std::from_chars(portPart.data(), portPart.data() + portPart.size(), port);
        if (error != std::errc() || end != portPart.data() + portPart.size() || port < 1 || port > 65535) {
            return std::nullopt;
        }
        components.port = port;
    }

    const std::size_t queryStart = rest.find('?');
    components.path = std::string(rest.substr(0, queryStart));
    if (queryStart != std::string_view::npos) {
        components.query = std::string(rest.substr(queryStart + 1));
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
