// The checks every request to the local HTTP API passes before any route runs,
// unknown routes included. The server serves one user's plug-in on this machine,
// so it refuses:
// - a Host other than "127.0.0.1:<port>" or "localhost:<port>" (the name in any
//   case): a web page whose own host name was re-pointed at this machine sends its
//   own name;
// - an Origin other than "http://127.0.0.1:<port>" or "http://localhost:<port>",
//   or a Sec-Fetch-Site other than "none" or "same-origin": browsers send these,
//   the plug-in sends neither;
// - a request without this run's token in "x-plimo-local-token" (another account
//   of the machine can reach the port, but not the token file), except GET
//   "/challenge", by which a client checks the server before it sends the token;
// - OPTIONS, so no browser preflight ever succeeds.
// A plain function; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

// What a check looks at: the method, and each header's values in arrival order.
struct RequestFacts {
    std::string method;
    std::string path;
    std::vector<std::string> host;
    std::vector<std::string> origin;
    std::vector<std::string> fetchSite;
    std::vector<std::string> token;
};

// The header that carries the token.
inline constexpr std::string_view kLocalTokenHeader = "x-plimo-local-token";

// Why the request must be refused, or none when it may go on. The token is
// compared in constant time.
std::optional<std::string> refusalReason(const RequestFacts& request, int port, std::string_view token);

}  // namespace plimo
