// The shell's rules as tables: which service a start uses, which flavours must not
// run together, when quitting asks, what the error screen offers, and the login
// form's messages, heights, keyboard chain and Edit menu driven with real input.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <vector>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/PinLayout.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Login/LoginController.hpp"
#include "PlimoApp/UI/Shell/AppDelegate.hpp"
#include "PlimoApp/UI/Shell/AppFlavour.hpp"
#include "PlimoApp/UI/Shell/ExpiredController.hpp"
#include "PlimoApp/UI/Shell/UpdateChecker.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;
using Flavour = Config::Flavour;

// Alpha takes its service name from the debug default, while release and beta take theirs from the
// setting; a source that belongs to another flavour is skipped, not used as a fallback. With debug
// default "test" and setting "staging", alpha gives "test"; with only "staging" set, alpha gives
// "local". A name that is not a known service, such as "moon", also ends as "local".
TEST(ShellRules, TheServiceComesFromTheFlavoursOwnSettingAndIsLocalOtherwise) {
    struct Case {
        const char* name;
        Flavour flavour;
        std::optional<std::string> debugServiceName;
        std::optional<std::string> serviceSetting;
        std::string expected;
    };
    const Case cases[] = {
        {"release, nothing set", Flavour::release, std::nullopt, std::nullopt, "local"},
        {"release reads the setting", Flavour::release, std::nullopt, "staging", "staging"},
        {"release ignores the debug default", Flavour::release, "test", std::nullopt, "local"},
        {"beta reads the setting", Flavour::beta, "test", "production", "production"},
        {"alpha reads the debug default", Flavour::alpha, "test", "staging", "test"},
        {"alpha ignores the setting", Flavour::alpha, std::nullopt, "staging", "local"},
        {"an unknown name", Flavour::release, std::nullopt, "moon", "local"},
    };
    for (const Case& c : cases) {
        // The rows share a single expectation, so the trace puts the row's name into a failure
        // message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseServiceName(c.flavour, c.debugServiceName, c.serviceSetting), c.expected);
    }
}

// The lists are compared as vectors, so both the identifiers and their order are fixed. A
// flavour's own identifier must not appear in its list, or it would count itself as a conflict.
TEST(ShellRules, AlphaRunsBesideTheOthersWhileReleaseAndBetaRefuseEveryOtherFlavour) {
    EXPECT_TRUE(conflictingBundleIdentifiers(Flavour::alpha).empty());
    EXPECT_EQ(conflictingBundleIdentifiers(Flavour::release),
              (std::vector<std::string>{"com.plimoapp.Plimo.alpha", "com.plimoapp.Plimo.beta"}));
    // Beta has the same alpha entry first, then release's identifier in the place where release
    // lists beta's.
    EXPECT_EQ(conflictingBundleIdentifiers(Flavour::beta),
              (std::vector<std::string>{"com.plimoapp.Plimo.alpha", "com.plimoapp.Plimo"}));
    EXPECT_EQ(flavourTraits(Flavour::beta).linkScheme, "plimo-beta");
    EXPECT_EQ(flavourTraits(Flavour::alpha).appcastPath, "/appcast/alpha");
    // The base address may or may not end in a slash, and the joined result must have exactly one
    // slash before the path. The release base here ends in one and the beta base does not, so the
    // two lines cover both joins.
    EXPECT_EQ(updateFeedURL(Flavour::release, "https://plimoapp.com/"), "https://plimoapp.com/appcast/");
    EXPECT_EQ(updateFeedURL(Flavour::beta, "http://127.0.0.1:8080"), "http://127.0.0.1:8080/appcast/beta");
    EXPECT_EQ(buildFlavour(), Flavour::release) << "the test build is the release flavour";
}

