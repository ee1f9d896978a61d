/*
 * Turns ConfigError values into names and platform error codes through one shared table, whose
 * rows stand in the enumeration's declaration order.
 */
#include "PlimoCore/Errors/ConfigError.hpp"

#include "PlimoCore/Errors/CaseNumberCategory.hpp"

namespace plimo {
namespace {

const CaseNumberCategory<12>& category() {
    // Error codes compare their categories by address, so this single instance has to serve both
    // functions below.
    static const CaseNumberCategory<12> instance(
        "plimo.ConfigError", {"unknown", "catalogNotFound", "catalogInvalid", "malformedUserData", "migrationFailed",
                              "backwardMigration", "missingCDModel", "invalidCDStore", "expiredAppVersion",
                              "accountDisabled", "sessionExpired", "previousVersion"});
    return instance;
}

}  // namespace

std::string_view caseName(ConfigError error) { return category().caseName(static_cast<int>(error)); }

const std::error_category& configErrorCategory() { return category(); }

}  // namespace plimo
