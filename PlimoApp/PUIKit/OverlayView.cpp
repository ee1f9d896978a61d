/*
 * Stops mouse and wheel events at this view by accepting them, since Qt offers ignored ones to the
 * parent, and passes drag events to drags_.
 */
#include "PlimoApp/PUIKit/OverlayView.hpp"

#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace plimo::app {

// Without accepting drops the view would get no drag events to forward.
OverlayView::OverlayView(QWidget* parent) : VQView(parent) { setAcceptDrops(true); }

void OverlayView::mousePressEvent(QMouseEvent* event) {
    if (onClick) {
        onClick(*event);
    }
    // Accepted after the handler, so an ignore() inside onClick does not let the press through.
    event->accept();
}

void OverlayView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void OverlayView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void OverlayView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void OverlayView::wheelEvent(QWheelEvent* event) { event->accept(); }
void OverlayView::dragEnterEvent(QDragEnterEvent* event) { drags_.enter(*event); }
void OverlayView::dragMoveEvent(QDragMoveEvent* event) { drags_.move(*event); }
void OverlayView::dragLeaveEvent(QDragLeaveEvent*) { drags_.leave(); }
void OverlayView::dropEvent(QDropEvent* event) { drags_.drop(*event); }

}  // namespace plimo::app
