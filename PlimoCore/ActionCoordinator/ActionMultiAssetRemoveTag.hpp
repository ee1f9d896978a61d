// Removes the tags typed in a text from the assets of several items at once: redo
// writes each recorded keyword list without the tags (ignoring case), undo writes
// the recorded list back. The usage event says "removed".
//
// Lives on the main thread; works in the current context.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PlimoCore/ActionCoordinator/MultiAssetTagAction.hpp"
#include "PlimoCore/ActionCoordinator/TagEdits.hpp"

namespace plimo {

class ActionMultiAssetRemoveTag : public MultiAssetTagAction {
public:
    // Removes the tags of `source` (comma-separated) from the assets of `items`;
    // throws as MultiAssetTagAction's constructor does.
    ActionMultiAssetRemoveTag(const std::vector<std::shared_ptr<Item>>& items, std::string_view source)
        : MultiAssetTagAction(items, source, "removed") {}

    // "Remove 1 tag", "Remove 3 tags".
    std::string name() const override { return tagCountName("Remove", tags().size()); }

private:
    std::optional<std::vector<std::string>> redone(const std::vector<std::string>& previous) const override;
    std::optional<std::vector<std::string>> undone(const std::vector<std::string>& previous) const override;
};

}  // namespace plimo
