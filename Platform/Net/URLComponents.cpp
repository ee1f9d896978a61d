#include "Platform/Net/URLComponents.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <arpa/inet.h>

namespace plimo {
namespace {

std::string lowerCased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool hasForbiddenCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

}  // namespace

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
    if (hasForbiddenCharacter(text) || text.find('#') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    URLComponents components;
    components.scheme = lowerCased(text.substr(0, schemeEnd));
    if (components.scheme != "http" && components.scheme != "https") {
        return std::nullopt;
    }
    std::string_view rest = text.substr(schemeEnd + 3);
    const std::size_t authorityEnd = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (authority.empty() || authority.find('@') != std::string_view::npos) {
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
        }
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        hostPart = authority.substr(0, colon);
        portPart = authority.substr(colon + 1);
        if (portPart.empty()) {
            return std::nullopt;
        }
    }
    if (hostPart.empty() || hostPart == "[]") {
        return std::nullopt;
    }
    components.host = lowerCased(hostPart);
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
    return scheme == "https" ? 443 : 80;
}

bool URLComponents::isLoopback() const { return isLoopbackHost(host); }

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
