// The process-wide undo and redo stack of catalog edits.
//
// The application hands every undoable edit to run(), which executes it and, when
// the action asks for it, records it. The Undo and Redo menu items call undo() and
// redo(), are enabled by canUndo()/canRedo() and take their titles from
// undoMenuTitle()/redoMenuTitle(). An optional delegate may veto each undo and redo
// and hears about each one that succeeded.
//
// Invariant: -1 <= cursor_ <= stack_.size() - 1. The actions at 0..cursor_ are
// applied (the most recent at cursor_); those after it have been undone (the next
// to redo at cursor_ + 1). The stack has no size limit.
//
// The recorded actions name objects of the session that was open when they ran, so
// the stack is emptied whenever the open session changes or closes.
//
// Lives on the main thread: the coordinator, its delegate and its actions are used
// there only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Threading/ObserverList.hpp"

namespace plimo {

class Action;
class ActionCoordinatorDelegate;

class ActionCoordinator {
public:
    // The one coordinator, made on first use with an empty stack and no delegate.
    static ActionCoordinator& shared();

    ActionCoordinator(const ActionCoordinator&) = delete;
    ActionCoordinator& operator=(const ActionCoordinator&) = delete;

    // Held weakly: a delegate that is gone counts as none.
    std::shared_ptr<ActionCoordinatorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ActionCoordinatorDelegate>& delegate) { delegate_ = delegate; }

    // Executes `action`. When execute() throws, the error reaches the caller and
    // nothing is recorded. When it returns false, nothing is recorded and the redo
    // side stays. Otherwise the redo side is dropped and `action` becomes the most
    // recent applied action.
    void run(const std::shared_ptr<Action>& action);
    // Forgets the actions that were undone (the redo side).
    void dropRedoTail();
    // Forgets every action. Called when the open session changes or closes.
    void clear();

    bool canUndo() const { return cursor_ >= 0; }
    bool canRedo() const { return cursor_ < lastIndex(); }

    // Undoes the most recent applied action, unless the delegate refuses. An action
    // whose undo() throws is removed from the stack (the edits it made before failing
    // stay). Never throws; with nothing to undo, logs a warning.
    void undo();
    // Redoes the next undone action, unless the delegate refuses. An action whose
    // redo() throws is removed, so the next redo addresses the one after it. Never
    // throws; with nothing to redo, logs a warning.
    void redo();

    // "Undo" with nothing to undo, else "Undo " and the name of the action to undo.
    std::string undoMenuTitle() const;
    // "Redo" with nothing to redo, else "Redo " and the name of the action to redo.
    std::string redoMenuTitle() const;

private:
    ActionCoordinator();

    std::int64_t lastIndex() const { return static_cast<std::int64_t>(stack_.size()) - 1; }
    void removeAt(std::int64_t index);

    std::vector<std::shared_ptr<Action>> stack_;  // oldest first
    std::int64_t cursor_ = -1;
    std::weak_ptr<ActionCoordinatorDelegate> delegate_;
    ObservationToken sessionObservation_;
};

}  // namespace plimo
