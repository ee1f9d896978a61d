// Errors of store set-up, store migration and the session's status: thrown as
// ConfigErrorException, and carried by the session status notification when the
// account or the application version is refused. Plain values without payload.
#pragma once

#include <exception>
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
inline std::error_code make_error_code(ConfigError error) {
    return {static_cast<int>(error), configErrorCategory()};
}

// The exception that carries a ConfigError where set-up throws.
class ConfigErrorException : public std::exception {
public:
    explicit ConfigErrorException(ConfigError error) : error_(error) {}
    ConfigError error() const { return error_; }
    const char* what() const noexcept override { return "configuration error"; }

private:
    ConfigError error_;
};

}  // namespace plimo

template <>
struct std::is_error_code_enum<plimo::ConfigError> : std::true_type {};