// Each row supplies only the items of a feed, which the loop wraps in a shared head and closing
// tags before reading. A row expects either a release or, with no value, the error for a feed
// without versions.
TEST(ShellRules, AnUpdateFeedNamesItsNewestVersionWithAWebDownloadOnly) {
    // The items use the "s" prefix, so the root element must bind it to its namespace here. The
    // channel and root are left open on purpose; the loop closes them after the items.
    const std::string head =
        R"(<?xml version="1.0"?><rss version="2.0" xmlns:s="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>)";
    struct Case {
        const char* name;
        std::string items;
        std::optional<FeedRelease> newest;
    };
    // Builds are compared as numbers: 12 beats 9, although "9" would sort after "12" as text, and
    // it stands in the middle so that neither the first nor the last item wins by position. An
    // item without a short version uses its build as the version text, so 4 gives "4". A refused
    // link empties the address but keeps the release, while "x4" is not read as 4 and leaves
    // nothing to report.
    const std::vector<Case> cases = {
        {"newest of several, in any order",
         "<item><s:version>7</s:version><s:shortVersionString>1.7</s:shortVersionString><link>https://a/7</link></item>"
         "<item><s:version>12</s:version><s:shortVersionString>1.12</s:shortVersionString><link>https://a/12</link></"
         "item>"
         "<item><s:version>9</s:version><link>https://a/9</link></item>",
         FeedRelease{12, "1.12", "https://a/12"}},
        {"the enclosure's attributes",
         R"(<item><enclosure url="https://a/e.deb" s:version="3" s:shortVersionString="0.3"/></item>)",
         FeedRelease{3, "0.3", "https://a/e.deb"}},
        {"a link that is no web address is dropped",
         "<item><s:version>4</s:version><link>file:///etc/passwd</link></item>", FeedRelease{4, "4", ""}},
        {"no readable build", "<item><s:version>x4</s:version></item>", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FeedReading reading = readUpdateFeed(head + c.items + "</channel></rss>");
        // This must stop the test on a mismatch, because the branch below dereferences both
        // optionals. The reader's error text is printed with the failure to explain an unexpected
        // empty result.
        ASSERT_EQ(reading.newest.has_value(), c.newest.has_value()) << reading.error;
        if (c.newest) {
            EXPECT_EQ(reading.newest->build, c.newest->build);
            EXPECT_EQ(reading.newest->version, c.newest->version);
            EXPECT_EQ(reading.newest->downloadURL, c.newest->downloadURL);
        } else {
            EXPECT_EQ(reading.error, "The update feed lists no version.");
        }
    }
}

// Asking needs a session, the dashboard and pending changes all present, and the "don't ask"
// choice absent. The last row meets all four conditions; each of the three rows before it changes
// a single flag and falls back to quitting at once.
TEST(ShellRules, QuittingAsksOnlyWithUnsyncedChangesOnTheDashboard) {
    struct Case {
        const char* name;
        bool session, dashboard, dontAsk, pending;
        QuitDecision expected;
    };
    const Case cases[] = {
        {"no session", false, false, false, true, QuitDecision::quitNow},
        {"the login form or the welcome screen", true, false, false, true, QuitDecision::quitNow},
        {"nothing unsynced", true, true, false, false, QuitDecision::quitNow},
        {"don't show again", true, true, true, true, QuitDecision::quitNow},
        {"unsynced changes on the dashboard", true, true, false, true, QuitDecision::askFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quitDecision(c.session, c.dashboard, c.dontAsk, c.pending), c.expected);
    }
}

