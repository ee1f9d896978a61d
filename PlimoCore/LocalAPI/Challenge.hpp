// How a client tells this user's local API from another listener on the port:
// GET /challenge?nonce=<hex> answers {"hmac": "<hex>"}, the HMAC-SHA256 of the
// nonce's text under the token's text (both as the token file and the query hold
// them). Only the holder of the token file can check the answer, and the route
// needs no token, so a client sends its token only to a server that proved it
// knows it. Pure functions and a blocking probe; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plimo {

struct Challenge {
    // The path of the route.
    static constexpr std::string_view kPath = "/challenge";

    // The lower-case hex HMAC that answers `nonce` under `token`; none when the
    // nonce is not 16 to 128 hex digits.
    static std::optional<std::string> answer(std::string_view nonce, std::string_view token);

    // Whether a server on 127.0.0.1:`port` answers a fresh challenge as the holder
    // of `token` would. Connecting and the answer take at most a few seconds; a
    // refused connection, a wrong or missing answer and a time-out all mean no.
    static bool answeredOn(int port, const std::string& token);
};

}  // namespace plimo
