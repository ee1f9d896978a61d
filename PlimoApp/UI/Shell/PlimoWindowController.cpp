/*
 * Moves one window from screen to screen; setRootController() does each swap. Start-up and login
 * lead to continueWithConfig(), which migrates the library if needed, then to openSession(), and
 * an opened session goes to showMainContent(). These steps ask holdLibrary() before touching the
 * library. When it returns false the caller must return at once, because the same step is run
 * again after a worker thread has obtained the lock. Callbacks that may outlive the window reach
 * it through a QPointer, and the paths that end or fail a session give the lock back.
 */
#include "PlimoApp/UI/Shell/PlimoWindowController.hpp"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>
#include <chrono>
#include <thread>
#include <utility>
#include <QtConcurrent/QtConcurrentRun>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Session/AccessTokenKeeper.hpp"
#include "PlimoCore/Session/LibraryLock.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Login/LoginController.hpp"
#include "PlimoApp/UI/Shell/AppFlavour.hpp"
#include "PlimoApp/UI/Shell/SessionProgressController.hpp"
#include "PlimoApp/UI/Shell/ShellAlert.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"
#include "PlimoApp/UI/Welcome/WelcomeController.hpp"

namespace plimo::app {
namespace {

// The suite is named after the build flavour's bundle identifier, so flavours with different
// identifiers remember separate frames.
std::shared_ptr<UserDefaults> windowDefaults() {
    return UserDefaults::suite(flavourTraits(buildFlavour()).bundleIdentifier);
}

}  // namespace

PlimoWindowController::PlimoWindowController(Hooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), window_(std::make_unique<VQWindow>()) {
    if (const std::optional<std::string> frame = windowDefaults()->string(kFrameKey)) {
        // The geometry is binary, so it is kept as base64 text. saveFrame() encodes it the same
        // way, and the two must change together. With nothing stored, the window keeps the
        // geometry it was built with.
        window_->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*frame)));
    }
    statusObserver_.emplace(NotificationCenter::defaultCenter().addObserver(
        AppStateNotification::Name::statusDidChange,
        [self = QPointer<PlimoWindowController>(this)](const Notification& n) {
            // A notice without an error is passed on as nullopt, which makes appStateDidChange()
            // refresh the logout title and leave the screen alone.
            const auto* error = n.info<ConfigError>(AppStateNotification::InfoKey::error);
            std::optional<ConfigError> refusal = error != nullptr ? std::optional(*error) : std::nullopt;
            // Posted on the main thread; the guard covers a window controller gone meanwhile.
            if (self) {
                self->appStateDidChange(refusal);
            }
        }));
    connect(window_.get(), &VQWindow::fullScreenChanged, this, [this](bool fullScreen) {
        if (auto* dashboard = qobject_cast<DashboardController*>(rootController())) {
            dashboard->setNavigatorTopInset(fullScreen ? 16 : 24);
        }
    });
    // The plug-in reaches the application only through the local API, so it is
    // served exactly while a session is open.
    lifecycle_.emplace(Session::addLifecycleHooks({.opened = [](Session&) { LocalAPI::shared().start(); },
                                                   .closing = [](Session&) { LocalAPI::shared().stop(); }}));
    tokenKeeper_ = std::make_shared<BackgroundAccessTokenKeeper>(
        [self = QPointer<PlimoWindowController>(this)](const AccessToken& token, AccessTokenSave outcome) {
            if (self) {
                self->accessTokenSaveEnded(token, outcome);
            }
        });
    setAccessTokenKeeper(tokenKeeper_);
}

PlimoWindowController::~PlimoWindowController() {
    if (stopWaiting_) {
        *stopWaiting_ = true;
    }
    // The worker looks at the flag between attempts, so this can block for about one retry
    // interval of 250 ms plus one try for the lock.
    waiting_.waitForFinished();
    // Cleared only if the registered keeper is still this window's; one installed since by someone
    // else must stay.
    if (accessTokenKeeper() == tokenKeeper_) {
        setAccessTokenKeeper(nullptr);
    }
    // A save still waiting for the keyring's prompt is given up: the prompt goes with the window.
    tokenKeeper_.reset();
}

// The central widget is the sole record of which screen is up, so there is no second field to keep
// in step. Null when there is no central widget, or one that is not a RootController.
RootController* PlimoWindowController::rootController() const {
    return qobject_cast<RootController*>(window_->centralWidget());
}

