// Moves a section, with its active items, into the shared draft of another kit
// version: a new section of the same name is made at the end of the destination,
// the items move into it in their order, and the old section is marked deleted.
// Items of the old section that are not active stay with it.
//
// The move cannot be undone: execute() asks the coordinator not to record it, and
// undo() and redo() do nothing. It holds its section and destination directly,
// since it is run once and then forgotten.
//
// Lives on the main thread; works in the context of the section and destination.
#pragma once

#include <memory>
#include <string>

#include "PlimoCore/ActionCoordinator/Action.hpp"

namespace plimo {

class KitVersion;
class Section;

class ActionMoveSection : public Action {
public:
    // Requires: `section` and `destination` live in the same context.
    ActionMoveSection(std::shared_ptr<Section> section, std::shared_ptr<KitVersion> destination);

    std::string name() const override { return "Move Section"; }
    // Sends the usage event "Moved Section", makes the move and asks the session to
    // push; false, so nothing is recorded. Throws
    // SyncErrorException(permissionDenied), changing nothing, unless the user may edit
    // the content of both the section's version and the destination (a shared draft).
    bool execute() override;
    void undo() override {}
    void redo() override {}

    // The section made in the destination; none until executed.
    const std::shared_ptr<Section>& newSection() const { return newSection_; }

private:
    std::shared_ptr<Section> section_;
    std::shared_ptr<KitVersion> destination_;
    std::shared_ptr<Section> newSection_;
};

}  // namespace plimo
