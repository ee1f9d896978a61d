// A picture behind a screen's content that the user can take hold of to move a
// frameless window, as the window's own background would. GUI thread only.
#pragma once

#include <QMouseEvent>

#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/WindowDrag.hpp"

namespace plimo::app {

class BackgroundImageView : public VQImageView {
public:
    using VQImageView::VQImageView;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && startWindowDrag(this)) {
            event->accept();
            return;
        }
        VQImageView::mousePressEvent(event);
    }
};

}  // namespace plimo::app
