// Builds the main window, decides what it shows first and swaps its content as
// the user logs in, a library upgrades, a session opens or fails. Every screen it
// shows is a RootController; a swap never moves or resizes the window.
//
// First screen: an open session with an e-mail address shows the dashboard; else
// the last signed-in user's library is upgraded if needed and opened; else the
// login form (and a background update check). A status notice with a ConfigError
// closes the session and shows the error screen. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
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
class Session;
}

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
    void showError(ConfigError error);
    void setRootController(RootController* controller);
    // Signs out and shows the login form.
    void logOut();

    // The menu item whose title follows the session ("Log Out (<email>)", "Log out",
    // "Log In").
    void setLogoutAction(QAction* action);

    void loginControllerDidLogIn(LoginController& controller, const SessionConfig& config) override;

    void saveFrame() const;

private:
    void appStateDidChange(const std::optional<ConfigError>& error);
    void updateLogoutTitle();
    void handleExpiredAction(ExpiredAction action);
    void startOver();

    Hooks hooks_;
    std::unique_ptr<VQWindow> window_;
    QPointer<QAction> logoutAction_;
    std::optional<ObservationToken> statusObserver_;
    std::optional<SessionConfig> failedConfig_;  // the library whose upgrade failed, for "Start Over"
};

}  // namespace plimo::app
