// The application's spine: installs the configuration, logs, metrics and theme
// in that order, keeps one instance per flavour, builds the menus and the main
// window, keeps the session in step with activation, asks before quitting with
// unsynced changes, and routes opened links. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

#include "Platform/Threading/ObserverList.hpp"
#include "PlimoCore/AppLink.hpp"

class QAction;
class QMenu;
class QMenuBar;

namespace plimo {
class Session;
}  // namespace plimo

namespace plimo::app {

class AboutWindow;
class AlertController;
class InstanceBus;
class PlimoWindowController;
class UpdateChecker;

// What quitting does right now.
enum class QuitDecision { quitNow, askFirst };

// Quitting asks first only with an open session whose dashboard is on screen,
// unsynced changes, and no earlier "Don't show again".
QuitDecision quitDecision(bool hasSession, bool dashboardShown, bool terminateWithChanges, bool hasPendingChanges);

class AppDelegate : public QObject {
    Q_OBJECT

public:
    struct Options {
        bool useInstanceBus = true;  // tests that drive the window alone turn it off
    };

    AppDelegate();
    explicit AppDelegate(Options options);
    ~AppDelegate() override;

    // The launch. Returns the exit status when this process must end now (another
    // instance took over, or another flavour runs); none to run the event loop.
    std::optional<int> launch(const QStringList& arguments);

    PlimoWindowController* windowController() const { return windowController_.get(); }
    UpdateChecker* updateChecker() const { return updateChecker_.get(); }
    QMenuBar* menuBar() const;

    // Takes a destination: the dashboard opens it, or it waits for the next login.
    void handleAppLink(const AppLink& link);
    std::optional<AppLink> takePendingOpen();
    const std::optional<AppLink>& pendingOpen() const { return pendingOpen_; }

    // The quit decision; true when the application may quit now. Otherwise the
    // question is on screen and its answer quits or pushes.
    bool shouldTerminate();
    // Quits through the quit decision (the Quit item, closing the window).
    void quit();

    void logout();
    void clearImageCaches();
    // Help > About Plimo: shows the one about window, made afresh after a close.
    void openAboutWindow();
    AboutWindow* aboutWindow() const { return aboutWindow_.get(); }
    // Also the answer of the menus' "Check for updates" entries.
    Q_INVOKABLE void checkForUpdates();
    // Starts this program again and ends this process (a new service, a reset).
    void relaunch();

    // Whether asset cells show type badges (the user default "ShowTypeBadges").
    static bool showTypeBadges();
    static void setShowTypeBadges(bool show);

signals:
    // The user's answer to the unsynced-changes question ends the application now;
    // the event loop quits next.
    void quitting();

private:
    void setUpConfig(const QStringList& arguments);
    void buildMenus();
    void applicationStateChanged(Qt::ApplicationState state);
    void applicationWillTerminate();
    void changeService(const QString& name);
    // "Finish Syncing": says that it syncs, sends what waits (failed files again)
    // and quits once nothing waits; a failure that leaves changes behind asks.
    void finishSyncingThenQuit(Session& session);
    void syncingBeforeQuitEnded(bool failed);
    void quitAfterQuestion();

    Options options_;
    std::unique_ptr<UpdateChecker> updateChecker_;
    std::unique_ptr<AboutWindow> aboutWindow_;
    std::unique_ptr<PlimoWindowController> windowController_;
    std::unique_ptr<InstanceBus> instanceBus_;
    std::shared_ptr<AppLinkHandler> linkHandler_;
    std::optional<AppLink> pendingOpen_;
    QPointer<QAction> logoutAction_;
    QPointer<QAction> clearCachesAction_;
    bool terminating_ = false;   // the decision is taken: closing the window quits
    bool askingToQuit_ = false;  // the unsynced-changes question is on screen
    // While "Finish Syncing" waits: the ends of pushes and uploads, and its notice.
    std::optional<ObservationToken> sendObserver_;
    QPointer<AlertController> finishingAlert_;
};

}  // namespace plimo::app
