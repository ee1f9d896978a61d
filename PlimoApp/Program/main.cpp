// The desktop application: makes the QApplication, binds the framework's main
// queue to its event loop and hands the launch to the application delegate, which
// installs the configuration before anything reads it.
#include <QApplication>
#include <cstdio>
#include <optional>

#include "Platform/Files/UserFolders.hpp"
#include "PlimoCore/Session/OrderlyShutdown.hpp"
#include "PlimoApp/MainQueueBinding.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/UI/Shell/AppDelegate.hpp"
#include "PlimoApp/UI/Shell/TerminationSignals.hpp"

namespace {

int runApplication(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plimo"));
    QApplication::setOrganizationDomain(QStringLiteral("plimoapp.com"));
    QApplication::setDesktopFileName(QStringLiteral("com.plimoapp.Plimo"));
    plimo::app::registerAppResources();
    plimo::app::bindMainQueueToEventLoop();
    // Closes the session after the window and before the application object go.
    const plimo::OrderlyShutdown shutdown;

    plimo::app::AppDelegate delegate;
    if (const std::optional<int> status = delegate.launch(QApplication::arguments())) {
        return *status;
    }
    // SIGTERM (a session logout, `kill`) saves and closes the session as Quit does.
    plimo::app::quitOnTerminationSignals();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return runApplication(argc, argv);
    } catch (const plimo::NoHomeFolder& error) {
        // The user's session is set up wrongly: say so, without a crash report.
        std::fprintf(stderr, "Plimo: %s\n", error.what());
        return 1;
    }
}
