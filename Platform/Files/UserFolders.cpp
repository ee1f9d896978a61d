#include "Platform/Files/UserFolders.hpp"

#include <cstdlib>

#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {

std::filesystem::path userHomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        // Settings, log and catalog would otherwise land somewhere other users can
        // reach (or depend on the working folder); the user has to fix the session.
        fatal("HOME is unset or not an absolute path: there is no private folder for settings, log and catalog");
    }
    return home;
}

std::filesystem::path userBaseDirectory(const char* variable, std::string_view underHome) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    return userHomeDirectory() / underHome;
}

}  // namespace plimo
