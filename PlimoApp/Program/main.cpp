// The desktop application: makes the QApplication, binds the framework's main
// queue to its event loop and opens the main window.
#include <QApplication>

#include "PlimoCore/Models/Migrations/ModelMigrations.hpp"
#include "PlimoCore/Session/OrderlyShutdown.hpp"
#include "PlimoApp/MainQueueBinding.hpp"
#include "PlimoApp/MainWindow.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plimo"));
    QApplication::setOrganizationDomain(QStringLiteral("plimoapp.com"));
    plimo::app::registerAppResources();
    plimo::app::bindMainQueueToEventLoop();
    // Stores from older builds are carried forward when an account's store opens.
    plimo::registerModelMigrations();
    // Closes the session after the window and before the application object go.
    const plimo::OrderlyShutdown shutdown;

    plimo::app::MainWindow window;
    window.show();
    return QApplication::exec();
}
