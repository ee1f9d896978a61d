/*
 * Accepts and drops wheel events in two places, a filter on the viewport, which sees its events
 * first, and the area's own handler, so neither route scrolls the content.
 */
#include "PlimoApp/PUIKit/VQClipView_NoScroll.hpp"

#include <QEvent>
#include <QWheelEvent>

namespace plimo::app {

VQClipView_NoScroll::VQClipView_NoScroll(QWidget* parent) : QScrollArea(parent) {
    viewport()->installEventFilter(this);
}

bool VQClipView_NoScroll::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        event->accept();  // swallowed: neither scrolled nor passed on
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void VQClipView_NoScroll::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace plimo::app
