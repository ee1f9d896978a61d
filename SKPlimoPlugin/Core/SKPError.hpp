// The plug-in's one error type: the application's code (0 for errors made inside
// the plug-in), a short title and an explanatory message. Intentionally copyable.
#pragma once

#include <cstdint>
#include <string>

namespace skp {

struct SKPError {
    std::uint64_t code = 0;
    std::string title;
    std::string message;

    static SKPError errorWithTitle(std::string title, std::string message) {
        return {0, std::move(title), std::move(message)};
    }
    std::string description() const { return "Error - " + title + " : " + message; }
};

// What a request that reached no usable answer completes with.
inline SKPError latestVersionError() {
    return SKPError::errorWithTitle("Error", "Make sure you have the latest version of Plimo.");
}

}  // namespace skp
