// Screen cases of the dashboard's shell: the welcome steps, the left navigator in
// its states, the space switcher, the sync-error alerts, the space creation form,
// the about window and the debug screen. The spaces live in a store in memory
// under a session of their own, made current for the program's run.
#include <QApplication>
#include <QMouseEvent>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageLoading.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/UI/Cells/WelcomeCell.hpp"
#include "PlimoApp/UI/Dashboard/CreateSpaceController.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavigatorController.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/ScopeSwitcher.hpp"
#include "PlimoApp/UI/DebugInfo/DebugController.hpp"
#include "PlimoApp/UI/Shell/AboutWindow.hpp"
#include "PlimoApp/UI/Welcome/WelcomeController.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// The builders set up the app's own controllers with just the hooks they need and return the
// outermost widget, which owns the rest. Navigator and switcher cases draw on one image source and
// one session that live for the whole run, so what a case writes to the session is still there for
// the next. Cases with animations install a manual clock before the action, step it forward and
// then give the program's clock back. Cases that need a visible widget show it with the attribute
// that keeps it off the screen.
const QSize kNavigatorScreenSize{900, 660};
const QSize kNavigatorColumnSize{72, 560};

// Made on first use and alive until the program ends, so the plain pointers handed to navigators
// and switchers outlive those widgets.
ColouredImages& colouredImages() {
    static ColouredImages images;
    return images;
}

// The session whose store holds the cases' spaces.
std::shared_ptr<Session> screensSession() {
    static const std::shared_ptr<Session> session = makeScreensSession();
    return session;
}

// Inserts a new space on each call, with both of its statuses active. Leaving out the avatar
// stores an empty optional, which gives a space without a picture address.
std::shared_ptr<Scope> screensScope(const std::string& id, const std::string& name,
                                    std::optional<std::string> avatar = std::nullopt) {
    auto scope = screensSession()->mainMOC()->insertNewObject<Scope>(std::string(Scope::entityName));
    scope->setId(id);
    scope->setName(name);
    scope->setStatus("active");
    scope->setAccessStatus("active");
    scope->setAvatarURL(avatar);
    return scope;
}

// A navigator for `scope` (none: no space) at the left of a grey page area.
std::unique_ptr<QWidget> navigatorCase(std::shared_ptr<Scope> scope, bool errors) {
    std::shared_ptr<Session> session = screensSession();
    // The session is shared between cases, so the notice is written either way: a case without
    // errors clears the text that an earlier one left.
    session->setAppNotifications(errors ? std::optional<std::string>("<p>Notice</p>") : std::nullopt);
    if (errors) {
        session->debug_setSyncError(SyncError::Code::connectionFailed);
    }
    auto host = std::make_unique<QWidget>();
    host->resize(kNavigatorColumnSize);
    NavigatorController::Host hooks;
    // The hook holds its own copy of the shared pointer, so the space lives as long as the
    // navigator can ask for it. With no space it returns null.
    hooks.scope = [scope] { return scope; };
    // The host is the Qt parent and deletes the navigator, which is why a bare new is enough here.
    auto* navigator = new NavigatorController(hooks, &colouredImages(), host.get());
    navigator->setGeometry(QRect(QPoint(), kNavigatorColumnSize));
    navigator->reloadData();
    // A home point needs a space, so without one the selection is left untouched.
    if (scope) {
        navigator->updateSelection(NavPoint::home(scope));
    }
    return host;
}

// Builds a list of made-up spaces and narrows it by `filter` as if it had been typed. Ignoring
// case, "de" occurs in two of the names, "Acme Design" and "Design System", and "zz" in none.
std::unique_ptr<QWidget> switcherCase(int spaces, const QString& filter) {
    std::vector<std::shared_ptr<Scope>> scopes;
    const char* colours[] = {"#ff6161", "#5586ff", "#4cc38a", "#ffc14d"};
    const char* names[] = {"Acme Design", "Brand Team", "Cloud Ops",  "Design System", "Editorial", "Finance",
                           "Growth",      "Hardware",   "Interfaces", "Journeys",      "Kiosk",     "Labs"};
    // Names repeat after twelve, and every third space has an avatar whose colour is written into
    // its address. For 12 spaces these are numbers 0, 3, 6 and 9, with colour indexes 0, 3, 2 and
    // 1, so number 9 gets #5586ff.
    for (int i = 0; i < spaces; ++i) {
        scopes.push_back(
            screensScope("sw" + std::to_string(i), names[i % 12],
                         i % 3 == 0 ? std::optional<std::string>(std::string("https://x/") + colours[i % 4] + ".png")
                                    : std::nullopt));
    }
    auto switcher = std::make_unique<ScopeSwitcher>();
    switcher->setImageSource(&colouredImages());
    // The second space is the current one, so `spaces` must be 0 or at least 2; with 1 the index
    // would run past the end.
    switcher->setCurrentScope(scopes.empty() ? nullptr : scopes[1]);
    switcher->setScopes(scopes);
    switcher->focusMenu();
    if (!filter.isEmpty()) {
        switcher->insertText(filter);
    }
    // The size hint is read last, once the spaces and the filter are in place, so that it can
    // follow the rows that are left.
    switcher->resize(switcher->sizeHint());
    return switcher;
}

