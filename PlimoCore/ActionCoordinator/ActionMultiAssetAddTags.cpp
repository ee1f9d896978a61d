/*
 * Works out both keyword lists from the recorded one alone, without reading the asset; nullopt
 * means there is nothing to write.
 */
#include "PlimoCore/ActionCoordinator/ActionMultiAssetAddTags.hpp"

#include "PlimoCore/Utilities/CollectionExtensions.hpp"

namespace plimo {

std::optional<std::vector<std::string>> ActionMultiAssetAddTags::redone(
    const std::vector<std::string>& previous) const {
    // For tags "a" and "b" and a recorded "A", only "b" is missing, so the result is "A", "b".
    const std::vector<std::string> added = caseInsensitiveRemove(tags(), previous);
    if (added.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> list = previous;
    list.insert(list.end(), added.begin(), added.end());
    return list;
}

std::optional<std::vector<std::string>> ActionMultiAssetAddTags::undone(
    const std::vector<std::string>& previous) const {
    // Only a list that the redo changed is written back.
    if (caseInsensitiveRemove(tags(), previous).empty()) {
        return std::nullopt;
    }
    return previous;
}

}  // namespace plimo
