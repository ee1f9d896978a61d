// One edit of the catalog that the user can undo and redo: renaming an asset,
// changing its notes, tags or text style, deleting items, moving a section.
//
// An action captures at creation what its edit needs (the new value and the value
// to restore); a constructor that finds the edit impossible or pointless throws, so
// an action that exists can normally execute. Actions keep object IDs or `id`
// texts rather than objects, and look their objects up again, with a fresh check of
// edit rights, at every execute, undo and redo.
//
// Lives on the main thread, where the ActionCoordinator runs it.
#pragma once

#include <string>

namespace plimo {

class Action {
public:
    virtual ~Action() = default;

    // Short human-readable name of the edit, shown in the Undo and Redo menu titles.
    virtual std::string name() const = 0;
    // Makes the edit the first time. True asks the coordinator to record the action
    // for undo. Throws when the edit was not made.
    virtual bool execute() = 0;
    // Reverts the edit. Throws when it cannot; the coordinator then forgets the action.
    virtual void undo() = 0;
    // Makes the edit again after an undo. Throws as undo() does.
    virtual void redo() = 0;
};

}  // namespace plimo
