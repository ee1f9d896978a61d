/*
 * Ends mouse, wheel and context menu events at this widget by accepting them, and passes drag
 * events on to the forwarder. Of the mouse events, a press alone reaches the optional handler.
 */
#include "PlimoApp/PUIKit/BlockView.hpp"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace plimo::app {

BlockView::BlockView(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events come only while a button is held, and the cursor would not be
    // reset on a plain hover.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    // Drags must stop here, whoever registers the kinds the delegate takes.
    setAcceptDrops(true);
    resize(1000, 1000);
}

void BlockView::mousePressEvent(QMouseEvent* event) {
    if (onClick) {
        onClick(*event);
    }
    // Accepted after the handler, whatever it did to the event: Qt passes an ignored mouse event
    // on to the parent widget.
    event->accept();
}

void BlockView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void BlockView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void BlockView::mouseMoveEvent(QMouseEvent* event) {
    setCursor(Qt::ArrowCursor);
    event->accept();
}
void BlockView::wheelEvent(QWheelEvent* event) { event->accept(); }
void BlockView::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }
void BlockView::dragEnterEvent(QDragEnterEvent* event) { drags_.enter(*event); }
void BlockView::dragMoveEvent(QDragMoveEvent* event) { drags_.move(*event); }
void BlockView::dragLeaveEvent(QDragLeaveEvent*) { drags_.leave(); }
void BlockView::dropEvent(QDropEvent* event) { drags_.drop(*event); }

}  // namespace plimo::app
