// The file through which the plug-in learns where the local HTTP API listens and
// the token each request must carry: {"port": <integer>, "token": "<hex>"} in
// "com.plimoapp.Plimo/local-api.json" under $XDG_RUNTIME_DIR, or, without one, under
// the folder "run" of the content directory.
//
// Only this user may read it: the folder "com.plimoapp.Plimo" is a real directory
// owned by the user with mode 0700, and the file has mode 0600 from its creation
// on. Static functions; any thread (the server calls them from start() and stop()).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plimo {

struct TokenFile {
    // Where the file lies (the folders are not made here). Requires an installed
    // Config when $XDG_RUNTIME_DIR is unset.
    static std::filesystem::path location();

    // Replaces the file, in one step, with `port` and `token`, making its folder
    // first. Throws std::system_error when the folder is not a directory of this
    // user (a link, a file, another owner) or the file cannot be written; nothing
    // is left half-written.
    static void write(int port, const std::string& token);

    // What the file holds; none when it is missing, unreadable or not of this form.
    struct Contents {
        int port = 0;
        std::string token;
    };
    static std::optional<Contents> read();

    // Removes the file while it holds `token`; a file of another run (a later
    // start, another instance) stays. Never throws.
    static void removeIfHolding(const std::string& token) noexcept;
};

}  // namespace plimo
