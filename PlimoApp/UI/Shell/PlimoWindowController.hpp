// Builds the main window, decides what it shows first and swaps its content as
// the user logs in, a library upgrades, a session opens or fails. Every screen it
// shows is a RootController; a swap never moves or resizes the window.
//
// First screen: an open session with an e-mail address shows the dashboard; else
// the last signed-in user's library is upgraded if needed and opened; else the
// login form (and a background update check). A status notice with a ConfigError
// closes the session and shows the error screen.
//
// The library is looked at (an unreadable one moved aside), upgraded and opened
// only while this process holds its one-writer lock; while another Plimo process
// holds it, the progress screen says so and the lock is tried again off the GUI
// thread. A library that cannot open for want of disk space keeps its user signed
// in: the error screen says so and tries again. Beside every open session runs the
// local API that the design-tool plug-in reaches the application through. A new
// sign-in's token is saved in the keychain off the GUI thread, since the keyring
// may ask the user first; a "no" to its prompt is explained, with the offer to ask
// again. GUI thread only.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Threading/ObserverList.hpp"
#include "PlimoCore/AppLink.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoApp/UI/Login/LoginControllerDelegate.hpp"
#include "PlimoApp/UI/Shell/ExpiredController.hpp"

class QAction;

namespace plimo {
class BackgroundAccessTokenKeeper;
class LibraryLock;
class Session;
struct AccessToken;
enum class AccessTokenSave;
}  // namespace plimo

namespace plimo::app {

class RootController;
class VQWindow;

class PlimoWindowController : public QObject, public LoginControllerDelegate {
    Q_OBJECT

public:
    // What the window controller asks of the application around it.
    struct Hooks {
        std::function<void()> backgroundUpdateCheck;              // before the first login, and as a session opens
        std::function<void()> checkForUpdates;                    // the error screen's "Check For Updates"
        std::function<std::optional<AppLink>()> takePendingOpen;  // a link that waited for the dashboard
    };

    // The window's saved frame, in the standard defaults.
    static constexpr const char* kFrameKey = "MainWindowFrame";

    explicit PlimoWindowController(Hooks hooks, QObject* parent = nullptr);
    ~PlimoWindowController() override;

    VQWindow* window() const { return window_.get(); }
    RootController* rootController() const;

    void chooseRootController();
    void continueWithConfig(const SessionConfig& config);
    void openSession(const SessionConfig& config);
    void showMainContent(const std::shared_ptr<Session>& session);
    void showLogin();
    // The onboarding screen, whose end shows the main content (or the login form).
    void showWelcome();
    void showError(ConfigError error);
    void setRootController(RootController* controller);
    // Signs out and shows the login form. A text being edited in place is stored
    // first: the user's store keeps it, and the next sign-in's sync sends it.
    void logOut();
    // Ends an edit in place (a note, a name) as a click elsewhere would, and saves the
    // session's main context, so what was typed is stored before the session ends.
    void storeOpenEdit();

    // The menu item whose title follows the session ("Log Out (<email>)", "Log out",
    // "Log In").
    void setLogoutAction(QAction* action);

    void loginControllerDidLogIn(LoginController& controller, const SessionConfig& config) override;

    void saveFrame() const;

    // How often a held library lock is tried again.
    static constexpr int kLockRetryMilliseconds = 250;

private:
    // Takes the library lock unless this window holds it. False when another process
    // holds it: the waiting screen then shows, and `resume` runs once the lock is
    // ours. True also when the lock cannot be taken at all (logged): openSession()
    // then opens nothing.
    bool holdLibrary(std::function<void()> resume);
    void waitForLibrary(std::function<void()> resume, long holderPid);
    void releaseLibrary();
    // The error screen for a library that could not open for want of disk space;
    // its "Try Again" opens `config` again.
    void showNoSpace(const SessionConfig& config);
    void appStateDidChange(const std::optional<ConfigError>& error);
    void updateLogoutTitle();
    void handleExpiredAction(ExpiredAction action);
    void startOver();
    // How saving a sign-in's token in the keychain ended: a dismissed prompt of the
    // signed-in user's keyring is explained.
    void accessTokenSaveEnded(const AccessToken& token, AccessTokenSave outcome);

    Hooks hooks_;
    std::unique_ptr<VQWindow> window_;
    QPointer<QAction> logoutAction_;
    std::optional<ObservationToken> statusObserver_;
    std::optional<SessionConfig> failedConfig_;  // the library whose upgrade failed, for "Start Over"
    std::optional<SessionConfig> retryConfig_;   // the library that had no room to open, for "Try Again"
    std::optional<ObservationToken> lifecycle_;
    std::unique_ptr<LibraryLock> libraryLock_;        // held while a session of this window is open
    std::shared_ptr<std::atomic<bool>> stopWaiting_;  // set to end the wait for the lock
    QFuture<void> waiting_;
    // Saves the tokens of sign-ins while this window lives.
    std::shared_ptr<BackgroundAccessTokenKeeper> tokenKeeper_;
};

}  // namespace plimo::app
