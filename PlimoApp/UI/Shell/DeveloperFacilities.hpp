// Whether the developer facilities are on: in a Debug build, or when the setting
// "developer-menu" is true. They show the developer menu and allow a debug account
// to be filled in from the settings. GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace plimo::app {

bool developerFacilitiesEnabled();

// The debug account of the settings "debug-account-email" and
// "debug-account-password": only with developer facilities and while a debugger
// is attached; none otherwise or when either is missing.
std::optional<std::pair<std::string, std::string>> debugAccount();

}  // namespace plimo::app
