/*
 * Appends typed tags to one item's keyword list and takes them off again. The constructor settles
 * which tags are new, once, against the list as it then stands. After that the action holds just
 * those tags and the item's ID, so undo() and redo() look the asset up anew and compare with its
 * current list. A step that would change nothing neither writes nor pushes.
 */
#include "PlimoCore/ActionCoordinator/ActionAddTags.hpp"

#include "PlimoCore/ActionCoordinator/EditableAsset.hpp"
#include "PlimoCore/ActionCoordinator/TagEdits.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/CollectionExtensions.hpp"

namespace plimo {

ActionAddTags::ActionAddTags(const Item& item, std::string_view source) : itemID_(item.objectID()) {
    const std::shared_ptr<Asset> asset = requireEditableAsset(item);
    // With "Red" on the asset and "red,green" as the source, only "green" is kept, so undo()
    // leaves the earlier "Red" alone.
    tags_ = caseInsensitiveRemove(parseTags(source), asset->keywordArray());
    if (tags_.empty()) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
}

std::string ActionAddTags::name() const { return tagCountName("Add", tags_.size()); }

bool ActionAddTags::execute() {
    redo();
    Metrics::track("Edit tags", {{"action", "added"}});
    return true;
}

void ActionAddTags::undo() {
    const std::shared_ptr<Asset> asset = editableAsset();
    const std::vector<std::string> current = asset->keywordArray();
    const std::vector<std::string> rest = caseInsensitiveRemove(current, tags_);
    if (rest.size() < current.size()) {
        asset->setKeywordArray(rest);
        Session::pushCurrent();
    }
}

void ActionAddTags::redo() {
    const std::shared_ptr<Asset> asset = editableAsset();
    std::vector<std::string> list = asset->keywordArray();
    // Compared again because the list may have gained some of these tags since the action was
    // made.
    const std::vector<std::string> added = caseInsensitiveRemove(tags_, list);
    if (!added.empty()) {
        list.insert(list.end(), added.begin(), added.end());
        asset->setKeywordArray(list);
        Session::pushCurrent();
    }
}

std::shared_ptr<Asset> ActionAddTags::editableAsset() const {
    return plimo::editableAsset(itemID_, /*requireViewable=*/true);
}

}  // namespace plimo
