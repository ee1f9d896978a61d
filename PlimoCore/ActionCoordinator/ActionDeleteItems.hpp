// Moves a set of items of a kit's shared draft to the trash; undo brings them back
// out of it. The items are found again by their ids at every step, so an item that
// something else restored or trashed meanwhile simply takes no part in the next
// step. Each step that changes the store asks the session to push.
//
// Lives on the main thread; works in the session's main context.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Store/ObjectID.hpp"

#include "PlimoCore/ActionCoordinator/Action.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"

namespace plimo {

class Item;
class ScopeKit;

class ActionDeleteItems : public Action {
public:
    // Deletes `items` of `kit`. Does not throw: rights and items are checked when it runs.
    ActionDeleteItems(const ScopeKit& kit, const std::vector<std::shared_ptr<Item>>& items);

    // "Delete <n> Items", plural also for one item.
    std::string name() const override;
    // Trashes the items; true. Throws what redo() throws.
    bool execute() override;
    // Restores the items of the set that are in the trash, in turn; the first that
    // fails ends the step with its error (those restored before stay restored).
    // Throws also what editableItems() throws.
    void undo() override;
    // Trashes the items of the set that are active. Throws what editableItems() throws.
    void redo() override;

    const ObjectID& kitID() const { return kitID_; }
    const std::set<std::string>& ids() const { return ids_; }

private:
    // The items of `ids_` in the draft of the kit whose status is `status`, in the current
    // context. Throws std::system_error(InternalError::unknown) without a session, when kitID_
    // names no kit or when no such item is found; the store's error when the kit
    // cannot be read (also for a kit of another store); and
    // SyncErrorException(permissionDenied) when the kit does not grant "edit_content".
    std::vector<std::shared_ptr<Item>> editableItems(TrashStatus status) const;

    ObjectID kitID_;
    std::set<std::string> ids_;
};

}  // namespace plimo