// The alert function takes no code, so the error is put into the session before the call.
std::unique_ptr<QWidget> syncAlertCase(SyncError::Code code) {
    auto host = std::make_unique<QWidget>();
    host->resize(kNavigatorScreenSize);
    // Has to be set before show(): the host then counts as visible, and so do children shown in
    // it, but no window opens on the screen.
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->show();
    screensSession()->debug_setSyncError(code);
    NavigatorController::Host hooks;
    // A raw pointer is enough, since the navigator is a child of the host and cannot outlive it.
    hooks.view = [raw = host.get()] { return raw; };
    auto* navigator = new NavigatorController(hooks, &colouredImages(), host.get());
    navigator->setGeometry(0, 0, 72, kNavigatorScreenSize.height());
    // Installed before the alert is asked for, so that its animations start on this clock. The
    // cast two lines below relies on this too, as it is valid only while a ManualClock is the
    // current one.
    UIClock::install(std::make_unique<ManualClock>());
    navigator->showSyncErrorAlert();
    static_cast<ManualClock&>(UIClock::current()).advanceInSteps(1, AnimationEngine::kFrameInterval);
    UIClock::install(nullptr);
    return host;
}

// Shows one cell without the screen around it. Picture and title are both looked up by step, so a
// new step needs an entry in each lookup.
std::unique_ptr<QWidget> welcomeCellCase(WelcomeStep step) {
    auto cell = std::make_unique<WelcomeCell>();
    cell->setStep(step);
    cell->setImage(iconImage(welcomeImageName(step), QSize(480, 320), 2));
    cell->setTitle(welcomeTitle(step));
    return cell;
}

// Walks the whole screen forward by `presses` steps: 0 shows the first, 1 the second and 3 the
// fourth.
std::unique_ptr<QWidget> welcomeScreenCase(int presses) {
    ensureScreensConfig();
    // The clock comes before the screen is constructed, so whatever the screen starts on its own
    // also runs on it.
    UIClock::install(std::make_unique<ManualClock>());
    auto screen = std::make_unique<WelcomeController>(WelcomeController::Hooks{});
    screen->resize(kNavigatorScreenSize);
    screen->setAttribute(Qt::WA_DontShowOnScreen);
    screen->show();
    QApplication::processEvents();  // the screen hears that it appeared
    // This reference is good only until the program's clock is put back at the end.
    auto& clock = static_cast<ManualClock&>(UIClock::current());
    clock.advanceInSteps(1, AnimationEngine::kFrameInterval);
    // Every press gets a second of its own in frame-sized steps, so one change can play out before
    // the next begins. Three presses make four seconds in all, counting the one after the screen
    // appeared.
    for (int i = 0; i < presses; ++i) {
        screen->nextButtonSelected();
        clock.advanceInSteps(1, AnimationEngine::kFrameInterval);
    }
    UIClock::install(nullptr);
    return screen;
}

std::unique_ptr<QWidget> createFormCase(bool cancel) {
    auto form = std::make_unique<CreateSpaceController>();
    form->restoreState();
    // Set after restoreState, so the case has the last word on whether the button shows.
    form->cancelButton()->setVisible(cancel);
    return form;
}

