// The build flavour of the application and what it fixes: the bundle identifier
// (also the session-bus name and the desktop file's name), the link scheme, the
// update feed and the cloud service a start chooses. The flavour is chosen when
// the program is built (CMake option PLIMO_FLAVOUR), never by arguments, the
// environment or the desktop file, so no start can make itself another flavour.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PlimoCore/Config/Config.hpp"

namespace plimo::app {

struct FlavourTraits {
    std::string bundleIdentifier;  // "com.plimoapp.Plimo", ".alpha", ".beta"
    std::string linkScheme;        // "plimo", "plimo-alpha", "plimo-beta"
    std::string appcastPath;       // under the service's web address
};

// The service used when none is chosen: the stand-in on this machine, until a
// real deployment of the service exists.
inline constexpr std::string_view kDefaultServiceName = "local";

// The flavour's update feed under the service's web address `wwwURL`.
std::string updateFeedURL(Config::Flavour flavour, std::string_view wwwURL);

// The flavour this program was built as.
Config::Flavour buildFlavour();
FlavourTraits flavourTraits(Config::Flavour flavour);
// The other flavours' bundle identifiers, which must not run beside this one.
std::vector<std::string> conflictingBundleIdentifiers(Config::Flavour flavour);

// The name of the service a start uses: in the alpha build the user default
// "DebugServiceName", in the others the setting "service", when it names a service;
// else kDefaultServiceName.
std::string chooseServiceName(Config::Flavour flavour, const std::optional<std::string>& debugServiceName,
                              const std::optional<std::string>& serviceSetting);

}  // namespace plimo::app
