// The stored form of a permission list, as spaces, kits and memberships keep it:
// the permission words joined by single commas, no spaces ("view,change_own_status").
//
// A word is granted only when one piece of the text, cut at every comma, is exactly
// the word: nothing is trimmed and case matters, so "view, edit" does not grant
// "edit", "EDIT" grants nothing, and "edit" never matches "edit_content".
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PlimoCore/JSON/JSON.hpp"

namespace plimo {

// Whether `permissions` grants `word` by the rule above. The empty text grants nothing.
bool permissionTextGrants(std::string_view permissions, std::string_view word);

// The words of a permission list as the service sends it: `list` when it is an
// array holding only texts (an empty array included); none for anything else, a
// missing value included.
std::optional<std::vector<std::string>> permissionWordList(const JSON& list);

// The stored form of a list of permission words: joined by "," in list order.
std::string joinedPermissionWords(const std::vector<std::string>& words);

// Whether the stored text `permissions` and the list `words` grant the same words:
// order, repeats and empty pieces do not count.
bool samePermissionWords(std::string_view permissions, const std::vector<std::string>& words);

// The stored form of a list of permission values: their raw values (found through
// `rawValue(permission)`) joined by "," in list order, repeats kept; "" for none.
template <typename Permission>
std::string joinedRawValues(const std::vector<Permission>& permissions) {
    std::string text;
    for (std::size_t i = 0; i < permissions.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += rawValue(permissions[i]);
    }
    return text;
}

}  // namespace plimo
