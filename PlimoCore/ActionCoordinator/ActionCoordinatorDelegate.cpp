/*
 * Supplies what applies when a subclass overrides nothing: true from both checks, which would stop
 * the step on false, and empty bodies for the two notices that follow a success.
 */
#include "PlimoCore/ActionCoordinator/ActionCoordinatorDelegate.hpp"

namespace plimo {

bool ActionCoordinatorDelegate::actionCoordinatorShouldUndo(ActionCoordinator& /*coordinator*/, Action& /*action*/) {
    return true;
}

bool ActionCoordinatorDelegate::actionCoordinatorShouldRedo(ActionCoordinator& /*coordinator*/, Action& /*action*/) {
    return true;
}

void ActionCoordinatorDelegate::actionCoordinatorDidUndo(ActionCoordinator& /*coordinator*/, Action& /*action*/) {}

void ActionCoordinatorDelegate::actionCoordinatorDidRedo(ActionCoordinator& /*coordinator*/, Action& /*action*/) {}

}  // namespace plimo
