/*
 * Sets up the main window's title, sizes and white content view.
 */
#include "PlimoApp/MainWindow.hpp"

#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Plimo"));
    auto* content = new VQView(this);
    content->setBackgroundColor(Qt::white);
    // The window takes ownership of the content view and resizes it with itself.
    setCentralWidget(content);
    resize(1120, 720);
    setMinimumSize(800, 500);
}

}  // namespace plimo::app
