/*
 * Replaces the button's own press handling with one that weighs pointer travel: a held left button
 * that has moved far enough starts a window drag, and a release near the press sends clicked().
 */
#include "PlimoApp/PUIKit/DragButton.hpp"

#include <QLineF>
#include <QMouseEvent>

#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/WindowDrag.hpp"

namespace plimo::app {

DragButton::DragButton(QWidget* parent) : QPushButton(parent), upAt_(UIClock::current().now()) {}

void DragButton::mousePressEvent(QMouseEvent* event) {
    // The base class is not told: there is no pressed look and no click of its own.
    start_ = event->globalPosition();
    if (UIClock::current().now() - upAt_ < kDoubleClickInterval) {
        // A press 0.1 s after a release, let go at (300, 400), measures 500 pixels from the
        // origin, so no click is sent.
        start_ = QPointF(0, 0);
    }
    moving_ = false;
    event->accept();
}

void DragButton::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && !moving_ &&
        QLineF(event->globalPosition(), start_).length() >= kClickDistance) {
        moving_ = startWindowDrag(this);
    }
    event->accept();
}

void DragButton::mouseReleaseEvent(QMouseEvent* event) {
    const double distance = QLineF(event->globalPosition(), start_).length();
    event->accept();
    if (distance < kClickDistance) {
        emit clicked(false);
    }
    upAt_ = UIClock::current().now();
    moving_ = false;
}

}  // namespace plimo::app
