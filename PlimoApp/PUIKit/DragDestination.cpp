/*
 * Passes a widget's drag events to the weak delegate and turns its answers into accepted or
 * ignored events, asking for the delegate afresh at each step because it may have gone since the
 * last.
 */
#include "PlimoApp/PUIKit/DragDestination.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>

namespace plimo::app {

void DragForwarder::enter(QDragEnterEvent& event) {
    // Accepting the enter keeps the drag here; the drop action tells whether a
    // drop would be taken.
    const bool takes = delegate() != nullptr && delegate()->draggingEntered(event);
    if (!takes) {
        event.setDropAction(Qt::IgnoreAction);
    }
    event.accept();
}

void DragForwarder::move(QDragMoveEvent& event) {
    if (delegate() != nullptr && delegate()->draggingUpdated(event)) {
        event.accept();
    } else {
        event.ignore();
    }
}

void DragForwarder::leave() {
    if (delegate() != nullptr) {
        delegate()->draggingExited();
    }
}

void DragForwarder::drop(QDropEvent& event) {
    DragDestination* destination = delegate();
    if (destination != nullptr && destination->performDragOperation(event)) {
        event.accept();
    } else {
        event.ignore();
    }
    // Asked again, since performDragOperation() may have destroyed the delegate; draggingEnded()
    // follows a refused drop too.
    if (delegate() != nullptr) {
        delegate()->draggingEnded();
    }
}

}  // namespace plimo::app
