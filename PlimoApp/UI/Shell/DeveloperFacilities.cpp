/*
 * Decides from the build type and the settings whether developer features are on, and reads a
 * debug account only when they are and a debugger is attached.
 */
#include "PlimoApp/UI/Shell/DeveloperFacilities.hpp"

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Diagnostics/Debugger.hpp"
#include "PlimoCore/Config/Config.hpp"

namespace plimo::app {

bool developerFacilitiesEnabled() {
#ifndef NDEBUG
    return true;
#else
    const std::optional<nlohmann::json> value = Config::settings()->object("developer-menu");
    // The type test must come first because get<bool>() throws on other JSON types; a stored 1 or
    // "true" therefore counts as off.
    return value && value->is_boolean() && value->get<bool>();
#endif
}

std::optional<std::pair<std::string, std::string>> debugAccount() {
    if (!developerFacilitiesEnabled() || !isDebuggerConnected()) {
        return std::nullopt;
    }
    const std::shared_ptr<UserDefaults> settings = Config::settings();
    std::optional<std::string> email = settings->string("debug-account-email");
    std::optional<std::string> password = settings->string("debug-account-password");
    if (!email || !password) {
        return std::nullopt;
    }
    return std::pair(std::move(*email), std::move(*password));
}

}  // namespace plimo::app