void PlimoWindowController::chooseRootController() {
    // An open session without an e-mail address does not count here: control falls through to the
    // remembered library and, failing that, the login form.
    if (const std::shared_ptr<Session> session = Session::current(); session && session->email()) {
        if (const std::shared_ptr<Account> account = session->account()) {
            account->addProgress({AppProgress::AppLogin});
        }
        showMainContent(session);
        return;
    }
    // Looking at the remembered user's library may move it aside: under the lock.
    if (!holdLibrary([this] { chooseRootController(); })) {
        // The waiting screen is up by now, and this method starts again from the top once the lock
        // is held.
        return;
    }
    if (const std::optional<SessionConfig> config = SessionConfig::lastUsed()) {
        // The lock stays held for the steps that follow: their own holdLibrary() calls find it and
        // return true at once.
        continueWithConfig(*config);
        return;
    }
    // Nobody is remembered, so there is no library to guard while the login form shows.
    // openSession() takes the lock again after the sign-in.
    releaseLibrary();
    if (hooks_.backgroundUpdateCheck) {
        hooks_.backgroundUpdateCheck();
    }
    showLogin();
}

void PlimoWindowController::continueWithConfig(const SessionConfig& config) {
    log::info("Setting up with config " + config.accountID());
    // Without a migration the lock is left to openSession(), which asks for it itself.
    if (!config.needsMigration()) {
        openSession(config);
        return;
    }
    // The configuration is captured by value because the resumed step may run long after this call
    // and its reference argument are gone.
    if (!holdLibrary([this, config] { continueWithConfig(config); })) {
        return;
    }
    auto* progress = new SessionProgressController;
    progress->setMessage(QStringLiteral("Updating your library"));
    setRootController(progress);
    config.performMigration(
        [self = QPointer<PlimoWindowController>(this)](SessionConfig migrated, std::optional<ConfigError> error) {
            if (!self) {
                return;
            }
            if (!error) {
                // The library is opened with the configuration the migration handed back, not the
                // one it started from.
                self->openSession(migrated);
                return;
            }
            log::error("Migration error: " + std::string(caseName(*error)));
            // Has to be set before showError(), which offers to start over only if a failed
            // configuration is remembered.
            if (*error == ConfigError::migrationFailed) {
                self->failedConfig_ = migrated;
            }
            self->showError(*error);
        },
        [](float fraction) { log::debug("Progress: " + std::to_string(fraction)); });
}

bool PlimoWindowController::holdLibrary(std::function<void()> resume) {
    // Lets the steps of one opening each ask for the lock without knowing who took it. A resumed
    // step also ends up here, since the lock is stored before it runs.
    if (libraryLock_) {
        return true;
    }
    try {
        LibraryLock::Attempt attempt =
            LibraryLock::tryAcquire(Config::current()->contentDirectory(), LibraryLock::Role::application);
        if (!attempt.lock) {
            // No lock and no exception means another process has the library; its pid is shown on
            // the waiting screen.
            waitForLibrary(std::move(resume), attempt.holder.pid);
            return false;
        }
        libraryLock_ = std::move(attempt.lock);
    } catch (const std::system_error& error) {
        // Without a lock file the library cannot be guarded: opening it anyway
        // would risk two writers, so the user logs in again once it is fixed.
        log::error(std::string("The library lock cannot be taken: ") + error.what());
    }
    return true;
}

void PlimoWindowController::openSession(const SessionConfig& config) {
    if (!holdLibrary([this, config] { openSession(config); })) {
        return;
    }
    if (hooks_.backgroundUpdateCheck) {
        hooks_.backgroundUpdateCheck();
    }
    SessionOpenFailure failure;
    // holdLibrary() also returns true when the lock could not be taken because of an error.
    // Testing the lock itself keeps such a library closed.
    const std::shared_ptr<Session> session = libraryLock_ ? Session::setCurrent(config, &failure) : nullptr;
    if (session) {
        showMainContent(session);
        return;
    }
    // Let go on both failure branches, so another process can have the library and a later attempt
    // starts by taking the lock afresh.
    releaseLibrary();
    if (failure.outOfSpace) {
        // Nothing is wrong with the account or the library: the user stays signed in.
        showNoSpace(config);
        return;
    }
    Session::logOut();
    showLogin();
    // Comes after showLogin() because the alert is presented on rootController(), which must be
    // the login form by then. On an earlier screen it would go away with that screen.
    ShellAlert{QStringLiteral("Something went wrong"),
               QStringLiteral("There was a problem setting up your account. Try logging in again."),
               std::nullopt,
               QStringLiteral("Okay"),
               {}}
        .present(rootController());
}

