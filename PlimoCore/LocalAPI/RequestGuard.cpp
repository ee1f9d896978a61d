#include "PlimoCore/LocalAPI/RequestGuard.hpp"

#include "Platform/Crypto/ConstantTime.hpp"

#include "PlimoCore/LocalAPI/Challenge.hpp"

#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

// Whether `value` is one of the loopback names followed by ":" and `port`, after
// `scheme`; the name in any case, the rest exact.
bool namesThisServer(std::string_view value, std::string_view scheme, int port) {
    if (!value.starts_with(scheme)) {
        return false;
    }
    value.remove_prefix(scheme.size());
    const std::string suffix = ":" + std::to_string(port);
    if (!value.ends_with(suffix)) {
        return false;
    }
    value.remove_suffix(suffix.size());
    return equalsIgnoringCase(value, "127.0.0.1") || equalsIgnoringCase(value, "localhost");
}

}  // namespace

std::optional<std::string> refusalReason(const RequestFacts& request, int port, std::string_view token) {
    if (request.method == "OPTIONS") {
        return "Cross-origin requests are not answered.";
    }
    // One Host exactly: with two, the server and a proxy in front of it could each
    // read another one.
    if (request.host.size() != 1 || !namesThisServer(request.host.front(), "", port)) {
        return "This server answers requests to 127.0.0.1 or localhost only.";
    }
    for (const std::string& origin : request.origin) {
        if (!namesThisServer(origin, "http://", port)) {
            return "Requests from web pages are not answered.";
        }
    }
    for (const std::string& site : request.fetchSite) {
        if (site != "none" && site != "same-origin") {
            return "Requests from web pages are not answered.";
        }
    }
    if (request.method == "GET" && request.path == Challenge::kPath) {
        return std::nullopt;
    }
    if (request.token.size() != 1 || !constantTimeEquals(request.token.front(), token)) {
        return "The request does not carry this server's token.";
    }
    return std::nullopt;
}

}  // namespace plimo
