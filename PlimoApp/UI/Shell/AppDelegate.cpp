/*
 * Starts the program, owns its main window and takes it down again. launch() sets up the
 * configuration, claims the single instance, builds the window and menus, and only then lets links
 * in. A link reaches handleAppLink() through LinkHandler and is opened on the dashboard or parked
 * in pendingOpen_ until the window controller takes it. The Quit command and the window's closing
 * both ask shouldTerminate(), which may put a question first; terminating_, askingToQuit_ and
 * sendObserver_ carry the state of that exchange. applicationWillTerminate() does the last saving,
 * and relaunch() goes round the question.
 */
#include "PlimoApp/UI/Shell/AppDelegate.hpp"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Files/DescriptorLimit.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Models/Migrations/ModelMigrations.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/StandardLogs.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"
#include "PlimoApp/Extensions/SyncEnds.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Misc/PMMenuItem.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/DebugInfo/DebugController.hpp"
#include "PlimoApp/UI/DebugInfo/DebugMenuActions.hpp"
#include "PlimoApp/UI/Shell/AboutWindow.hpp"
#include "PlimoApp/UI/Shell/AppFlavour.hpp"
#include "PlimoApp/UI/Shell/DeveloperFacilities.hpp"
#include "PlimoApp/UI/Shell/InstanceBus.hpp"
#include "PlimoApp/UI/Shell/PlimoWindowController.hpp"
#include "PlimoApp/UI/Shell/ShellAlert.hpp"
#include "PlimoApp/UI/Shell/UpdateChecker.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"

#ifndef PLIMO_VERSION
// Stands in when the build defines no version; host() passes it on to the configuration.
#define PLIMO_VERSION "0.0.0"
#endif
#ifndef PLIMO_BUILD_NUMBER
#define PLIMO_BUILD_NUMBER 1
#endif

namespace plimo::app {
namespace {

constexpr const char* kShowTypeBadges = "ShowTypeBadges";
constexpr const char* kDebugServiceName = "DebugServiceName";
constexpr const char* kDashboardFrame = "DashboardWindowFrame";

std::shared_ptr<UserDefaults> standardDefaults() {
    // The identifier comes from the build's flavour and not from Config, because setUpConfig()
    // reads these defaults before the configuration exists.
    return UserDefaults::suite(flavourTraits(buildFlavour()).bundleIdentifier);
}

Config::Host host() {
    return Config::Host::fromInfo({{"name", "Plimo"},
                                   {"identifier", flavourTraits(buildFlavour()).bundleIdentifier},
                                   {"version", PLIMO_VERSION},
                                   {"build", std::to_string(PLIMO_BUILD_NUMBER)}});
}

// The arguments that are links (the desktop file passes one as %u).
QStringList linksIn(const QStringList& arguments) {
    QStringList links;
    // mid(1) drops the program's own path. Whatever does not begin with a dash counts as a link,
    // so an option must not take its value as a separate argument.
    for (const QString& argument : arguments.mid(1)) {
        if (!argument.startsWith(QLatin1Char('-'))) {
            links << argument;
        }
    }
    return links;
}

bool dashboardOnScreen(const PlimoWindowController* controller) {
    // Tells by the type of the root controller; false without a window controller, and also while
    // another screen, such as the login or the debug one, is in the window.
    return controller != nullptr && qobject_cast<DashboardController*>(controller->rootController()) != nullptr;
}

// The destinations of opened links go to the delegate. A debug link goes on to the
// support console, which only fills its command in: the user's Run is the
// confirmation, so nothing runs from a link.
class LinkHandler final : public AppLinkHandler {
public:
    explicit LinkHandler(AppDelegate* delegate) : delegate_(delegate) {}

    void confirmDebugAction(const std::optional<std::string>&, std::function<void(bool)> answer) override {
        log::info("Handle URL: a debug command arrived; the support console shows it unrun");
        answer(true);
    }

