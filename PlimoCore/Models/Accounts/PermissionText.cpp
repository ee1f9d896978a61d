/*
 * Tests and compares permission words kept either as one comma-joined text or as a list. Text is
 * cut at every comma and whole pieces are matched untrimmed. A list is therefore joined and cut
 * again before it is compared with a text.
 */
#include "PlimoCore/Models/Accounts/PermissionText.hpp"

#include <set>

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

std::optional<std::vector<std::string>> permissionWordList(const JSON& list) {
    const JSON::Array* elements = list.arrayPayload();
    if (elements == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> words;
    words.reserve(elements->size());
    for (const nlohmann::json& word : *elements) {
        if (!word.is_string()) {
            // One element that is no text refuses the whole list: ["view", 3] gives none, not
            // "view" alone.
            return std::nullopt;
        }
        words.push_back(word.get<std::string>());
    }
    return words;
}

std::string joinedPermissionWords(const std::vector<std::string>& words) { return joined(words, ","); }

bool samePermissionWords(std::string_view permissions, const std::vector<std::string>& words) {
    // Compared as stored: the list as it would be written, cut again at every comma.
    const auto wordSet = [](std::string_view text) {
        std::set<std::string_view> set;
        for (const std::string_view piece : split(text, ',')) {
            if (!piece.empty()) {
                set.insert(piece);
            }
        }
        return set;
    };
    // Kept in a named local because the set built from it holds views into this text. A listed
    // word "edit,view" counts as two words here and equals the text "view,edit".
    const std::string joined = joinedPermissionWords(words);
    return wordSet(permissions) == wordSet(joined);
}

}  // namespace plimo
