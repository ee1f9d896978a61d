/*
 * Gives the widget an opaque white background: auto-fill paints the palette's Window colour, set
 * here.
 */
#include "PlimoApp/PUIKit/RootController.hpp"

namespace plimo::app {

RootController::RootController(QWidget* parent) : Controller(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

}  // namespace plimo::app