void PlimoWindowController::showMainContent(const std::shared_ptr<Session>& session) {
    const std::shared_ptr<Account> account = session ? session->account() : nullptr;
    // A session without an account skips the welcome and goes straight to the dashboard.
    if (account && !account->completedStep(AppProgress::OnboardV1)) {
        // A new account pages through the welcome first; its first spaces arrive
        // with a sync meanwhile.
        UIClock::current().singleShot(1.0, this, [held = std::weak_ptr<Session>(session)] {
            // Held weakly, so a session closed during the delay is neither kept alive nor synced.
            if (const std::shared_ptr<Session> still = held.lock()) {
                still->syncIfNeeded(std::chrono::seconds(300));
            }
        });
        showWelcome();
        return;
    }
    DashboardController* dashboard = DashboardController::instantiate(session);
    setRootController(dashboard);
    window_->setWindowTitle(QStringLiteral("Plimo"));
    if (hooks_.takePendingOpen) {
        // Asked for only once the dashboard is in the window, so a link that arrives during the
        // login or the welcome stays pending until there is a screen to open it in.
        if (const std::optional<AppLink> link = hooks_.takePendingOpen()) {
            dashboard->openAppLink(*link);
        }
    }
}

void PlimoWindowController::showWelcome() {
    QPointer<PlimoWindowController> self(this);
    setRootController(new WelcomeController({.showMainContent =
                                                 [self](const std::shared_ptr<Session>& opened) {
                                                     if (self) {
                                                         self->showMainContent(opened);
                                                     }
                                                 },
                                             .showLogin =
                                                 [self] {
                                                     if (self) {
                                                         self->showLogin();
                                                     }
                                                 }}));
    window_->setWindowTitle(QStringLiteral("Plimo"));
}

void PlimoWindowController::showLogin() {
    // A form already on screen is kept along with what has been typed into it. This happens when a
    // sign-in from that form fails to open its library.
    if (qobject_cast<LoginController*>(rootController()) != nullptr) {
        return;
    }
    auto* login = new LoginController;
    login->setDelegate(this);
    setRootController(login);
    window_->setWindowTitle(QStringLiteral("Plimo - Sign In"));
}

void PlimoWindowController::showError(ConfigError error) {
    // The session is closed before the lock is released, because another process may take the
    // library the moment it is free. logOut() keeps the same order.
    Session::removeCurrent();
    releaseLibrary();
    auto* expired = new ExpiredController;
    // Starting over is offered for a failed migration only, and only while its configuration is
    // known, since startOver() works from that.
    expired->configure(error, failedConfig_.has_value() && error == ConfigError::migrationFailed);
    connect(expired, &ExpiredController::actionChosen, this, &PlimoWindowController::handleExpiredAction);
    setRootController(expired);
    window_->setWindowTitle(QStringLiteral("Plimo"));
}

void PlimoWindowController::setRootController(RootController* controller) {
    RootController* current = rootController();
    // Without this return, the same widget would be scheduled for deletion below and then put back
    // into the window.
    if (current == controller) {
        return;
    }
    // Read before the swap, because the new screen's size hints can make the window's layout
    // resize it. The frame is put back below if the window is visible.
    const QRect frame = window_->geometry();
    const bool shown = window_->isVisible();
    // The old screen goes with its children, once control has left it: a swap is
    // often asked for from inside the old screen's own handlers.
    if (QWidget* old = window_->takeCentralWidget()) {
        old->hide();
        old->deleteLater();
    }
    window_->setCentralWidget(controller);
    if (shown) {
        window_->setGeometry(frame);
    }
    controller->loadViewIfNeeded();
    // A swap often goes with a change of session, so the menu title is brought up to date here
    // rather than by each caller.
    updateLogoutTitle();
}