    void open(const AppLink& link) override {
        if (delegate_) {
            delegate_->handleAppLink(link);
        }
    }

private:
    // Turns null when the delegate is destroyed, so a link that arrives later is dropped in
    // open().
    QPointer<AppDelegate> delegate_;
};

// Shows the Shift-only items (clearing caches, the debug menu) while Shift is held
// with the menu open.
class ShiftWatcher final : public QObject {
public:
    // The menu is the parent and deletes the watcher with itself; the actions are held as
    // QPointers because they may go earlier.
    ShiftWatcher(QMenu* menu, std::vector<QPointer<QAction>> actions) : QObject(menu), actions_(std::move(actions)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Shift) {
                show(event->type() == QEvent::KeyPress);
            }
        }
        // The event is only observed: returning true would keep keys from the menu.
        return false;
    }

    void show(bool visible) {
        for (const QPointer<QAction>& action : actions_) {
            if (action) {
                action->setVisible(visible);
            }
        }
    }

private:
    std::vector<QPointer<QAction>> actions_;
};

}  // namespace

// The decision on its own, without side effects. Of the sixteen combinations one asks: a session,
// the dashboard shown, no standing permission to quit with changes, and changes pending (true,
// true, false, true).
QuitDecision quitDecision(bool hasSession, bool dashboardShown, bool terminateWithChanges, bool hasPendingChanges) {
    if (!hasSession || !dashboardShown || terminateWithChanges || !hasPendingChanges) {
        return QuitDecision::quitNow;
    }
    return QuitDecision::askFirst;
}

AppDelegate::AppDelegate() : AppDelegate(Options{}) {}

AppDelegate::AppDelegate(Options options) : options_(options) {}

AppDelegate::~AppDelegate() {
    // Both were registered outside this object and would outlive it, so they are withdrawn here.
    AppLink::setHandler(nullptr);
    Session::setMainWindowSizeProvider(nullptr);
}

