/*
 * Holds the panel's end of the link to its modal, a QPointer that turns null when the modal is
 * deleted, so late button presses do nothing.
 */
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"

#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"

namespace plimo::app {

ModalContentController::ModalContentController(QWidget* parent) : Controller(parent) {}

ModalContentController::~ModalContentController() = default;

ModalController* ModalContentController::parentModalController() const { return modal_.data(); }

void ModalContentController::buttonSelected() {
    if (modal_) {
        modal_->dismiss();
    }
}

}  // namespace plimo::app