void PlimoWindowController::logOut() {
    // Needs the session to be still open: after Session::logOut() there would be no context left
    // to save the text in.
    storeOpenEdit();
    Session::logOut();
    releaseLibrary();
    showLogin();
    // Logging out may be asked for while the window is hidden or behind others, so it is brought
    // forward with the login form.
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void PlimoWindowController::storeOpenEdit() {
    const std::shared_ptr<Session> session = Session::current();
    if (!session) {
        return;
    }
    // The editor hands its text to the item when it loses the focus.
    if (QWidget* typing = QApplication::focusWidget()) {
        typing->clearFocus();
    }
    // Saved after the focus has gone, so the text the editor has just handed over is included.
    session->saveMainMOC();
}

void PlimoWindowController::showNoSpace(const SessionConfig& config) {
    // Remembered for the retry action; the lock has already been given back, so the retry goes
    // through the whole opening again.
    retryConfig_ = config;
    auto* expired = new ExpiredController;
    expired->configureNoSpace();
    connect(expired, &ExpiredController::actionChosen, this, &PlimoWindowController::handleExpiredAction);
    setRootController(expired);
    window_->setWindowTitle(QStringLiteral("Plimo"));
}

void PlimoWindowController::waitForLibrary(std::function<void()> resume, long holderPid) {
    auto* progress = new SessionProgressController;
    progress->setMessage(QStringLiteral("Waiting for another Plimo process (pid %1)").arg(holderPid));
    setRootController(progress);
    if (stopWaiting_) {
        *stopWaiting_ = true;
    }
    // The earlier worker is joined before a new one starts, so one window never has two of them
    // trying for the lock.
    waiting_.waitForFinished();
    // A new flag rather than the old one set back to false: a call still queued by the previous
    // wait shares the old flag and must go on reading true.
    stopWaiting_ = std::make_shared<std::atomic<bool>>(false);
    // Read on the GUI thread and copied into the worker, which then has no need of the shared
    // configuration.
    const std::filesystem::path directory = Config::current()->contentDirectory();
    waiting_ = QtConcurrent::run(
        [self = QPointer<PlimoWindowController>(this), stop = stopWaiting_, directory, resume = std::move(resume)] {
            while (!*stop) {
                // Sleeps before trying, since the caller has just been refused the lock.
                std::this_thread::sleep_for(std::chrono::milliseconds(kLockRetryMilliseconds));
                // Handed to the GUI thread, which takes it out; dropped with the call otherwise.
                auto lock = std::make_shared<std::unique_ptr<LibraryLock>>();
                try {
                    *lock = LibraryLock::tryAcquire(directory, LibraryLock::Role::application).lock;
                } catch (const std::system_error& error) {
                    // The pointer stays null after an error, so the loop sleeps and tries again.
                    log::error(std::string("The library lock cannot be taken: ") + error.what());
                }
                if (*lock) {
                    // The window controller is tested only on the GUI thread it lives on.
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [self, stop, lock, resume] {
                            // The wait may have been called off after this call was queued, by a
                            // logout, an error screen or a newer wait. Returning drops the last
                            // reference to the lock, which frees the library.
                            if (!self || *stop) {
                                return;
                            }
                            // Stored before resume() runs, because the resumed step calls
                            // holdLibrary() again and would otherwise try to take a lock this
                            // process already has.
                            self->libraryLock_ = std::move(*lock);
                            resume();
                        },
                        Qt::QueuedConnection);
                    return;
                }
            }
        });
}

// Calls off a wait in progress as well, so no lock arrives after the decision to let go. It does
// not join the worker, which ends at its next look at the flag. Harmless when neither a lock nor a
// wait exists.
void PlimoWindowController::releaseLibrary() {
    if (stopWaiting_) {
        *stopWaiting_ = true;
    }
    libraryLock_.reset();
}

void PlimoWindowController::setLogoutAction(QAction* action) {
    logoutAction_ = action;
    updateLogoutTitle();
}

void PlimoWindowController::loginControllerDidLogIn(LoginController&, const SessionConfig& config) {
    continueWithConfig(config);
}

void PlimoWindowController::saveFrame() const {
    try {
        windowDefaults()->set(kFrameKey, window_->saveGeometry().toBase64().toStdString());
    } catch (const std::exception& error) {
        // The next start opens at the default size; nothing else depends on it.
        log::warning(std::string("Could not save the window frame: ") + error.what());
    }
}

