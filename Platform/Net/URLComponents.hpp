// The parts of an absolute address. Read strictly (the default), it is an http or
// https address as the client builds requests from it; read leniently, it is any
// "scheme://authority" address with user info and a fragment allowed, as web links
// and the application's own links are. Either way the scheme and host come out in
// lower case, an explicit port when one is given, and the path, query and fragment
// exactly as written. Values; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plimo {

struct URLComponents {
    enum class Mode {
        // An http or https address with a host: user info and a fragment are refused.
        web,
        // Any scheme (a letter, then letters, digits, "+", "-", "."), "://", an
        // authority with a host (user info allowed) and path, query and fragment.
        anyScheme,
    };

    std::string scheme;                   // lower case
    std::optional<std::string> userInfo;  // before the "@", as written (lenient reads only)
    std::string host;                     // lower case; an IPv6 address keeps its brackets
    std::optional<int> port;
    std::string path;                     // "" or beginning with "/"
    std::string query;                    // without the "?"
    std::optional<std::string> fragment;  // without the "#" (lenient reads only)

    // The same parts as views into the text they were read from, every one as
    // written (the scheme and host keep their letter case). Valid as long as that
    // text is; for readers that look at an address once and keep little of it. Plain
    // fields, cheap to make and pass: a part the address lacks is a view with no
    // data (data() == nullptr; a given but empty part has data), and port 0 is none.
    struct View {
        std::string_view scheme;
        std::string_view userInfo;
        std::string_view host;
        int port = 0;
        std::string_view path;
        std::string_view query;
        std::string_view fragment;
    };

    // The parts of `text`, or none when it is no absolute address in `mode`. Both
    // modes refuse spaces and control characters anywhere, a missing or empty host,
    // a host holding a character that delimits or quotes URL parts (such as "/",
    // "%", "{", "'", "&"), a bracketed host that is no IPv6 address, and a port
    // outside 1...65535 or left empty. Bytes from 0x80 (UTF-8) are taken as they are.
    static std::optional<URLComponents> parse(std::string_view text, Mode mode = Mode::web);
    // The same reading, giving views into `text` instead of copies.
    static std::optional<View> parseView(std::string_view text, Mode mode = Mode::web);

    // The host, then ":" and the port when one was given.
    std::string hostWithPort() const;
    // scheme "://" host[:port] — the base that routes are appended to.
    std::string origin() const;
    // The port in use: the explicit one, else 80 for http and 443 for https (0 for
    // another scheme without a port).
    int effectivePort() const;
    // True when the host is a loopback address (127.0.0.0/8, ::1 or "localhost").
    bool isLoopback() const;
    // True for https, or for any scheme to a loopback host: the addresses that
    // passwords, tokens and keys may travel to (plain HTTP only to this machine).
    bool isSecureOrLoopback() const;
};

// True for 127.0.0.0/8, "::1" (with or without brackets) and "localhost".
bool isLoopbackHost(std::string_view host);

// True when `text` holds a space or a control character, which no address read
// here may hold anywhere.
bool hasForbiddenURLCharacter(std::string_view text);

}  // namespace plimo
