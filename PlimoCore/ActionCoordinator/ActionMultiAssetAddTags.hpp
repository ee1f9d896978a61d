// Adds the tags typed in a text to the assets of several items at once: redo writes
// each recorded keyword list with the tags it lacks appended, undo writes the
// recorded list back. The usage event says "added".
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

class ActionMultiAssetAddTags : public MultiAssetTagAction {
public:
    // Adds the tags of `source` (comma-separated) to the assets of `items`; throws as
    // MultiAssetTagAction's constructor does.
    ActionMultiAssetAddTags(const std::vector<std::shared_ptr<Item>>& items, std::string_view source)
        : MultiAssetTagAction(items, source, "added") {}

    // "Add 1 tag", "Add 3 tags".
    std::string name() const override { return tagCountName("Add", tags().size()); }

private:
    std::optional<std::vector<std::string>> redone(const std::vector<std::string>& previous) const override;
    std::optional<std::vector<std::string>> undone(const std::vector<std::string>& previous) const override;
};

}  // namespace plimo
