// A full-size blocker behind menus and modal panels: it swallows every click and
// scroll so nothing below reacts, keeps the arrow cursor, reports a press to an
// optional handler, and hands drags to a weak delegate (refusing them without
// one). GUI thread only.
#pragma once

#include <QWidget>
#include <functional>

#include "PlimoApp/PUIKit/DragDestination.hpp"

namespace plimo::app {

class BlockView : public QWidget {
    Q_OBJECT

public:
    explicit BlockView(QWidget* parent = nullptr);

    std::function<void(QMouseEvent&)> onClick;
    template <typename Delegate>
    void setDragDelegate(Delegate* delegate) {
        drags_.setDelegate(delegate);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    DragForwarder drags_;
};

}  // namespace plimo::app
