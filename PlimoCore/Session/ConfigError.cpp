/*
 * Turns configuration error codes into text, through a std::error_category and through a plain
 * name lookup, both reading one table by the code's numeric value.
 */
#include "PlimoCore/Session/ConfigError.hpp"

#include <array>
#include <string>

namespace plimo {
namespace {

// A name's position is its code: 0 gives "unknown", 5 gives "backwardMigration". Inserting a name
// shifts the text of the codes after it.
constexpr std::array<std::string_view, 12> kNames = {
    "unknown",        "catalogNotFound",   "catalogInvalid",    "malformedUserData",
    "migrationFailed", "backwardMigration", "missingCDModel",    "invalidCDStore",
    "expiredAppVersion", "accountDisabled", "sessionExpired",    "previousVersion",
};

class ConfigErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "plimo.ConfigError"; }
    std::string message(int value) const override {
        if (value < 0 || static_cast<std::size_t>(value) >= kNames.size()) {
            return "unknown configuration error " + std::to_string(value);
        }
        return std::string(kNames[static_cast<std::size_t>(value)]);
    }
};

}  // namespace

std::string_view caseName(ConfigError error) {
    // A negative value wraps to a huge index here, so the one upper bound check covers it too.
    const auto index = static_cast<std::size_t>(error);
    return index < kNames.size() ? kNames[index] : "unknown";
}

const std::error_category& configErrorCategory() {
    // Error categories compare by address, so callers must share this one object.
    static const ConfigErrorCategory category;
    return category;
}

}  // namespace plimo
