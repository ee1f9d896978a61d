/*
 * Turns Qt's enter, leave and move events into calls of onInteraction, each gated by
 * trackingEnabled_ and by a callback being set, since calling an empty std::function throws.
 */
#include "PlimoApp/PUIKit/VQInteractionView.hpp"

#include <QEnterEvent>
#include <QMouseEvent>

namespace plimo::app {

VQInteractionView::VQInteractionView(QWidget* parent) : VQView(parent) {}

void VQInteractionView::setReportsMoves(bool reports) {
    reportsMoves_ = reports;
    // Both setters combine the two flags, so they can be called in either order.
    setMouseTracking(reports && trackingEnabled_);
}

void VQInteractionView::setTrackingEnabled(bool enabled) {
    trackingEnabled_ = enabled;
    setMouseTracking(reportsMoves_ && enabled);
}

void VQInteractionView::enterEvent(QEnterEvent* event) {
    event->accept();  // consumed, not passed on
    if (trackingEnabled_ && onInteraction) {
        onInteraction(Interaction::entered, event->position());
    }
}

void VQInteractionView::leaveEvent(QEvent* event) {
    event->accept();
    if (trackingEnabled_ && onInteraction) {
        onInteraction(Interaction::exited, QPointF());
    }
}

void VQInteractionView::mouseMoveEvent(QMouseEvent* event) {
    VQView::mouseMoveEvent(event);
    // Without mouse tracking Qt still sends moves while a button is down, hence the flags are
    // tested here too.
    if (trackingEnabled_ && reportsMoves_ && onInteraction) {
        onInteraction(Interaction::moved, event->position());
    }
}

}  // namespace plimo::app
