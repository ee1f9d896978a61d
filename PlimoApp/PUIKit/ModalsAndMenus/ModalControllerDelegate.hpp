// What a modal's owner hears of it: the presentation starting and the dismissal
// starting and ending. GUI thread only.
#pragma once

namespace plimo::app {

class ModalController;

class ModalControllerDelegate {
public:
    virtual ~ModalControllerDelegate() = default;
    // The content is stored; nothing is installed yet.
    virtual void modalControllerWillPresent(ModalController& modal) = 0;
    // Before the slide-out starts.
    virtual void modalControllerWillDismiss(ModalController& modal) = 0;
    // After the slide-out, once the modal has left its host.
    virtual void modalControllerDidDismiss(ModalController& modal) = 0;
};

}  // namespace plimo::app
