/*
 * Derives the redo and undo lists from the recorded list alone, with nullopt where the tags do not
 * occur in it.
 */
#include "PlimoCore/ActionCoordinator/ActionMultiAssetRemoveTag.hpp"

#include "PlimoCore/Utilities/CollectionExtensions.hpp"

namespace plimo {

std::optional<std::vector<std::string>> ActionMultiAssetRemoveTag::redone(
    const std::vector<std::string>& previous) const {
    std::vector<std::string> rest = caseInsensitiveRemove(previous, tags());
    // Removal only drops entries, so equal sizes mean no match: "Red", "blue" without "red"
    // shrinks from two to one.
    if (rest.size() == previous.size()) {
        return std::nullopt;
    }
    return rest;
}

std::optional<std::vector<std::string>> ActionMultiAssetRemoveTag::undone(
    const std::vector<std::string>& previous) const {
    // Only a list that the redo changed is written back.
    if (caseInsensitiveRemove(previous, tags()).size() == previous.size()) {
        return std::nullopt;
    }
    return previous;
}

}  // namespace plimo
