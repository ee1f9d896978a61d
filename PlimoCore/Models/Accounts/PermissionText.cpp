#include "PlimoCore/Models/Accounts/PermissionText.hpp"

#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

bool permissionTextGrants(std::string_view permissions, std::string_view word) {
    if (word.empty()) {
        return false;  // the empty piece of an empty text, or of ",,", is no permission
    }
    for (const std::string_view piece : split(permissions, ',')) {
        if (piece == word) {
            return true;
        }
    }
    return false;
}

}  // namespace plimo
