/*
 * Keeps one linear history of executed actions, with cursor_ on the latest applied one. run()
 * executes an action before recording it, so a failure leaves the history as it was. undo() and
 * redo() ask the delegate first, then call the action, drop it from the stack if it throws, and
 * otherwise notify the delegate before moving cursor_. A change of session empties the history.
 */
#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"

#include <cassert>
#include <exception>
#include <string_view>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/ActionCoordinator/Action.hpp"
#include "PlimoCore/ActionCoordinator/ActionCoordinatorDelegate.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

constexpr std::string_view kDelegateDenied = "Action coordinator delgate denied running action: ";

// The text of the exception being handled, for the log line of a dropped action.
std::string currentErrorDescription() {
    // The bare rethrow sorts the active exception by type, so this may only be called from inside
    // a catch block; elsewhere it would terminate the program.
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

void logDroppedAction(std::string_view step, const Action& action) {
    // The action leaves the history; say so, since the user sees only a menu title vanish.
    log::warning("Dropped action \"" + action.name() + "\" after its " + std::string(step) +
                 " failed: " + currentErrorDescription());
}

}  // namespace

ActionCoordinator& ActionCoordinator::shared() {
    static ActionCoordinator coordinator;
    return coordinator;
}

// clear() asserts the main thread, so the observer goes through runMain instead of calling it
// directly.
ActionCoordinator::ActionCoordinator() {
    // Recorded actions hold object IDs of the open session's store; under another
    // session they would name nothing or, worse, something else.
    sessionObservation_ =
        Session::observeCurrent([this](const std::shared_ptr<Session>& /*session*/) { runMain([this] { clear(); }); });
}

void ActionCoordinator::run(const std::shared_ptr<Action>& action) {
    assert(isMainThread());
    if (!action->execute()) {
        return;
    }
    // With three actions recorded and cursor_ at 0, the two undone ones go and the new action
    // lands at index 1.
    dropRedoTail();
    stack_.push_back(action);
    cursor_ = lastIndex();
}

void ActionCoordinator::dropRedoTail() {
    if (cursor_ < lastIndex()) {
        // With everything undone cursor_ is -1, so the erase starts at index 0 and empties the
        // stack.
        stack_.erase(stack_.begin() + (cursor_ + 1), stack_.end());
    }
}

void ActionCoordinator::clear() {
    assert(isMainThread());
    stack_.clear();
    cursor_ = -1;
}

void ActionCoordinator::undo() {
    assert(isMainThread());
    if (cursor_ < 0) {
        log::warning("Attempt to undo but unable");
        return;
    }
    // This shared copy keeps the action alive even if its entry leaves the stack during the calls
    // below.
    const std::shared_ptr<Action> action = stack_[static_cast<std::size_t>(cursor_)];
    if (const auto delegate = delegate_.lock(); delegate && !delegate->actionCoordinatorShouldUndo(*this, *action)) {
        log::debug(kDelegateDenied);
        return;
    }
    bool undone = true;
    try {
        action->undo();
    } catch (...) {
        logDroppedAction("undo", *action);
        // The decrement at the end serves this case too: with cursor_ at 2, the old index 3 slides
        // to 2 and cursor_ becomes 1, so the next redo still finds it.
        removeAt(cursor_);
        undone = false;
    }
    if (const auto delegate = delegate_.lock(); undone && delegate) {
        delegate->actionCoordinatorDidUndo(*this, *action);
    }
    // Only now, so that during didUndo the coordinator still describes the state before.
    cursor_ -= 1;
}

void ActionCoordinator::redo() {
    assert(isMainThread());
    if (cursor_ >= lastIndex()) {
        log::warning("Attempt to redo but unable");
        return;
    }
    const std::int64_t next = cursor_ + 1;
    const std::shared_ptr<Action> action = stack_[static_cast<std::size_t>(next)];
    if (const auto delegate = delegate_.lock(); delegate && !delegate->actionCoordinatorShouldRedo(*this, *action)) {
        log::debug(kDelegateDenied);
        return;
    }
    try {
        action->redo();
    } catch (...) {
        logDroppedAction("redo", *action);
        // cursor_ stays put: if it is 0, the action at 1 goes and the one from 2 takes its place
        // as next to redo.
        removeAt(next);
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->actionCoordinatorDidRedo(*this, *action);
    }
    cursor_ = next;
}

std::string ActionCoordinator::undoMenuTitle() const {
    if (cursor_ < 0) {
        return "Undo";
    }
    return "Undo " + stack_[static_cast<std::size_t>(cursor_)]->name();
}

std::string ActionCoordinator::redoMenuTitle() const {
    if (cursor_ >= lastIndex()) {
        return "Redo";
    }
    return "Redo " + stack_[static_cast<std::size_t>(cursor_ + 1)]->name();
}

void ActionCoordinator::removeAt(std::int64_t index) { stack_.erase(stack_.begin() + index); }

}  // namespace plimo
