/*
 * Fills the developer menu and holds the two helpers its entries use. The entries capture no
 * session or dashboard: each looks up the current one when it is triggered, so the menu stays
 * valid across logins, and does nothing or falls back when there is none. The window controller is
 * the exception; it is held through a QPointer and tested at each use. The menu is the context
 * object of the connections, so they end with it.
 */
#include "PlimoApp/UI/DebugInfo/DebugMenuActions.hpp"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Reporting/Debug.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoApp/Extensions/RevealInFolder.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Shell/PlimoWindowController.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"

namespace plimo::app {

// Gives a frame of 1120 by 720 around the old centre. From (200, 100) at 1000 by 800 the centre is
// (700, 500) and the result starts at (140, 140). Half the size is added by hand because
// QRect::center() lies one pixel short for even sizes; this way a second reset finds (700, 500)
// again and the window does not creep.
QRect debugResetWindowFrame(const QRect& frame) {
    const QPoint centre(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2);
    return {centre.x() - 560, centre.y() - 360, 1120, 720};
}

// Walks from the dashboard to its navigator and on to the content page inside it. Each step passes
// null along, so a missing dashboard or a page of another type at either level ends as "No
// selection".
std::string debugSelectionReport(const DashboardController* dashboard) {
    auto* navigator =
        dashboard != nullptr ? dynamic_cast<ContentNavigator*>(dashboard->pageController()->currentPage()) : nullptr;
    auto* page =
        navigator != nullptr ? dynamic_cast<ContentPage*>(navigator->contentPageController()->currentPage()) : nullptr;
    if (page == nullptr) {
        return "No selection";
    }
    std::string text = page->itemSelection().description();
    page->itemSelection().debugSelectionText(text);
    return text;
}

QMenu* addDebugMenu(QMenu* plimo, PlimoWindowController& windowController) {
    QMenu* debug = plimo->addMenu(QStringLiteral("Debug"));
    debug->setObjectName(QStringLiteral("debugMenu"));
    debug->menuAction()->setObjectName(QStringLiteral("debugMenuAction"));
    // The menu starts hidden; its action is the handle by which it can be shown, and carries its
    // own object name for that lookup.
    debug->menuAction()->setVisible(false);
    QPointer<PlimoWindowController> controller(&windowController);

    QAction* detailLogs = debug->addAction(QStringLiteral("Detail Logs"));
    detailLogs->setCheckable(true);
    // The tick is set before the signal is connected, so taking over the present mode does not
    // call setDebugMode.
    detailLogs->setChecked(Config::isDebugMode());
    QObject::connect(detailLogs, &QAction::toggled, debug, [](bool on) { Config::setDebugMode(on); });
    debug->addSeparator();

    debug->addAction(QStringLiteral("Reset Window Size"), debug, [controller] {
        if (controller && controller->window()) {
            controller->window()->setGeometry(debugResetWindowFrame(controller->window()->geometry()));
        }
    });
    debug->addAction(QStringLiteral("Show Welcome"), debug, [controller] {
        if (controller) {
            controller->showWelcome();
        }
    });
    debug->addAction(QStringLiteral("Show Catalog in Folder"), debug, [] {
        const std::shared_ptr<Session> session = Session::current();
        // Without a session, or with an account id that names no store, the content directory is
        // shown in place of the store file.
        const std::optional<std::filesystem::path> store =
            session ? SessionConfig::dbURL(session->accountID()) : std::nullopt;
        revealInFolder(store ? *store : Config::current()->contentDirectory());
    });
    debug->addAction(QStringLiteral("Show Expired View"), debug, [controller] {
        if (controller) {
            controller->showError(ConfigError::expiredAppVersion);
        }
    });
    debug->addAction(QStringLiteral("Reset Sync for Current Kit"), debug, [] {
        if (const std::shared_ptr<Session> session = Session::current()) {
            // Uses the same entry point as the support console, with a callback that drops the
            // lines the command writes.
            session->runAction("sync.reset(kit=current)", [](const std::string&) {});
        }
    });
    debug->addAction(QStringLiteral("Reset Version Content Sync"), debug, [] {
        // The version the kit page on show shows syncs afresh from nothing.
        DashboardController* dashboard = DashboardController::current();
        // The cast gives null when the page on show is not a kit page, and the entry then does
        // nothing.
        if (auto* kitPage = dashboard != nullptr
                                ? qobject_cast<KitController*>(dashboard->pageController()->currentPage())
                                : nullptr) {
            kitPage->resetVersionContentSync();
        }
    });
    debug->addAction(QStringLiteral("Test Logging"), debug, [] {
        log::error(SyncError(SyncError::Code::unknown, "This is a test error",
                             InfoDictionary{{"more", std::string("this is more information about this error")}}));
    });
    debug->addAction(QStringLiteral("Print Selection"), debug,
                     [] { Logger::debug(debugSelectionReport(DashboardController::current())); });
    debug->addSeparator();
    debug->addAction(QStringLiteral("Set Sync Error"), debug, [] {
        if (const std::shared_ptr<Session> session = Session::current()) {
            // Modifier keys are read when the entry is triggered: with any of them held the error
            // is serverError, otherwise connectionFailed.
            const bool modified = QGuiApplication::keyboardModifiers() != Qt::NoModifier;
            session->debug_setSyncError(modified ? SyncError::Code::serverError : SyncError::Code::connectionFailed);
        }
    });
    debug->addAction(QStringLiteral("Show Test Notifications"), debug, [] {
        const std::shared_ptr<Session> session = Session::current();
        QFile notice(QStringLiteral(":/resources/TestAlert.html"));
        // The session is tested first, so the resource is not opened without one. A notice that
        // cannot be opened leaves the present notifications as they are.
        if (!session || !notice.open(QIODevice::ReadOnly)) {
            return;
        }
        session->setAppNotifications(QString::fromUtf8(notice.readAll()).toStdString());
    });
    debug->addAction(QStringLiteral("Clear Notifications"), debug, [] {
        if (const std::shared_ptr<Session> session = Session::current()) {
            // Passing nullopt says "no notifications", which is distinct from passing an empty
            // text.
            session->setAppNotifications(std::nullopt);
        }
    });
    debug->addSeparator();
    debug->addAction(QStringLiteral("Test Crash"), debug, [] { Debug::crash(); });
    return debug;
}

}  // namespace plimo::app
