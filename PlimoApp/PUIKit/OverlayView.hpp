// The root of full-window overlays (the replace-drop overlay, the notification
// banner): a VQView that swallows mouse input, reports a press to an optional
// handler and hands drags to a weak delegate (refusing them without one). Unlike
// BlockView it leaves the cursor alone. GUI thread only.
#pragma once

#include <functional>

#include "PlimoApp/PUIKit/DragDestination.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

class OverlayView : public VQView {
    Q_OBJECT

public:
    explicit OverlayView(QWidget* parent = nullptr);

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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    DragForwarder drags_;
};

}  // namespace plimo::app
