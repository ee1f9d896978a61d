// Renames the asset behind one item, as the inspector does; undo gives back the
// name it had when the action was made. Each step marks the asset changed and asks
// the session to push.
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

class ActionRenameAsset : public Action {
public:
    // Renames the asset of `item` to `name`, stored as given (not trimmed; an empty
    // name is accepted). Throws std::system_error(InternalError::unknown) when the item has no
    // asset or `name` is the asset's name already. Edit rights are checked when the
    // action executes.
    ActionRenameAsset(const Item& item, std::string name);

    std::string name() const override { return "Rename Asset"; }
    // Renames; true. Throws what redo() throws.
    bool execute() override;
    // Each throws as editableAsset() does, before writing anything.
    void undo() override;
    void redo() override;

    const ObjectID& itemID() const { return itemID_; }

private:
    void apply(const std::string& name);
    std::shared_ptr<Asset> editableAsset() const;

    ObjectID itemID_;
    std::string target_;
    std::string source_;
};

}  // namespace plimo
