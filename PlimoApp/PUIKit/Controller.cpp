/*
 * Turns Qt's show and hide events into the life-cycle hooks, with the will hooks inside the event
 * and the did hooks on a later turn of the event loop.
 */
#include "PlimoApp/PUIKit/Controller.hpp"

#include <QHideEvent>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

namespace plimo::app {

Controller::Controller(QWidget* parent) : QWidget(parent) {}

void Controller::loadViewIfNeeded() {
    if (!loaded_) {
        // Set before the call, so a viewDidLoad() that asks for loading again does not recurse.
        loaded_ = true;
        viewDidLoad();
    }
}

void Controller::addChildController(Controller* child) { child->setParent(this); }

void Controller::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        return;  // the window system re-showing a window is no new appearance
    }
    loadViewIfNeeded();
    viewWillAppear();
    QTimer::singleShot(0, this, [this] {
        // Hidden again in the meantime: no viewDidAppear().
        if (isVisible()) {
            viewDidAppear();
        }
    });
}

void Controller::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) {
        return;
    }
    viewWillDisappear();
    QTimer::singleShot(0, this, [this] {
        if (!isVisible()) {
            viewDidDisappear();
        }
    });
}

}  // namespace plimo::app
