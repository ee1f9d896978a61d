// Screen cases of the application shell: the login and sign-up form in its
// states, the progress and error screens, and the alert shown when another
// flavour of Plimo runs. Animations run on a manual clock to their end.
#include <QCheckBox>

#include "PlimoApp/NoTitleWindow.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQProgressView.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Login/LoginController.hpp"
#include "PlimoApp/UI/Shell/ExpiredController.hpp"
#include "PlimoApp/UI/Shell/SessionProgressController.hpp"
#include "PlimoApp/UI/Shell/ShellAlert.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Produces the shell's screens in repeatable states and registers a maker for each. Login,
// sign-up, progress and error screens pass through settled(), which creates the screen under a
// manual clock, shows it without a desktop window, advances time by a set amount and then restores
// the normal clock. The small functions below supply a lambda that builds the controller and fills
// in its state, so this happens while the manual clock is in force. Alerts take another way: they
// make their own window and are shown without a change of clock or size.
const QSize kScreenSize{900, 660};

// Makes the screen on a manual clock, runs its animations for `seconds`, stops
// the rings where they stand and gives the program's clock back.
template <typename Make>
std::unique_ptr<QWidget> settled(double seconds, Make make) {
    // Installed before the screen is made, so animations started in a constructor or while the
    // form is filled in also run on this clock.
    UIClock::install(std::make_unique<ManualClock>());
    std::unique_ptr<QWidget> screen = make();
    screen->resize(kScreenSize);
    // The screen still gets its show event and layout, but nothing appears on the desktop. The
    // attribute has to precede show().
    screen->setAttribute(Qt::WA_DontShowOnScreen);
    screen->show();
    // The cast relies on the ManualClock installed above still being the current one, so `make`
    // must not install another. Time moves in frame-sized steps rather than one jump, so
    // animations pass through their intermediate frames.
    static_cast<ManualClock&>(UIClock::current()).advanceInSteps(seconds, AnimationEngine::kFrameInterval);
    // A ring may turn without end, so advancing the clock cannot finish it. Its animations are
    // removed while the manual clock is still installed; left in place, they would move on with
    // the normal clock and the picture would depend on when it was taken.
    for (auto* ring : screen->findChildren<VQProgressView*>()) {
        // Animations are registered per object, so those of the ring's inner objects, at any
        // depth, have to be removed as well as the ring's own.
        for (QObject* child : ring->findChildren<QObject*>()) {
            AnimationEngine::shared().removeAll(child);
        }
        AnimationEngine::shared().removeAll(ring);
    }
    // Comes last, after nothing on the rings depends on the clock any more.
    UIClock::install(nullptr);
    return screen;
}

// One second of clock time lets the form's opening animations finish; the login cases and the
// sign-up case all use it.
std::unique_ptr<QWidget> loginEmpty() {
    return settled(1, [] { return std::make_unique<LoginController>(); });
}

std::unique_ptr<QWidget> loginFilled() {
    return settled(1, [] {
        auto form = std::make_unique<LoginController>();
        form->emailField()->setText(QStringLiteral("ada@example.com"));
        form->passwordField()->setText(QStringLiteral("secret1"));
        return form;
    });
}

// Continues with an address but no password, so the message comes from the form's own handling; no
// server error is passed in, unlike in signUpFieldErrors.
std::unique_ptr<QWidget> loginMessages() {
    return settled(1, [] {
        auto form = std::make_unique<LoginController>();
        form->emailField()->setText(QStringLiteral("ada@example.com"));
        form->continueSelected();
        return form;
    });
}

// Same input as loginFilled, so the two pictures differ just in the state of the running request.
std::unique_ptr<QWidget> loginBusy() {
    return settled(1, [] {
        auto form = std::make_unique<LoginController>();
        form->emailField()->setText(QStringLiteral("ada@example.com"));
        form->passwordField()->setText(QStringLiteral("secret1"));
        form->setDoingRequest(true);
        return form;
    });
}

std::unique_ptr<QWidget> signUpFieldErrors() {
    return settled(1, [] {
        auto form = std::make_unique<LoginController>();
        // The form starts as a login form, so it is switched to sign-up before the name and
        // company are filled in.
        form->formToggleSelected();
        form->nameField()->setText(QStringLiteral("Ada Lovelace"));
        form->companyField()->setText(QStringLiteral("Analytical Engines"));
        form->emailField()->setText(QStringLiteral("ada@example.com"));
        // Five characters, one fewer than the six the password message below asks for, so the
        // input and the error agree.
        form->passwordField()->setText(QStringLiteral("short"));
        form->agreeToggle()->setChecked(true);
        SyncError error(SyncError::Code::userAlreadyExists, std::string("Refused"));
        // The raw error has the shape of a server answer: "field_errors" maps a field's name to a
        // list of objects, each with a "message". The extra braces create that list, so keep them
        // when adding a field.
        error.setRawError(
            nlohmann::json{{"field_errors",
                            {{"email", {{{"message", "An account already exists for this email address"}}}},
                             {"password", {{{"message", "Passwords need at least 6 characters"}}}}}}});
        form->showServerError(error);
        return form;
    });
}

