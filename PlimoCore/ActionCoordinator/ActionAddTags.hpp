// Adds the tags typed in a text to the asset of one item, as the tag inspector does;
// undo takes them off again. Each change marks the asset changed and asks the
// session to push.
//
// Lives on the main thread; works in the current context.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Store/ObjectID.hpp"

#include "PlimoCore/ActionCoordinator/Action.hpp"

namespace plimo {

class Asset;
class Item;

class ActionAddTags : public Action {
public:
    // Adds the tags of `source` (comma-separated) that the asset of `item` lacks,
    // ignoring case. Throws std::system_error(InternalError::unknown) when the item is not
    // editable, has no asset, or when no such tag is left.
    ActionAddTags(const Item& item, std::string_view source);

    // "Add 1 tag", "Add 3 tags".
    std::string name() const override;
    // Adds the tags, then sends the usage event "Edit tags" with "action" "added";
    // true. Throws what redo() throws.
    bool execute() override;
    // Takes the tags off the asset's list. Throws as editableAsset() does.
    void undo() override;
    // Appends those of the tags the list lacks. Throws as editableAsset() does.
    void redo() override;

    const ObjectID& itemID() const { return itemID_; }

private:
    std::shared_ptr<Asset> editableAsset() const;

    std::vector<std::string> tags_;
    ObjectID itemID_;
};

}  // namespace plimo