// The revealed form is reached the way a user gets there, by pressing on the logo kRevealCount
// times.
std::unique_ptr<QWidget> debugCase(bool revealed) {
    ensureScreensConfig();
    auto screen = std::make_unique<DebugController>(DebugController::Hooks{});
    screen->resize(kNavigatorScreenSize);
    if (revealed) {
        screen->setAttribute(Qt::WA_DontShowOnScreen);
        // Showing the screen first lets pending layout run, so the logo has its final place when
        // its centre is read.
        screen->show();
        // The logo's geometry is in its parent's coordinates and is used here as a point of the
        // screen, which holds as long as the logo is a direct child of the screen.
        const QPointF logo = screen->logoView()->geometry().center();
        for (int i = 0; i < DebugController::kRevealCount; ++i) {
            // A fresh event for each round, because an event carries its accepted state with it.
            // sendEvent delivers at once and does not take ownership, so the event can live on the
            // stack.
            QMouseEvent press(QEvent::MouseButtonPress, logo, screen->mapToGlobal(logo), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(screen.get(), &press);
        }
    }
    return screen;
}

// These constants must stay above the registrar: objects at namespace scope are initialised from
// top to bottom within a file, and the table copies their values.
const QString kWelcome = QStringLiteral("Welcome");
const QString kDashboard = QStringLiteral("Dashboard");
const QString kDebug = QStringLiteral("Debug");
const QSize kCellSize{640, 460};

// Spaces are made inside the lambdas, so nothing is inserted into the store while the table is
// being built at program load.
const ScreenCaseRegistrar registrar({
    {kWelcome, QStringLiteral("step-welcome"), kCellSize, [] { return welcomeCellCase(WelcomeStep::welcome); }},
    {kWelcome, QStringLiteral("step-build"), kCellSize, [] { return welcomeCellCase(WelcomeStep::build); }},
    {kWelcome, QStringLiteral("step-share"), kCellSize, [] { return welcomeCellCase(WelcomeStep::share); }},
    {kWelcome, QStringLiteral("step-use"), kCellSize, [] { return welcomeCellCase(WelcomeStep::use); }},
    {kWelcome, QStringLiteral("step-sketch-check-box"), kCellSize, [] { return welcomeCellCase(WelcomeStep::sketch); }},
    {kWelcome, QStringLiteral("screen-first"), kNavigatorScreenSize, [] { return welcomeScreenCase(0); }},
    {kWelcome, QStringLiteral("screen-second-with-back"), kNavigatorScreenSize, [] { return welcomeScreenCase(1); }},
    {kWelcome, QStringLiteral("screen-get-started"), kNavigatorScreenSize, [] { return welcomeScreenCase(3); }},
    {kDashboard, QStringLiteral("navigator-no-space"), kNavigatorColumnSize,
     [] { return navigatorCase(nullptr, false); }},
    {kDashboard, QStringLiteral("navigator-space-avatar"), kNavigatorColumnSize,
     [] { return navigatorCase(screensScope("n1", "Acme", "https://x/#5586ff.png"), false); }},
    {kDashboard, QStringLiteral("navigator-status-buttons"), kNavigatorColumnSize,
     [] { return navigatorCase(screensScope("n2", "Acme"), true); }},
    {kDashboard, QStringLiteral("switcher-twelve-spaces"), QSize(280, 400), [] { return switcherCase(12, {}); }},
    {kDashboard, QStringLiteral("switcher-filtered"), QSize(280, 240),
     [] { return switcherCase(12, QStringLiteral("de")); }},
    {kDashboard, QStringLiteral("switcher-no-results"), QSize(280, 160),
     [] { return switcherCase(12, QStringLiteral("zz")); }},
    {kDashboard, QStringLiteral("switcher-no-spaces"), QSize(280, 120), [] { return switcherCase(0, {}); }},
    {kDashboard, QStringLiteral("sync-error-offline"), kNavigatorScreenSize,
     [] { return syncAlertCase(SyncError::Code::connectionFailed); }},
    {kDashboard, QStringLiteral("sync-error-generic"), kNavigatorScreenSize,
     [] { return syncAlertCase(SyncError::Code::serverError); }},
    {kDashboard, QStringLiteral("create-space"), QSize(700, 500), [] { return createFormCase(false); }},
    {kDashboard, QStringLiteral("create-space-with-cancel"), QSize(700, 500), [] { return createFormCase(true); }},
    {kDashboard, QStringLiteral("about-window"), QSize(AboutWindow::kWidth, AboutWindow::kHeight),
     [] {
         ensureScreensConfig();
         return std::make_unique<AboutWindow>();
     }},
    {kDebug, QStringLiteral("debug-screen"), kNavigatorScreenSize, [] { return debugCase(false); }},
    {kDebug, QStringLiteral("debug-screen-revealed"), kNavigatorScreenSize, [] { return debugCase(true); }},
});

}  // namespace
}  // namespace plimo::app::screens
