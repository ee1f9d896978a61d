// What a blocker or overlay hands the drags that reach it to: a weak delegate
// that decides whether to take them. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include "PlimoApp/PUIKit/WeakDelegate.hpp"

class QDragEnterEvent;
class QDragMoveEvent;
class QDragLeaveEvent;
class QDropEvent;

namespace plimo::app {

class DragDestination {
public:
    virtual ~DragDestination() = default;
    // True when the drag may drop here (the event's drop action says how).
    virtual bool draggingEntered(QDragEnterEvent& event) = 0;
    virtual bool draggingUpdated(QDragMoveEvent& event) = 0;
    virtual void draggingExited() {}
    virtual void draggingEnded() {}
    virtual bool performDragOperation(QDropEvent& event) = 0;
};

// Forwards drag events to a weak delegate: a QObject that is a DragDestination.
// The enter is always accepted, so a drag never reaches the widgets below; without
// a live delegate the drag is then refused.
class DragForwarder {
public:
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    DragDestination* delegate() const { return delegate_.get(); }

    void enter(QDragEnterEvent& event);
    void move(QDragMoveEvent& event);
    void leave();
    void drop(QDropEvent& event);

private:
    WeakDelegate<DragDestination> delegate_;
};

}  // namespace plimo::app