void AppDelegate::setUpConfig(const QStringList& arguments) {
    const Config::Flavour flavour = buildFlavour();
    // The first name is the one changeService() stores, the second comes from the settings;
    // chooseServiceName() settles between them for the flavour. A service picked in the menu
    // therefore takes effect at the next start.
    const std::string serviceName = chooseServiceName(flavour, standardDefaults()->string(kDebugServiceName),
                                                      Config::settings()->string("service"));
    std::optional<Config::Service> service = Config::Service::named(serviceName);
    // Has to come before Config::current(), Config::bundleID() and Config::buildNumber() are
    // asked, here and in launch().
    Config::setup(Config::make(flavour, std::move(*service), host()));
    // Stores from older builds are carried forward when an account's store opens.
    registerModelMigrations();
    Metrics::startReporting();
    setupStandardLogs();
    // Detail logs: asked for with --debug, or with Alt held as the program starts
    // (where the window system tells; Wayland does not).
    const bool altHeld = (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
    Config::setDebugMode(arguments.contains(QStringLiteral("--debug")) || altHeld);
    const std::shared_ptr<const Config> config = Config::current();
    log::info("Application did Launch ************: " + Config::bundleID() + " (" + config->service().name +
              ") Build #" + std::to_string(Config::buildNumber()) + " ");
}

// An empty result means the window is up and the program goes on. A number is an exit code: 0 when
// the links went to an instance already running, 1 when a conflicting one is open.
std::optional<int> AppDelegate::launch(const QStringList& arguments) {
    // Room for the local API's connections beside the library, the window and the
    // transfers: the usual soft limit of 1,024 descriptors is far below what the
    // system allows.
    raiseOpenDescriptorLimit();
    // Everything after this reads the configuration, beginning with the update checker's feed
    // address and build number.
    setUpConfig(arguments);
    // Answers appear over whatever the window shows at the time.
    updateChecker_ = std::make_unique<UpdateChecker>(
        updateFeedURL(buildFlavour(), Config::current()->wwwURL()), Config::buildNumber(),
        [this]() -> QWidget* { return windowController_ ? windowController_->rootController() : nullptr; });
    PMMenuItem::addApplicationResponder(this);
    AssetCell::setTypeBadgesStore({&AppDelegate::showTypeBadges, &AppDelegate::setShowTypeBadges});
    ThemeManager::shared().setCurrent(PlimoTheme::makeDefault());

    // Gathered before the claim, which passes them to a running instance. If this process goes on
    // instead, they are dispatched at the very end.
    const QStringList links = linksIn(arguments);
    if (options_.useInstanceBus) {
        instanceBus_ = std::make_unique<InstanceBus>();
        switch (
            instanceBus_->claim(toQString(Config::bundleID()), conflictingBundleIdentifiers(buildFlavour()), links)) {
        case InstanceBus::Claim::handedOver: return 0;
        case InstanceBus::Claim::conflict:
            // There is no window yet to present the alert on, so it runs modally and is answered
            // before the exit code is returned.
            ShellAlert{QStringLiteral("Oops"),
                       QStringLiteral("It looks like you already have another version of Plimo open. You can only "
                                      "use one version at a time."),
                       std::nullopt,
                       QStringLiteral("Okay"),
                       {}}
                .runModal();
            return 1;
        case InstanceBus::Claim::owner:
        // Both results go on to open the window; only the two above end the launch.
        case InstanceBus::Claim::alone: break;
        }
        // Links received over the bus take the same way through AppLink::dispatch() as those from
        // this process's own command line.
        connect(instanceBus_.get(), &InstanceBus::linksReceived, this, [](const QStringList& received) {
            for (const QString& link : received) {
                AppLink::dispatch(toStdString(link));
            }
        });
        connect(instanceBus_.get(), &InstanceBus::activationRequested, this, [this] {
            windowController_->window()->show();
            windowController_->window()->raise();
            windowController_->window()->activateWindow();
        });
    }

    PlimoWindowController::Hooks hooks;
    hooks.backgroundUpdateCheck = [this] { updateChecker_->checkInBackground(); };
    hooks.checkForUpdates = [this] { checkForUpdates(); };
    hooks.takePendingOpen = [this] { return takePendingOpen(); };
    windowController_ = std::make_unique<PlimoWindowController>(std::move(hooks));
    // Closing the window gets the same question as the Quit command, and the same flags keep it
    // from being asked twice.
    windowController_->window()->shouldClose = [this] { return shouldTerminate(); };
    // Needs windowController_: the menu bar belongs to its window, and it is handed the log-in
    // action.
    buildMenus();
    // In this branch the ordinary first screen is not chosen yet; that waits for the debug
    // screen's continueToPlimo or showLogin.
    if (developerFacilitiesEnabled() && Config::isDebugMode()) {
        // Asked for at start (--debug, or Alt held): the maintenance screen first.
        windowController_->setRootController(
            new DebugController({.continueToPlimo = [this] { windowController_->chooseRootController(); },
                                 .checkForUpdates = [this] { checkForUpdates(); },
                                 .showLogin = [this] { windowController_->showLogin(); },
                                 .relaunch = [this] { relaunch(); }}));
        windowController_->window()->setWindowTitle(QStringLiteral("Plimo"));
    } else {
        windowController_->chooseRootController();
    }
    updateChecker_->startAutomaticChecks();
    windowController_->window()->show();
    windowController_->window()->raise();

    // Session asks for the size through this function when it wants it. The QPointer makes the
    // answer empty once the window is gone.
    Session::setMainWindowSizeProvider([window = QPointer<VQWindow>(windowController_->window())] {
        return window ? std::optional(std::pair<double, double>(window->width(), window->height())) : std::nullopt;
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppDelegate::applicationStateChanged);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    Config::current()->refreshIfNeeded();

    // Installed only now because handleAppLink() uses windowController_ without a check and may
    // present an alert on its root controller. The links from the command line follow once the
    // handler is in place.
    linkHandler_ = std::make_shared<LinkHandler>(this);
    AppLink::setHandler(linkHandler_);
    for (const QString& link : links) {
        AppLink::dispatch(toStdString(link));
    }
    return std::nullopt;
}

// Null until launch() has made the window controller.
QMenuBar* AppDelegate::menuBar() const { return windowController_ ? windowController_->window()->menuBar() : nullptr; }

void AppDelegate::buildMenus() {
    QMenuBar* bar = windowController_->window()->menuBar();
    QMenu* plimo = bar->addMenu(QStringLiteral("Plimo"));
    plimo->setObjectName(QStringLiteral("plimoMenu"));
    plimo->addAction(QStringLiteral("Check for Updates…"), this, &AppDelegate::checkForUpdates);
    plimo->addSeparator();
    logoutAction_ = plimo->addAction(QStringLiteral("Log In"), this, &AppDelegate::logout);
    logoutAction_->setObjectName(QStringLiteral("logoutAction"));
    clearCachesAction_ = plimo->addAction(QStringLiteral("Clear Image Caches"), this, &AppDelegate::clearImageCaches);
    clearCachesAction_->setObjectName(QStringLiteral("clearCachesAction"));
    // Hidden at first; ShiftWatcher alone decides from here on when it is visible.
    clearCachesAction_->setVisible(false);
    std::vector<QPointer<QAction>> shiftActions{clearCachesAction_};
    if (developerFacilitiesEnabled()) {
        // A submenu is shown and hidden through its menu action, so that is what the watcher gets.
        shiftActions.emplace_back(addDebugMenu(plimo, *windowController_)->menuAction());
    }
    auto* shiftWatcher = new ShiftWatcher(plimo, std::move(shiftActions));
    plimo->installEventFilter(shiftWatcher);
    // Shift may be down before the menu opens, and then no key press reaches the watcher, so the
    // state is read from the keyboard at each opening. This also hides the items again if the last
    // release was missed.
    connect(plimo, &QMenu::aboutToShow, this, [shiftWatcher] {
        shiftWatcher->show((QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0);
    });
    plimo->addSeparator();
    QAction* quit = plimo->addAction(QStringLiteral("Quit"), this, &AppDelegate::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    windowController_->setLogoutAction(logoutAction_);

    // These four have to be in the bar before installCommandItems() is given it.
    bar->addMenu(QStringLiteral("File"));
    bar->addMenu(QStringLiteral("Edit"));
    bar->addMenu(QStringLiteral("View"));
    bar->addMenu(QStringLiteral("Go"));
    CommandRouter::installCommandItems(*bar);
    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(QStringLiteral("Plimo Help"), this, [] { AppLink::openHelp(); });
    // Feedback and the support console need the signed-in dashboard.
    QAction* feedback = help->addAction(QStringLiteral("Send Feedback…"), this, [] {
        if (DashboardController* dashboard = DashboardController::current()) {
            dashboard->showFeedback(QStringLiteral("Plimo support request"), QString());
        }
    });
    feedback->setObjectName(QStringLiteral("sendFeedbackAction"));
    QAction* console = help->addAction(QStringLiteral("Support Console…"), this, [] {
        if (DashboardController* dashboard = DashboardController::current()) {
            dashboard->showSupportConsole();
        }
    });
    console->setObjectName(QStringLiteral("supportConsoleAction"));
    // Worked out at each opening, since signing in or out changes it between two openings. A
    // current dashboard is not enough: it must also be what the window shows.
    connect(help, &QMenu::aboutToShow, this, [this, feedback, console] {
        const bool signedIn = DashboardController::current() != nullptr && dashboardOnScreen(windowController_.get());
        feedback->setEnabled(signedIn);
        console->setEnabled(signedIn);
    });
    QAction* about = help->addAction(QStringLiteral("About Plimo"), this, &AppDelegate::openAboutWindow);
    about->setObjectName(QStringLiteral("aboutAction"));

    if (buildFlavour() == Config::Flavour::alpha) {
        QMenu* alpha = bar->addMenu(QStringLiteral("Alpha"));
        QMenu* services = alpha->addMenu(QStringLiteral("Service"));
        const std::string current = Config::current()->service().name;
        for (const char* name : {"production", "staging", "test", "local"}) {
            QAction* item = services->addAction(QString::fromLatin1(name));
            item->setCheckable(true);
            item->setChecked(current == name);
            // The service in use is ticked but cannot be picked, so a pick means a real change and
            // a restart. Running on "staging", the other three can be chosen.
            item->setEnabled(current != name);
            // Capturing the bare pointer is enough: it points to a string literal, which lives as
            // long as the program.
            connect(item, &QAction::triggered, this, [this, name] { changeService(QString::fromLatin1(name)); });
        }
    }
}

void AppDelegate::applicationStateChanged(Qt::ApplicationState state) {
    if (!windowController_) {
        return;
    }
    // 300 seconds, so syncIfNeeded() is given five minutes as its interval on gaining and on
    // losing the foreground.
    constexpr std::chrono::seconds kSyncInterval{300};
    if (state == Qt::ApplicationActive) {
        Config::current()->refreshIfNeeded();
        if (const std::shared_ptr<Session> session = Session::current()) {
            session->syncIfNeeded(kSyncInterval);
        }
    } else if (const std::shared_ptr<Session> session = Session::current()) {
        // Reached for any state but active. The main context is saved before the sync is asked
        // for, so edits made just before leaving are stored first.
        session->saveMainMOC();
        session->syncIfNeeded(kSyncInterval);
    }
}

// True lets the quit or close go on. False means that a question is on screen, and its answer, not
// this return value, later leads to the quit.
bool AppDelegate::shouldTerminate() {
    log::info("Should terminate");
    // Once quitting is settled, later calls in the same shutdown pass without a second question.
    if (terminating_) {
        return true;
    }
    if (askingToQuit_) {
        return false;  // the question is on screen already
    }
    const std::shared_ptr<Session> session = Session::current();
    const bool dashboard = dashboardOnScreen(windowController_.get());
    if (dashboard) {
        // What is being typed counts among the changes the question is about.
        windowController_->storeOpenEdit();
    }
    // The preference is a string, and only exactly "true" counts; the answer "Quit" with the box
    // ticked writes it below.
    const bool dontAsk = session && session->preference(PreferenceKey::terminateWithChanges) == "true";
    // The pending changes are looked up only when they can matter: not without a session or
    // dashboard, nor when the user has opted out of the question.
    const bool pending = session && dashboard && !dontAsk && session->hasPendingChanges();
    if (quitDecision(session != nullptr, dashboard, dontAsk, pending) == QuitDecision::quitNow) {
        terminating_ = true;
        return true;
    }
    Metrics::track("Pending Changes Prompt");
    askingToQuit_ = true;
    // The question is presented on this window, so it is brought to the front first.
    windowController_->window()->show();
    windowController_->window()->raise();
    windowController_->window()->activateWindow();
    ShellAlert{QStringLiteral("You have unsynced changes"),
               QStringLiteral("Some changes have not been synced to the Plimo cloud. Do you want to finish syncing "
                              "now? Otherwise, the changes will sync next time you open Plimo."),
               QStringLiteral("Don't show again"),
               QString(),
               {{QStringLiteral("Quit"), false}, {QStringLiteral("Finish Syncing"), true}}}
        .present(windowController_->rootController(), [self = QPointer<AppDelegate>(this)](int action, bool dontShow) {
            if (!self) {
                return;
            }
            self->askingToQuit_ = false;
            const std::shared_ptr<Session> current = Session::current();
            // The number is the button's place in the list above: 0 is "Quit", 1 is "Finish
            // Syncing". The tick in the box is stored only with "Quit".
            if (action == 0) {
                if (dontShow && current) {
                    current->set("true", PreferenceKey::terminateWithChanges);
                    // Saved at once because the quit that follows closes the session.
                    current->saveMainMOC();
                }
                self->quitAfterQuestion();
                return;
            }
            // Edit mode pauses the sync: leave it first, or the push would wait
            // for it and the prompt would come back at the next quit.
            if (DashboardController* dashboard = DashboardController::current()) {
                dashboard->leaveEditMode();
            }
            if (current) {
                self->finishSyncingThenQuit(*current);
            }
        });
    return false;
}

// The observer is set before the sync is started, so that even an end that comes at once is
// noticed. The alert stays up meanwhile and is kept in finishingAlert_ for
// syncingBeforeQuitEnded() to dismiss.
void AppDelegate::finishSyncingThenQuit(Session& session) {
    // Each push and upload that ends says so; the last one to carry a change decides.
    sendObserver_.emplace(observeSyncEnds(SyncNotification::sendDidFinishName, this,
                                          [this](bool failed) { syncingBeforeQuitEnded(failed); }));
    finishingAlert_ = ShellAlert::finishingSync().present(windowController_->rootController(),
                                                          [self = QPointer<AppDelegate>(this)](int action, bool) {
                                                              if (!self) {
                                                                  return;
                                                              }
                                                              // Any answer ends the waiting, and from then on
                                                              // syncingBeforeQuitEnded() does nothing. Action 1
                                                              // quits with changes still unsynced; another leaves
                                                              // the program open.
                                                              self->sendObserver_.reset();
                                                              if (action == 1) {
                                                                  self->quitAfterQuestion();
                                                              }
                                                          });
    // With the files that failed before: they go again, and their end decides too.
    session.sync(false);
}

// Runs at the end of each push or upload and has three outcomes: nothing pending quits, success
// with changes left waits on, failure with changes left asks. For one item with a file, the push
// ends with the file still pending and waits; the end of the upload then finds nothing pending and
// quits.
void AppDelegate::syncingBeforeQuitEnded(bool failed) {
    if (!sendObserver_) {
        return;  // answered meanwhile
    }
    const std::shared_ptr<Session> session = Session::current();
    // A session that has gone counts as finished, since it leaves nothing to wait for.
    if (!session || !session->hasPendingChanges()) {
        sendObserver_.reset();
        if (finishingAlert_) {
            finishingAlert_->dismissAlert();
        }
        quitAfterQuestion();
        return;
    }
    if (!failed) {
        return;  // more is on its way: the files of the items just pushed
    }
    // Nothing more carries the changes now: the user decides, knowing why.
    sendObserver_.reset();
    if (finishingAlert_) {
        finishingAlert_->dismissAlert();
    }
    // The session's last error only picks the wording: a failed connection is told apart from
    // other causes, including none recorded.
    const std::optional<SyncError> error = session->syncError();
    ShellAlert::changesNotSynced(error && error->code == SyncError::Code::connectionFailed)
        .present(windowController_->rootController(), [self = QPointer<AppDelegate>(this)](int action, bool) {
            // Action 0 quits although changes remain; otherwise the program stays open.
            if (self && action == 0) {
                self->quitAfterQuestion();
            }
        });
}

void AppDelegate::quitAfterQuestion() {
    // Set before the quit is queued, so a close request during shutdown finds shouldTerminate()
    // already answering true.
    terminating_ = true;
    emit quitting();
    // Queued, not called: this runs inside an alert's or observer's callback, which returns before
    // the event loop handles the quit.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void AppDelegate::quit() {
    if (shouldTerminate()) {
        QCoreApplication::quit();
    }
}

// Connected to aboutToQuit, so it runs however the event loop is left. The order matters: the open
// edit has to be stored while the session is still there, and the session is removed last.
void AppDelegate::applicationWillTerminate() {
    log::info("Will terminate");
    if (windowController_) {
        windowController_->saveFrame();
        // A failure to write the frame is only logged; it must not keep the edit from being stored
        // or the session from closing.
        try {
            // The geometry is binary data, so it is turned into Base64 text to be kept as a
            // string.
            standardDefaults()->set(kDashboardFrame,
                                    windowController_->window()->saveGeometry().toBase64().toStdString());
        } catch (const std::exception& error) {
            log::warning(std::string("Could not save the window frame: ") + error.what());
        }
        // Also when no quit decision came first (a termination signal).
        windowController_->storeOpenEdit();
    }
    Session::removeCurrent();
}

void AppDelegate::handleAppLink(const AppLink& link) {
    VQWindow* window = windowController_->window();
    window->show();
    window->raise();
    window->activateWindow();
    // An update link needs no login, so it is dealt with before the dashboard is looked for.
    if (link.kind() == AppLink::Kind::update) {
        checkForUpdates();
        return;
    }
    if (DashboardController* dashboard = DashboardController::current();
        dashboard != nullptr && dashboardOnScreen(windowController_.get())) {
        // Drops an older parked link, so that it cannot open later on top of this one.
        pendingOpen_.reset();
        dashboard->openAppLink(link);
        return;
    }
    pendingOpen_ = link;  // a later link wins
    // The alert needs a root controller to appear on. With or without it the link stays parked and
    // is handed out by takePendingOpen().
    if (windowController_->rootController() != nullptr) {
        ShellAlert{QStringLiteral("Please Login"),
                   QStringLiteral("You must login to open this link"),
                   std::nullopt,
                   QStringLiteral("Okay"),
                   {}}
            .present(windowController_->rootController());
    }
}

std::optional<AppLink> AppDelegate::takePendingOpen() {
    std::optional<AppLink> link = std::move(pendingOpen_);
    // A moved-from optional still counts as holding a value, so without this reset the same link
    // would be handed out again.
    pendingOpen_.reset();
    return link;
}

void AppDelegate::logout() { windowController_->logOut(); }

void AppDelegate::openAboutWindow() {
    if (!aboutWindow_) {
        // Made without a parent, so it is a separate top-level window, and aboutWindow_ alone owns
        // it.
        aboutWindow_ = std::make_unique<AboutWindow>();
        aboutWindow_->closed = [this] {
            // The window is inside its own close handling: it goes once that is over.
            if (aboutWindow_) {
                // release() empties aboutWindow_ at once, so the next opening builds a new window.
                // The old one, which also holds this very function, lives on until control is back
                // in the event loop.
                aboutWindow_.release()->deleteLater();
            }
        };
    }
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
}

void AppDelegate::clearImageCaches() { ImageStore::shared().clearImageCaches(); }

void AppDelegate::checkForUpdates() { updateChecker_->checkNow(); }

bool AppDelegate::showTypeBadges() {
    const std::optional<nlohmann::json> value = standardDefaults()->object(kShowTypeBadges);
    // Off unless a real boolean true is stored: a missing value, the string "true" or the number 1
    // all read as false.
    return value && value->is_boolean() && value->get<bool>();
}

void AppDelegate::setShowTypeBadges(bool show) { standardDefaults()->set(kShowTypeBadges, show); }

void AppDelegate::changeService(const QString& name) {
    try {
        standardDefaults()->set(kDebugServiceName, toStdString(name));
    } catch (const std::exception& error) {
        log::error(std::string("Could not store the service: ") + error.what());
        // No restart without the stored name: the new process would come up on the old service.
        return;
    }
    relaunch();
}

void AppDelegate::relaunch() {
    // The new process must find the bus name free and the library closed.
    Session::removeCurrent();
    if (instanceBus_) {
        instanceBus_->release();
    }
    // Started without arguments, so neither --debug nor the links of this run are carried over.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    // Set before leaving, so a close request on the way out brings up no question about unsynced
    // changes.
    terminating_ = true;
    QCoreApplication::exit(0);
}

}  // namespace plimo::app