TEST(ShellRules, TheErrorScreenOffersWhatEachErrorAllows) {
    struct Case {
        ConfigError error;
        // This is a fragment that the message must contain, not the whole text, so wording around
        // it can change without touching the table.
        const char* message;
        const char* primary;
        ExpiredAction primaryAction;
        // No value means that the screen has no second button. The action in such a row is only a
        // filler and is not compared.
        std::optional<QString> secondary;
        ExpiredAction secondaryAction;
    };
    const ExpiredAction updates = ExpiredAction::checkForUpdates;
    const Case cases[] = {
        {ConfigError::catalogInvalid, "Your account has been used with a newer, incompatible version",
         "Check For Updates", updates, QStringLiteral("Logout"), ExpiredAction::logout},
        {ConfigError::previousVersion, "Your account has been used with a newer, incompatible version",
         "Check For Updates", updates, QStringLiteral("Logout"), ExpiredAction::logout},
        {ConfigError::migrationFailed, "There was a problem updating your library.", "Check For Updates", updates,
         QStringLiteral("Logout"), ExpiredAction::logout},
        {ConfigError::backwardMigration, "not backwards compatible", "Check For Updates", updates, std::nullopt,
         ExpiredAction::help},
        {ConfigError::invalidCDStore, "It looks like your account is not valid", "Check For Updates", updates,
         QStringLiteral("Help"), ExpiredAction::help},
        {ConfigError::expiredAppVersion, "This version of Plimo is no longer supported.", "Check For Updates", updates,
         QStringLiteral("Help"), ExpiredAction::help},
        {ConfigError::accountDisabled, "Your account has been disabled. Login with a different account.", "Login",
         ExpiredAction::logout, std::nullopt, ExpiredAction::help},
        {ConfigError::sessionExpired, "Your session has expired. Please log in again.", "Login", ExpiredAction::logout,
         QStringLiteral("Help"), ExpiredAction::help},
        {ConfigError::unknown, "An unknown error occurred opening Plimo.", "Check For Updates", updates,
         QStringLiteral("Help"), ExpiredAction::help},
        {ConfigError::missingCDModel, "An unknown error occurred opening Plimo.", "Check For Updates", updates,
         QStringLiteral("Help"), ExpiredAction::help},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(caseName(c.error)));
        const ExpiredContent content = expiredContent(c.error);
        EXPECT_TRUE(content.message.contains(QString::fromUtf8(c.message))) << content.message.toStdString();
        EXPECT_EQ(content.primaryTitle, QString::fromUtf8(c.primary));
        EXPECT_EQ(content.primary, c.primaryAction);
        // Comparing the optionals directly also fails when a button title appears where none is
        // expected, or the reverse.
        EXPECT_EQ(content.secondaryTitle, c.secondary);
        if (c.secondary) {
            EXPECT_EQ(content.secondary, c.secondaryAction);
        }
    }
}

// One screen is configured three times, so each call has to undo what the one before it left
// visible.
TEST(ShellRules, ConfiguringTheErrorScreenAgainShowsOnlyTheSecondError) {
    ExpiredController screen;
    screen.configure(ConfigError::sessionExpired);
    // Proves that the second button is showing first; otherwise finding it hidden after the next
    // call would say nothing about the reset.
    EXPECT_FALSE(screen.secondaryButton()->isHidden());
    screen.configure(ConfigError::backwardMigration);
    EXPECT_EQ(screen.title(), QStringLiteral("Uh Oh"));
    EXPECT_TRUE(screen.message().contains(QStringLiteral("not backwards compatible")));
    EXPECT_EQ(screen.primaryButton()->title(), QStringLiteral("Check For Updates"));
    EXPECT_TRUE(screen.secondaryButton()->isHidden());
    EXPECT_TRUE(screen.startOverButton()->isHidden());

    std::vector<ExpiredAction> chosen;
    QObject::connect(&screen, &ExpiredController::actionChosen,
                     [&](ExpiredAction action) { chosen.push_back(action); });
    // The second argument adds the start-over button, which the earlier calls left hidden. This
    // error also has a second button, so the one hidden by the previous call must come back.
    screen.configure(ConfigError::migrationFailed, true);
    // The simulated clicks aim at the centre of each button, so the screen gets a size and is
    // shown first to give the buttons their places.
    screen.resize(800, 600);
    screen.show();
    QTest::mouseClick(screen.startOverButton(), Qt::LeftButton);
    QTest::mouseClick(screen.secondaryButton(), Qt::LeftButton);
    // Comparing the whole list checks the order of the clicks and that each click reported its
    // action exactly once.
    EXPECT_EQ(chosen, (std::vector<ExpiredAction>{ExpiredAction::startOver, ExpiredAction::logout}));
}

// One name stands alone, two are joined by an ampersand, and with three a comma separates the
// earlier names while the ampersand stays before the last.
TEST(ShellRules, MissingFieldsAreListedInTheirOrder) {
    EXPECT_EQ(missingFieldsMessage({"email"}), QStringLiteral("Enter your email"));
    EXPECT_EQ(missingFieldsMessage({"name", "password"}), QStringLiteral("Enter your name & password"));
    EXPECT_EQ(missingFieldsMessage({"email", "name", "password"}), QStringLiteral("Enter your email, name & password"));
}

