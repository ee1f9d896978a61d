/*
 * Makes a frameless, translucent top-level window whose layout has no margins, so the content
 * reaches its edges; adding the content also makes the window its parent.
 */
#include "PlimoApp/NoTitleWindow.hpp"

#include <QVBoxLayout>

namespace plimo::app {

NoTitleWindow::NoTitleWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void NoTitleWindow::setContent(QWidget* content) {
    layout()->addWidget(content);
    content->show();
}

}  // namespace plimo::app
