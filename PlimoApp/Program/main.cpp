// The desktop application: makes the QApplication, binds the framework's main
// queue to its event loop and opens the main window.
#include <QApplication>

#include "PlimoApp/MainQueueBinding.hpp"
#include "PlimoApp/MainWindow.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plimo"));
    QApplication::setOrganizationDomain(QStringLiteral("plimoapp.com"));
    plimo::app::registerAppResources();
    plimo::app::bindMainQueueToEventLoop();

    plimo::app::MainWindow window;
    window.show();
    return QApplication::exec();
}
