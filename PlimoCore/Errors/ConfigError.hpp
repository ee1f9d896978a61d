// Errors of store set-up, store migration and the session's status: thrown as
// std::system_error(make_error_code(error)), and carried by the session status notification when the
// account or the application version is refused. Plain values without payload.
#pragma once

#include <string_view>
#include <system_error>

namespace plimo {

// Declaration order is the case number, which is also the platform error code.
enum class ConfigError {
    unknown,
    catalogNotFound,
    catalogInvalid,
    malformedUserData,
    migrationFailed,
    backwardMigration,
    missingCDModel,
    invalidCDStore,
    expiredAppVersion,
    accountDisabled,
    sessionExpired,
    previousVersion,
};

// The case name ("expiredAppVersion").
std::string_view caseName(ConfigError error);

// A ConfigError as a platform error: the error code is its case number.
const std::error_category& configErrorCategory();
inline std::error_code make_error_code(ConfigError error) { return {static_cast<int>(error), configErrorCategory()}; }

}  // namespace plimo

template <>
struct std::is_error_code_enum<plimo::ConfigError> : std::true_type {};
