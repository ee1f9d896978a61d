// What the application may say about the coordinator's undo and redo: veto one
// before it runs, and hear about it afterwards. Every member has a default (allow,
// and do nothing), so a delegate overrides only what it needs.
//
// The coordinator holds its delegate weakly and calls it on the main thread.
#pragma once

namespace plimo {

class Action;
class ActionCoordinator;

class ActionCoordinatorDelegate {
public:
    virtual ~ActionCoordinatorDelegate() = default;

    // Whether `action` may be undone / redone now. True by default.
    virtual bool actionCoordinatorShouldUndo(ActionCoordinator& coordinator, Action& action);
    virtual bool actionCoordinatorShouldRedo(ActionCoordinator& coordinator, Action& action);
    // Called after `action` was undone / redone without error, while the coordinator
    // still describes the state before it. Do nothing by default.
    virtual void actionCoordinatorDidUndo(ActionCoordinator& coordinator, Action& action);
    virtual void actionCoordinatorDidRedo(ActionCoordinator& coordinator, Action& action);
};

}  // namespace plimo
