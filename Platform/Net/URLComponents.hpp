// The parts of an absolute http or https address, as the client builds requests
// from them: scheme and host in lower case, an explicit port when one is given,
// the path and query exactly as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plimo {

struct URLComponents {
    std::string scheme;  // "http" or "https"
    std::string host;    // lower case; an IPv6 address keeps its brackets
    std::optional<int> port;
    std::string path;   // "" or beginning with "/"
    std::string query;  // without the "?"

    // The parts of `text`, or none when it is not an absolute http(s) address with
    // a host (user info, a fragment, spaces and control characters are refused).
    static std::optional<URLComponents> parse(std::string_view text);

    // The host, then ":" and the port when one was given.
    std::string hostWithPort() const;
    // scheme "://" host[:port] — the base that routes are appended to.
    std::string origin() const;
    // The port in use: the explicit one, else 80 for http and 443 for https.
    int effectivePort() const;
    // True when the host is a loopback address (127.0.0.0/8, ::1 or "localhost").
    bool isLoopback() const;
};

// True for 127.0.0.0/8, "::1" (with or without brackets) and "localhost".
bool isLoopbackHost(std::string_view host);

}  // namespace plimo