// Gives each test a new form in a shown window, since focus and real key events depend on one.
// Tests that move the form between modes call settle() before reading heights, because the
// animations run on the test clock.
class LoginForm : public ::testing::Test {
protected:
    void SetUp() override {
        form_.resize(1120, 720);
        form_.show();
        // A fatal failure in SetUp keeps the test body from running, so no test sends input to a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    }

    // Runs the form's animations to their ends.
    void settle() { testClock().advanceInSteps(1, AnimationEngine::kFrameInterval); }

    // A field's error state is read from its container's background colour, not from the text
    // field itself.
    bool marked(VQView* container) { return container->backgroundColor() == LoginController::fieldErrorColor(); }

    LoginController form_;
};

TEST_F(LoginForm, OpensForLoggingInWithTheEmailFieldFocusedAndTheSignUpFieldsOff) {
    EXPECT_FALSE(form_.isSigningUp());
    // Focus arrives through the event loop some time after the window is exposed, so it is polled
    // for rather than read once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_.emailField()->hasFocus(); }));
    EXPECT_FALSE(form_.nameField()->isEnabled());
    EXPECT_FALSE(form_.companyField()->isEnabled());
    // This is the height at opening only. Returning from sign-up mode ends at 84, so the two
    // values are checked in separate tests.
    EXPECT_DOUBLE_EQ(form_.formHeightConstraint()->constant(), 88);
    EXPECT_DOUBLE_EQ(form_.actionTopConstraint()->constant(), 36);
    EXPECT_DOUBLE_EQ(form_.formDescriptionHeight()->constant(), 36);
    EXPECT_EQ(form_.submitButton()->title(), QStringLiteral("Log in"));
    EXPECT_EQ(form_.methodToggleButton()->title(), QStringLiteral("Create account instead"));
    EXPECT_TRUE(form_.productEmailToggle()->isChecked());
}

TEST_F(LoginForm, SwitchingModesAnimatesTheThreeHeightsTogether) {
    QTest::mouseClick(form_.methodToggleButton(), Qt::LeftButton);
    // Checked before the clock moves: the click must start an animation under this key, not set
    // the height directly. After settle() only the final value could be seen.
    EXPECT_TRUE(AnimationEngine::shared().has(form_.formHeightConstraint(), QStringLiteral("HeightAnim")));
    settle();
    EXPECT_DOUBLE_EQ(form_.formHeightConstraint()->constant(), 180);
    EXPECT_DOUBLE_EQ(form_.actionTopConstraint()->constant(), 96);
    EXPECT_DOUBLE_EQ(form_.formDescriptionHeight()->constant(), 80);
    // Focus follows the mode: signing up starts at the name field, and logging in returns to the
    // e-mail field.
    EXPECT_TRUE(form_.nameField()->hasFocus());
    EXPECT_EQ(form_.submitButton()->title(), QStringLiteral("Create account"));
    EXPECT_EQ(form_.methodToggleButton()->title(), QStringLiteral("Log in instead"));
    EXPECT_FALSE(form_.forgotPasswordButton()->isEnabled());

    QTest::mouseClick(form_.methodToggleButton(), Qt::LeftButton);
    settle();
    // The return trip ends at 84, not at the opening 88, while the other two heights go back to
    // the 36 they opened with.
    EXPECT_DOUBLE_EQ(form_.formHeightConstraint()->constant(), 84);
    EXPECT_DOUBLE_EQ(form_.actionTopConstraint()->constant(), 36);
    EXPECT_DOUBLE_EQ(form_.formDescriptionHeight()->constant(), 36);
    EXPECT_TRUE(form_.emailField()->hasFocus());
}

// Each row types into the three fields, submits, and then checks the message, the marks and that
// no request began. The marks are compared both ways, so a filled field that is wrongly marked
// fails as well as an empty one that is not.
TEST_F(LoginForm, EmptyFieldsAreNamedAndMarkedAndNothingIsSent) {
    struct Case {
        const char* name;
        bool signingUp;
        const char* email;
        const char* fullName;
        const char* password;
        const char* message;
        bool emailMarked, nameMarked, passwordMarked;
    };
    // A password of three spaces counts as missing. The name is asked for only when signing up:
    // with nothing typed, logging in lists two fields and leaves the name unmarked, while signing
    // up lists all three.
    const Case cases[] = {
        {"log in, nothing typed", false, "", "", "", "Enter your email & password", true, false, true},
        {"log in, a password of spaces", false, "a@b.c", "", "   ", "Enter your password", false, false, true},
        {"log in, no e-mail", false, "", "", "pw", "Enter your email", true, false, false},
        {"sign up, nothing typed", true, "", "", "", "Enter your email, name & password", true, true, true},
        {"sign up, name and password missing", true, "a@b.c", "", "", "Enter your name & password", false, true, true},
        {"sign up, only the e-mail missing", true, "", "Ada", "pw", "Enter your email", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each row keeps typed text, marks and the chosen mode from carrying over
        // into the next one.
        LoginController form;
        form.resize(1120, 720);
        form.show();
        // The clock is not advanced after the switch, so the name field has to accept typing
        // before the height animations have finished.
        if (c.signingUp) {
            QTest::mouseClick(form.methodToggleButton(), Qt::LeftButton);
        }
        QTest::keyClicks(form.emailField(), QString::fromUtf8(c.email));
        // The name field is disabled when logging in, and the log-in rows have an empty name, so
        // nothing is typed into it there.
        QTest::keyClicks(form.nameField(), QString::fromUtf8(c.fullName));
        QTest::keyClicks(form.passwordField(), QString::fromUtf8(c.password));
        QTest::mouseClick(form.submitButton(), Qt::LeftButton);
        EXPECT_EQ(form.errorText(), QString::fromUtf8(c.message));
        EXPECT_EQ(form.emailContainer()->backgroundColor() == LoginController::fieldErrorColor(), c.emailMarked);
        EXPECT_EQ(form.nameContainer()->backgroundColor() == LoginController::fieldErrorColor(), c.nameMarked);
        EXPECT_EQ(form.passwordContainer()->backgroundColor() == LoginController::fieldErrorColor(), c.passwordMarked);
        EXPECT_FALSE(form.isDoingRequest());
    }
}

// The three required fields are filled, so the check for missing fields passes and the agreement,
// never ticked here, is what stops the request. The company field stays empty without being
// mentioned, which shows that it is optional.
TEST_F(LoginForm, SigningUpWithoutAgreeingSaysWhatIsMissingAndSendsNothing) {
    QTest::mouseClick(form_.methodToggleButton(), Qt::LeftButton);
    QTest::keyClicks(form_.nameField(), QStringLiteral("Ada"));
    QTest::keyClicks(form_.emailField(), QStringLiteral("ada@example.com"));
    QTest::keyClicks(form_.passwordField(), QStringLiteral("secret1"));
    QTest::mouseClick(form_.submitButton(), Qt::LeftButton);
    EXPECT_FALSE(form_.isDoingRequest());
    EXPECT_EQ(form_.errorText(), QStringLiteral("Agree to the Terms of Use to create your account"));
}

TEST_F(LoginForm, TabAndShiftTabFollowTheFieldChain) {
    QTest::mouseClick(form_.methodToggleButton(), Qt::LeftButton);
    ASSERT_TRUE(form_.nameField()->hasFocus());
    // The form itself ends the chain: Tab from the password field takes focus off the fields
    // instead of wrapping round to the name.
    const std::vector<QWidget*> forward = {form_.companyField(), form_.emailField(), form_.passwordField(), &form_};
    for (QWidget* next : forward) {
        // Each key goes to whatever holds focus now, so every step continues from where the
        // previous one really landed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    // The forward walk left focus on the form, so the backward walk needs its starting field set
    // by hand.
    form_.passwordField()->setFocus();
    const std::vector<QWidget*> backward = {form_.emailField(), form_.companyField(), form_.nameField()};
    for (QWidget* previous : backward) {
        // Qt reports Shift+Tab as its own Backtab key with the Shift modifier, not as Tab with
        // Shift.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), previous);
    }
}

// Runs one chain in which every step uses the result of the last: typed text is selected, cut to
// the clipboard, pasted back, and then pasted into another field. Focus alone decides which field
// a command reaches.
TEST_F(LoginForm, TheEditMenuActsOnTheFieldBeingEdited) {
    QMenuBar bar;
    CommandRouter::installCommandItems(bar);
    QMenu* edit = nullptr;
    for (QAction* entry : bar.actions()) {
        // Keeps the menu already found when a later entry does not match, and leaves null if none
        // does, which the assertion below catches.
        edit = entry->text() == QStringLiteral("Edit") ? entry->menu() : edit;
    }
    ASSERT_NE(edit, nullptr);
    const char* const commands[] = {"command_cut", "command_copy", "command_paste", "command_select_all"};
    // Opens the menu and answers which of the four text commands it offers.
    const auto offered = [&] {
        // The menu is never really opened; emitting its signals by hand stands in for that. The
        // enabled states are read between the two signals, while the menu counts as open.
        emit edit->aboutToShow();
        std::vector<bool> enabled;
        for (const char* name : commands) {
            const auto* action = edit->findChild<QAction*>(QString::fromLatin1(name));
            // A command that is absent from the menu counts as not offered, so it shows up as a
            // failed comparison.
            enabled.push_back(action != nullptr && action->isEnabled());
        }
        emit edit->aboutToHide();
        return enabled;
    };
    const auto choose = [&](const char* name) {
        emit edit->aboutToShow();
        edit->findChild<QAction*>(QString::fromLatin1(name))->trigger();
        emit edit->aboutToHide();
    };

    ASSERT_TRUE(QTest::qWaitFor([&] { return form_.emailField()->hasFocus(); }));
    QTest::keyClicks(form_.emailField(), QStringLiteral("ada@example.com"));
    // All four commands are offered although nothing is selected yet, so cut and copy do not wait
    // for a selection.
    EXPECT_EQ(offered(), std::vector<bool>(4, true));
    choose("command_select_all");
    EXPECT_EQ(form_.emailField()->selectedText(), QStringLiteral("ada@example.com"));
    // Cut needs the selection made just before, and it fills the clipboard that both later pastes
    // read.
    choose("command_cut");
    EXPECT_TRUE(form_.emailField()->text().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ada@example.com"));
    choose("command_paste");
    EXPECT_EQ(form_.emailField()->text(), QStringLiteral("ada@example.com"));

    QTest::keyClick(form_.emailField(), Qt::Key_Tab);
    ASSERT_TRUE(form_.passwordField()->hasFocus());
    // The clipboard still holds the address, so finding it in the password field proves that the
    // command followed the focus and did not stay with the e-mail field.
    choose("command_paste");
    EXPECT_EQ(form_.passwordField()->text(), QStringLiteral("ada@example.com"));

    // Tab from the password field leaves no field edited: nothing is offered.
    QTest::keyClick(form_.passwordField(), Qt::Key_Tab);
    EXPECT_EQ(offered(), std::vector<bool>(4, false));
}

// The first error carries messages for single fields and the second carries only its own text, so
// showing them in turn also checks that old marks are cleared.
TEST_F(LoginForm, FieldErrorsOfTheServiceShowOneALineAndMarkOnlyTheirKnownFields) {
    QTest::mouseClick(form_.methodToggleButton(), Qt::LeftButton);
    SyncError error(SyncError::Code::userAlreadyExists, std::string("Refused"));
    // Each field name leads to a list of entries. The second e-mail entry has no message and must
    // be passed over without adding a line.
    error.setRawError(nlohmann::json{{"code", 5101},
                                     {"field_errors",
                                      {{"company", {{{"message", "Company is too long"}}}},
                                       {"email", {{{"message", "Email is taken"}}, {{"other", 1}}}}}}});
    form_.showServerError(error);
    // The field messages replace the error's general text, "Refused", and the company message is
    // shown even though that field is not among the marked ones.
    EXPECT_EQ(form_.errorText(), QStringLiteral("Company is too long\nEmail is taken"));
    EXPECT_TRUE(marked(form_.emailContainer()));
    EXPECT_FALSE(marked(form_.nameContainer()));
    EXPECT_FALSE(marked(form_.passwordContainer()));

    // With no field details the error's own text is shown, and the mark left on the e-mail field
    // by the first error has to go.
    form_.showServerError(SyncError(SyncError::Code::connectionFailed, std::string("No connection")));
    EXPECT_EQ(form_.errorText(), QStringLiteral("No connection"));
    EXPECT_FALSE(marked(form_.emailContainer()));
}

}  // namespace
}  // namespace plimo::app