void PlimoWindowController::appStateDidChange(const std::optional<ConfigError>& error) {
    if (error) {
        showError(*error);
        return;
    }
    updateLogoutTitle();
}

void PlimoWindowController::accessTokenSaveEnded(const AccessToken& token, AccessTokenSave outcome) {
    const std::shared_ptr<Session> session = Session::current();
    // The user may have signed out or signed in anew while the prompt was open. Comparing tokens
    // drops an answer that belongs to an earlier sign-in.
    if (outcome != AccessTokenSave::dismissed || !session || session->accessToken() != token) {
        return;  // only the signed-in user's own answer matters; other failures are logged
    }
    QPointer<PlimoWindowController> self(this);
    ShellAlert::keyringDismissed().present(rootController(), [self, token](int action, bool) {
        // Action 0 is "Try Again", the first button listed in ShellAlert::keyringDismissed().
        // Reordering the buttons there changes what is tested here.
        const std::shared_ptr<Session> current = Session::current();
        // Asked again only for the user still signed in with that token.
        if (self && action == 0 && current && current->accessToken() == token) {
            keepAccessToken(token);
        }
    });
}

void PlimoWindowController::updateLogoutTitle() {
    // Null until setLogoutAction() is called, and again once the action has been deleted, as the
    // member is a QPointer.
    if (!logoutAction_) {
        return;
    }
    const std::shared_ptr<Session> session = Session::current();
    if (!session) {
        logoutAction_->setText(QStringLiteral("Log In"));
    } else if (const std::optional<std::string> email = session->email()) {
        logoutAction_->setText(QStringLiteral("Log Out (%1)").arg(toQString(*email)));
    } else {
        logoutAction_->setText(QStringLiteral("Log out"));
    }
}

void PlimoWindowController::handleExpiredAction(ExpiredAction action) {
    switch (action) {
    case ExpiredAction::checkForUpdates:
        if (hooks_.checkForUpdates) {
            hooks_.checkForUpdates();
        }
        return;
    case ExpiredAction::logout:
        // Both remembered libraries are forgotten with the user who leaves, so neither can be
        // started over or retried under the next sign-in.
        failedConfig_.reset();
        retryConfig_.reset();
        logOut();
        return;
    case ExpiredAction::help: AppLink::openHelp(); return;
    case ExpiredAction::retry:
        // Emptied before use, so a configuration is retried once per failure. If space is still
        // short, showNoSpace() fills it in again for the next press.
        if (const std::optional<SessionConfig> config = std::exchange(retryConfig_, std::nullopt)) {
            continueWithConfig(*config);
        }
        return;
    case ExpiredAction::startOver: {
        ShellAlert{QStringLiteral("Start Over?"),
                   QStringLiteral("Plimo will move your library aside and download everything again from the Plimo "
                                  "cloud. Changes that were not synced stay in the library moved aside."),
                   std::nullopt,
                   QStringLiteral("Cancel"),
                   {{QStringLiteral("Start Over"), true}}}
            .present(rootController(), [self = QPointer<PlimoWindowController>(this)](int action, bool) {
                // Action 0 is "Start Over", the only entry in the action list. "Cancel" is given
                // as the cancel title and has no index.
                if (self && action == 0) {
                    self->startOver();
                }
            });
        return;
    }
    }
}

void PlimoWindowController::startOver() {
    if (!failedConfig_) {
        return;
    }
    const SessionConfig config = *failedConfig_;
    auto* progress = new SessionProgressController;
    progress->setMessage(QStringLiteral("Starting over"));
    // Taking the error screen away also removes its buttons, so a second run cannot be asked for
    // while this one is going.
    setRootController(progress);
    config.startOver([self = QPointer<PlimoWindowController>(this)](Result<SessionConfig> outcome) {
        if (!self) {
            return;
        }
        if (const SyncError* error = outcome.error()) {
            // showError() builds a new error screen, so the message can be added only afterwards,
            // to the screen now in place. failedConfig_ is still set, so starting over is offered
            // again.
            self->showError(ConfigError::migrationFailed);
            if (auto* expired = qobject_cast<ExpiredController*>(self->rootController())) {
                expired->showFailure(toQString(error->message));
            }
            return;
        }
        // Forgotten only after success; the fresh configuration then takes the usual way through
        // openSession().
        self->failedConfig_.reset();
        self->openSession(*outcome.value());
    });
}

}  // namespace plimo::app