// The clock stops after 0.3 seconds, which catches the ring partway through its movement.
std::unique_ptr<QWidget> progressScreen() {
    return settled(0.3, [] {
        auto screen = std::make_unique<SessionProgressController>();
        screen->setMessage(QStringLiteral("Waiting for another Plimo process (pid 4242)"));
        return screen;
    });
}

// No time is advanced, so the screen is taken as it stands right after being shown. `startOver` is
// passed on to the screen; of the cases below, the failed migration sets it.
std::unique_ptr<QWidget> errorScreen(ConfigError error, bool startOver) {
    return settled(0, [=] {
        auto screen = std::make_unique<ExpiredController>();
        screen->configure(error, startOver);
        return screen;
    });
}

// Builds its alert by hand, whereas the other alerts come ready-made from ShellAlert through
// ownWindowAlert. Its window is the returned widget.
std::unique_ptr<QWidget> otherFlavourAlert() {
    auto* alert = new AlertController(QStringLiteral("Oops"),
                                      StyledText("It looks like you already have another version of Plimo open. You "
                                                 "can only use one version at a time."),
                                      std::nullopt, QStringLiteral("Okay"));
    std::unique_ptr<NoTitleWindow> window = alert->makeOwnWindow();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    return window;
}

// make() creates a new alert on each call, so the same description can be shown more than once.
std::unique_ptr<QWidget> ownWindowAlert(const ShellAlert& alert) {
    std::unique_ptr<NoTitleWindow> window = alert.make()->makeOwnWindow();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    return window;
}

// Alert sizes differ with the length of their text, while the full screens share kScreenSize, the
// size settled() gives them.
const ScreenCaseRegistrar registrar({
    {QStringLiteral("Shell"), QStringLiteral("login-empty"), kScreenSize, loginEmpty},
    {QStringLiteral("Shell"), QStringLiteral("login-filled"), kScreenSize, loginFilled},
    {QStringLiteral("Shell"), QStringLiteral("login-message"), kScreenSize, loginMessages},
    {QStringLiteral("Shell"), QStringLiteral("login-busy"), kScreenSize, loginBusy},
    {QStringLiteral("Shell"), QStringLiteral("sign-up-field-errors"), kScreenSize, signUpFieldErrors},
    {QStringLiteral("Shell"), QStringLiteral("progress-waiting"), kScreenSize, progressScreen},
    {QStringLiteral("Shell"), QStringLiteral("error-account-disabled"), kScreenSize,
     [] { return errorScreen(ConfigError::accountDisabled, false); }},
    {QStringLiteral("Shell"), QStringLiteral("error-migration-failed"), kScreenSize,
     [] { return errorScreen(ConfigError::migrationFailed, true); }},
    {QStringLiteral("Shell"), QStringLiteral("error-no-space"), kScreenSize,
     [] {
         // Written out here because this screen is set up by configureNoSpace(), which takes no
         // error value, so errorScreen cannot serve it.
         return settled(0, [] {
             auto screen = std::make_unique<ExpiredController>();
             screen->configureNoSpace();
             return screen;
         });
     }},
    {QStringLiteral("Shell"), QStringLiteral("error-expired-app-version"), kScreenSize,
     [] { return errorScreen(ConfigError::expiredAppVersion, false); }},
    {QStringLiteral("Shell"), QStringLiteral("oops-other-flavour"), QSize(420, 160), otherFlavourAlert},
    {QStringLiteral("Shell"), QStringLiteral("quit-finishing-sync"), QSize(420, 180),
     [] { return ownWindowAlert(ShellAlert::finishingSync()); }},
    {QStringLiteral("Shell"), QStringLiteral("quit-changes-not-synced"), QSize(420, 200),
     [] { return ownWindowAlert(ShellAlert::changesNotSynced(true)); }},
    {QStringLiteral("Shell"), QStringLiteral("keyring-prompt-dismissed"), QSize(420, 200),
     [] { return ownWindowAlert(ShellAlert::keyringDismissed()); }},
});

}  // namespace
}  // namespace plimo::app::screens
