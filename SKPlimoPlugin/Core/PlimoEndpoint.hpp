// Where this user's Plimo listens: the port and token of its token file
// ($XDG_RUNTIME_DIR/com.plimoapp.Plimo/local-api.json, {"port", "token"}), read
// only when it cannot have been planted by anyone else: a regular file of this
// user without group or other rights, in a 0700 folder of this user, at most
// 4 KiB, a port 1 to 65535 and a hex token. Any thread; each answer depends only
// on the file as it is read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace skp {

// The header that carries the endpoint's token with every request.
inline constexpr const char* kLocalTokenHeader = "x-plimo-local-token";

struct PlimoEndpoint {
    int port = 0;
    std::string token;
    bool operator==(const PlimoEndpoint&) const = default;

    // The token file under `runtimeFolder`; none without one.
    static std::optional<std::filesystem::path> tokenFile(const char* runtimeFolder);
    // The endpoint the file at `file` names, or why it cannot be trusted.
    static std::variant<PlimoEndpoint, std::string> read(const std::filesystem::path& file);
    // The lower-case hex HMAC-SHA256 of `nonce` under `token`, which a server that
    // holds the file answers to GET /challenge?nonce=<nonce>.
    static std::string challengeAnswer(const std::string& nonce, const std::string& token);
};

}  // namespace skp
