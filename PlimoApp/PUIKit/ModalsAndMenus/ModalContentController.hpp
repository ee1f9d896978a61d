// The base of every panel shown by a ModalController. The modal calls the hooks
// at fixed moments of one presentation: modalWillPresent() once the panel is
// installed and laid out, modalDidPresent() when the slide-in has settled,
// modalDidDismiss() at the very end of dismissal; modalBackgroundClicked() for a
// press on the veil beside the card. Each is empty here.
//
// The delegate is held weakly: it must be a QObject. GUI thread only.
#pragma once

#include <QPointer>

#include "PlimoApp/PUIKit/Controller.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalControllerDelegate.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

class QMouseEvent;

namespace plimo::app {

class ModalController;

class ModalContentController : public Controller {
    Q_OBJECT

public:
    explicit ModalContentController(QWidget* parent = nullptr);
    ~ModalContentController() override;

    ModalControllerDelegate* delegate() const { return delegate_.get(); }
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }

    // The modal showing this panel, or null.
    ModalController* parentModalController() const;

    virtual void modalWillPresent() {}
    virtual void modalDidPresent() {}
    virtual void modalDidDismiss() {}
    virtual void modalBackgroundClicked(QMouseEvent& /*event*/) {}

    // For close and cancel buttons: dismisses the modal showing this panel; does
    // nothing outside one.
    void buttonSelected();

private:
    friend class ModalController;
    WeakDelegate<ModalControllerDelegate> delegate_;
    QPointer<ModalController> modal_;
};

}  // namespace plimo::app
