/*
 * Lets a hook veto closing and reports each change of the full-screen state once.
 */
#include "PlimoApp/UI/Shell/VQWindow.hpp"

#include <QCloseEvent>

namespace plimo::app {

VQWindow::VQWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Plimo"));
    resize(kInitialSize);
    setMinimumSize(kMinimumSize);
}

void VQWindow::closeEvent(QCloseEvent* event) {
    if (shouldClose && !shouldClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void VQWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const bool fullScreen = isFullScreen();
        // Minimising and maximising raise the same event, so the remembered state filters out
        // changes that leave full screen as it was.
        if (fullScreen != fullScreen_) {
            fullScreen_ = fullScreen;
            emit fullScreenChanged(fullScreen);
        }
    }
}

}  // namespace plimo::app
