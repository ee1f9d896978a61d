#include "Platform/Files/UserFolders.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace plimo {

NoHomeFolder::NoHomeFolder()
    : std::runtime_error(
          "HOME is unset or not an absolute path: there is no private folder for settings, log and catalog") {}

std::filesystem::path userHomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        // Settings, log and catalog would otherwise land somewhere other users can
        // reach (or depend on the working folder); the user has to fix the session.
        throw NoHomeFolder();
    }
    return home;
}

std::filesystem::path userBaseDirectory(const char* variable, std::string_view underHome) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    return userHomeDirectory() / underHome;
}

namespace {

// The folder named by the line `XDG_DESKTOP_DIR="..."` of the user-dirs file, when
// there is one in the only two forms that file allows: "$HOME/..." and absolute.
std::optional<std::filesystem::path> configuredDesktop() {
    std::ifstream file(userBaseDirectory("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=\"";
    std::optional<std::filesystem::path> found;
    for (std::string line; std::getline(file, line);) {
        if (!line.starts_with(kKey) || line.size() < kKey.size() + 1 || line.back() != '"') {
            continue;
        }
        const std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
        if (value == "$HOME" || value.starts_with("$HOME/")) {
            found = userHomeDirectory() / std::string_view(value).substr(std::min<std::size_t>(value.size(), 6));
        } else if (value.starts_with('/')) {
            found = value;
        }
    }
    return found;
}

bool isDirectory(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::filesystem::path userDesktopDirectory() {
    if (const auto configured = configuredDesktop(); configured && isDirectory(*configured)) {
        return *configured;
    }
    const std::filesystem::path home = userHomeDirectory();
    return isDirectory(home / "Desktop") ? home / "Desktop" : home;
}

}  // namespace plimo
