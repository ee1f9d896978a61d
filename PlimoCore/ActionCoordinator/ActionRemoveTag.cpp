/*
 * Takes one tag off an item's asset and puts it back. The constructor refuses a tag that the asset
 * lacks; from then on the action holds the tag and the item's ID, and every step fetches the asset
 * again. undo() and redo() test the current list first, so repeating either one writes and pushes
 * nothing.
 */
#include "PlimoCore/ActionCoordinator/ActionRemoveTag.hpp"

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

namespace plimo {

ActionRemoveTag::ActionRemoveTag(const Item& item, std::string tag) : tag_(std::move(tag)), itemID_(item.objectID()) {
    const std::shared_ptr<Asset> asset = requireEditableAsset(item);
    // Reads the member tag_, because the parameter has already been moved from.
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
    // The test ignores case, so a "Red" added meanwhile keeps "red" from being appended as a
    // second entry.
    if (!caseInsensitiveContains(list, tag_)) {
        list.push_back(tag_);
        asset->setKeywordArray(list);
        Session::pushCurrent();
    }
}

void ActionRemoveTag::redo() {
    const std::shared_ptr<Asset> asset = editableAsset();
    const std::vector<std::string> current = asset->keywordArray();
    const std::vector<std::string> rest = caseInsensitiveRemoving(current, tag_);
    // Removal can only shorten the list, so an unchanged size means the tag is already gone.
    if (rest.size() < current.size()) {
        asset->setKeywordArray(rest);
        Session::pushCurrent();
    }
}

std::shared_ptr<Asset> ActionRemoveTag::editableAsset() const {
    return plimo::editableAsset(itemID_, /*requireViewable=*/true);
}

}  // namespace plimo
