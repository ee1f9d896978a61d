// Removes one tag from the asset of one item, as the tag inspector does; undo puts
// it back at the end of the list. Each change marks the asset changed and asks the
// session to push.
//
// Lives on the main thread; works in the current context.
#pragma once

#include <memory>
#include <string>

#include "Platform/Store/ObjectID.hpp"

#include "PlimoCore/ActionCoordinator/Action.hpp"

namespace plimo {

class Asset;
class Item;

class ActionRemoveTag : public Action {
public:
    // Removes `tag` (kept exactly as given) and every tag equal to it ignoring case.
    // Throws std::system_error(InternalError::unknown) when the item is not editable, has no
    // asset, or its asset does not carry the tag.
    ActionRemoveTag(const Item& item, std::string tag);

    // "Remove tag '<tag>'".
    std::string name() const override { return "Remove tag '" + tag_ + "'"; }
    // Removes the tag, then sends the usage event "Edit tags" with "action"
    // "removed"; true. Throws what redo() throws.
    bool execute() override;
    // Appends the tag unless the list carries it. Throws as editableAsset() does.
    void undo() override;
    // Removes the tag wherever it appears. Throws as editableAsset() does.
    void redo() override;

    const ObjectID& itemID() const { return itemID_; }

private:
    std::shared_ptr<Asset> editableAsset() const;

    std::string tag_;
    ObjectID itemID_;
};

}  // namespace plimo
