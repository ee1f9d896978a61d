// A KitFixture for edit actions: the shared coordinator emptied and without delegate,
// the usage events recorded, and the session's push requests counted.
#pragma once

#include <memory>
#include <string>

#include "PlimoCore/ActionCoordinator/Action.hpp"
#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Errors/SyncError.hpp"

#include "tests/support/KitFixture.hpp"
#include "tests/support/RecordingMetrics.hpp"

namespace plimo::test {

class ActionFixture : public KitFixture {
protected:
    ActionFixture() {
        coordinator.clear();
        coordinator.setDelegate(nullptr);
        session->setPushHandler([this](Session& /*pushed*/) { ++pushes; });
    }
    ~ActionFixture() override { coordinator.clear(); }

    // canUndo, canRedo and both titles in one line: "UR | Undo X | Redo Y".
    std::string state() const {
        return std::string(coordinator.canUndo() ? "U" : "-") + (coordinator.canRedo() ? "R" : "-") + " | " +
               coordinator.undoMenuTitle() + " | " + coordinator.redoMenuTitle();
    }

    // What running `action` through the coordinator throws: "none", an internal
    // error's case name, or a sync error's code name.
    std::string runError(const std::shared_ptr<Action>& action) {
        return errorOf([&] { coordinator.run(action); });
    }
    template <typename F>
    static std::string errorOf(F&& step) {
        try {
            step();
        } catch (const std::system_error& error) {
            if (error.code().category() != internalErrorCategory()) {
                throw;
            }
            return std::string(caseName(static_cast<InternalError>(error.code().value())));
        } catch (const SyncErrorException& error) {
            return std::string(syncErrorCodeName(error.error().code));
        }
        return "none";
    }

    ActionCoordinator& coordinator = ActionCoordinator::shared();
    RecordingMetrics metrics;
    int pushes = 0;
};

}  // namespace plimo::test
