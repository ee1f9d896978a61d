/*
 * Hands a window move to the window system, which needs a frameless window whose native handle
 * already exists.
 */
#include "PlimoApp/PUIKit/WindowDrag.hpp"

#include <QWidget>
#include <QWindow>

namespace plimo::app {

bool startWindowDrag(QWidget* view) {
    QWidget* window = view->window();
    if (!window->windowFlags().testFlag(Qt::FramelessWindowHint) || window->windowHandle() == nullptr) {
        return false;
    }
    return window->windowHandle()->startSystemMove();
}

}  // namespace plimo::app
