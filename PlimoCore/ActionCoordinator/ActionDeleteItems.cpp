/*
 * Trashes and restores a set of items that it remembers only by id, together with the object ID of
 * their kit. Both directions go through editableItems(), which checks the session, the kit and the
 * edit right anew, then fetches the items in the status that the step starts from: active for
 * redo(), trashed for undo(). Each then changes what it got and asks for a push.
 */
#include "PlimoCore/ActionCoordinator/ActionDeleteItems.hpp"

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/Predicate.hpp"

#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

ActionDeleteItems::ActionDeleteItems(const ScopeKit& kit, const std::vector<std::shared_ptr<Item>>& items)
    : kitID_(kit.objectID()) {
    // The set folds duplicates: the same item passed twice counts once in name().
    for (const auto& item : items) {
        ids_.insert(item->id());
    }
}

std::string ActionDeleteItems::name() const { return "Delete " + std::to_string(ids_.size()) + " Items"; }

bool ActionDeleteItems::execute() {
    redo();
    return true;
}

void ActionDeleteItems::redo() {
    for (const auto& item : editableItems(TrashStatus::active)) {
        (void)item->moveToTrash();  // only active draft items were fetched, which always move
    }
    Session::pushCurrent();
}

void ActionDeleteItems::undo() {
    for (const auto& item : editableItems(TrashStatus::trashed)) {
        item->restore();
    }
    Session::pushCurrent();
}

std::vector<std::shared_ptr<Item>> ActionDeleteItems::editableItems(TrashStatus status) const {
    const std::shared_ptr<Session> session = Session::current();
    if (!session || !session->mainMOC()) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    const auto kit = std::dynamic_pointer_cast<ScopeKit>(session->mainMOC()->existingObject(kitID_));
    if (!kit) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    // Checked at every step, so a right withdrawn after the deletion also stops its undo.
    if (!kit->can(KitPermission::editContent)) {
        throw SyncErrorException(SyncError::Code::permissionDenied);
    }
    std::vector<Value> ids;
    for (const std::string& id : ids_) {
        ids.emplace_back(id);
    }
    // Only the kit's own items: its rights are the ones just checked.
    auto items = Item::query(isIn("id", std::move(ids)) && equal("kitID", kit->kitID()) && equal("versionNumber", 0) &&
                             equal("status", std::string(rawValue(status))));
    // A partial match is enough: if one of three items was trashed elsewhere, redo() takes the
    // other two, and only an empty result is an error.
    if (items.empty()) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    return items;
}

}  // namespace plimo
