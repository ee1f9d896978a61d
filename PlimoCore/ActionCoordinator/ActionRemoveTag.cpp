#include "PlimoCore/ActionCoordinator/ActionRemoveTag.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "PlimoCore/ActionCoordinator/EditableAsset.hpp"
#include "PlimoCore/ActionCoordinator/TagEdits.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/CollectionExtensions.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

ActionRemoveTag::ActionRemoveTag(const Item& item, std::string tag) : tag_(std::move(tag)), itemID_(item.objectID()) {
    const std::shared_ptr<Asset> asset = requireEditableAsset(item);
    if (!caseInsensitiveContains(asset->keywordArray(), tag_)) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
}

bool ActionRemoveTag::execute() {
    redo();
    Metrics::track("Edit tags", {{"action", "removed"}});
    return true;
}

void ActionRemoveTag::undo() {
    const std::shared_ptr<Asset> asset = editableAsset();
    std::vector<std::string> list = asset->keywordArray();
    if (caseInsensitiveContains(list, tag_)) {
        return;
    }
    if (removed_.empty()) {
        list.push_back(tag_);  // never removed here (the list changed before the first redo)
    }
    // In ascending order, so each goes back to the place it had, or the end of a list that has since shrunk.
    for (const auto& [position, tag] : removed_) {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(position, list.size())), tag);
    }
    asset->setKeywordArray(list);
    Session::pushCurrent();
}

void ActionRemoveTag::redo() {
    const std::shared_ptr<Asset> asset = editableAsset();
    const std::vector<std::string> current = asset->keywordArray();
    const std::vector<std::string> rest = caseInsensitiveRemoving(current, tag_);
    if (rest.size() < current.size()) {
        const std::string wanted = lowercased(tag_);
        removed_.clear();
        for (std::size_t position = 0; position < current.size(); ++position) {
            if (lowercased(std::string_view(current[position])) == wanted) {
                removed_.emplace_back(position, current[position]);
            }
        }
        asset->setKeywordArray(rest);
        Session::pushCurrent();
    }
}

std::shared_ptr<Asset> ActionRemoveTag::editableAsset() const {
    return plimo::editableAsset(itemID_, /*requireViewable=*/true);
}

}  // namespace plimo
