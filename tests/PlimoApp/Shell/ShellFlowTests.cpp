// The application as a user meets it, against the stand-in service: the real
// delegate launches, the login form signs up or in with typed input, and the first
// dashboard lists the demo space's kits once the sync has brought them.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "Platform/Keychain/Keychain.hpp"
#include "Platform/Store/OpenStoreFiles.hpp"
#include "PlimoCore/AppLink.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/LocalAPI/TokenFile.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Session/InfoFile.hpp"
#include "PlimoCore/Session/LibraryLock.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/SectionListView.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQProgressView.hpp"
#include "PlimoApp/PUIKit/VQStepIndicator.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsController.hpp"
#include "PlimoApp/UI/Dashboard/CreateSpaceController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/FirstSyncView.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/CircleAvatar.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavigatorController.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/ScopeSwitcher.hpp"
#include "PlimoApp/UI/Dashboard/HomeController.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Login/LoginController.hpp"
#include "PlimoApp/UI/Shell/AppDelegate.hpp"
#include "PlimoApp/UI/Shell/ExpiredController.hpp"
#include "PlimoApp/UI/Shell/PlimoWindowController.hpp"
#include "PlimoApp/UI/Shell/SessionProgressController.hpp"
#include "PlimoApp/UI/Shell/ShellAlert.hpp"
#include "PlimoApp/UI/Shell/UpdateChecker.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"
#include "PlimoApp/UI/Welcome/WelcomeController.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/StandInSettings.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/app/PromptingKeychain.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::app {
namespace {

class ShellFlow : public testing::AppCloudFlow {
protected:
    void configureCloud() override {
        // Accounts made through the sign-up form get the demo space, on which the "Demo" scope and
        // the two listed kits rest. Accounts added with addUser start without one, so a test that
        // needs content for them calls seedDemo.
        cloud_.setDemoForNewUsers(true);
        // "secret1" has seven characters, so the passwords typed here pass the limit of six.
        cloud_.setMinimumPasswordLength(6);
    }

    // The kits the dashboard's home page lists (empty while none is shown).
    QStringList listedKits() {
        // Another page, or none, gives null and so an empty list, which lets a wait compare the
        // names from the first poll on without checking for the page.
        auto* kits = homePage<KitsController>();
        return kits != nullptr ? kits->kitNames() : QStringList();
    }

    // Returns once the form is submitted, before the service has answered, so the caller waits for
    // the result. An ASSERT in here leaves this helper only; the test goes on and fails at its own
    // next check.
    void signUp(const QString& name, const QString& email, const QString& password) {
        ASSERT_NE(login(), nullptr);
        // The form starts in its log-in mode; the toggle has to be pressed before the name field
        // and the agreement count.
        QTest::mouseClick(login()->methodToggleButton(), Qt::LeftButton);
        ASSERT_TRUE(login()->isSigningUp());
        QTest::keyClicks(login()->nameField(), name);
        QTest::keyClicks(login()->emailField(), email);
        QTest::keyClicks(login()->passwordField(), password);
        login()->agreeToggle()->setChecked(true);
        QTest::mouseClick(login()->submitButton(), Qt::LeftButton);
    }

    // The cast gives null for any other root, so this serves both as a test for the welcome and as
    // the way to its buttons.
    WelcomeController* welcome() { return qobject_cast<WelcomeController*>(root()); }

    // A new account's welcome: presses on until the dashboard takes over.
    void pressThroughWelcome() {
        ASSERT_TRUE(waitFor([&] { return welcome() != nullptr; }));
        // The screen is fetched again before each click, and the loop ends when a click has put
        // another root in its place. With four steps, three clicks reach the last one and the
        // fourth leaves, so the button has to lead on from every step.
        while (WelcomeController* screen = welcome()) {
            QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
        }
    }

    // The click is handled before the search, so the switcher is found without a wait. The result
    // is null when none opened, which callers assert against.
    ScopeSwitcher* openScopeSwitcher() {
        QTest::mouseClick(dashboard()->navigator()->scopeButton(), Qt::LeftButton);
        return windowController().window()->findChild<ScopeSwitcher*>();
    }

    // Finds an alert by the shell's object name; alerts with another name, such as the one of the
    // space form, are not found. A closed alert can still be a child of the window, so a caller
    // that cares whether it shows also checks isVisible.
    AlertController* alert() {
        return windowController().window()->findChild<AlertController*>(ShellAlert::kObjectName);
    }

    // Signs `email` in and waits for the first screen of its session; the store file.
    std::filesystem::path signIn(const std::string& email) {
        cloud_.addUser(email, "secret1");
        logIn(QString::fromStdString(email), QStringLiteral("secret1"));
        // Either screen will do, as callers need the session and its library and not a certain
        // page.
        EXPECT_TRUE(waitFor([&] { return welcome() != nullptr || dashboard() != nullptr; }));
        // Without a session or a known path the result is empty, so callers assert that it is not
        // before they go on to relaunch.
        const std::shared_ptr<Session> session = Session::current();
        return session ? SessionConfig::dbURL(session->accountID()).value_or(std::filesystem::path())
                       : std::filesystem::path();
    }

    // Quits the application and starts it again, as the user would: the remembered
    // user's library (`store`) is what it opens first. `meanwhile` runs once the
    // library is closed.
    void relaunch(const std::filesystem::path& store, const std::function<void()>& meanwhile = {}) {
        // The order matters. The keyring's pending work ends first, or the sign-in might not be
        // remembered for the next start. Then the session goes, then the delegate, so that nothing
        // of the old run is left to hold the library.
        ASSERT_TRUE(waitForKeychain());
        Session::removeCurrent();
        delegate_.reset();
        // Objects released with deleteLater go only when their event is delivered. No event loop
        // returns here to do it, so the events are sent by hand before the wait for the closed
        // file.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The callback may cut the store short or take the library's lock, which is sound only
        // after the old run has closed the file.
        ASSERT_TRUE(waitFor([&] { return !isStoreFileOpen(store); }));
        if (meanwhile) {
            meanwhile();
        }
        // The second launch gets the program's name alone, so no link comes with it, and what it
        // opens depends on what the first run left on disk and in the keyring.
        delegate_ = std::make_unique<AppDelegate>(AppDelegate::Options{.useInstanceBus = false});
        ASSERT_FALSE(delegate_->launch({QStringLiteral("Plimo")}).has_value());
    }

    ExpiredController* errorScreen() { return qobject_cast<ExpiredController*>(root()); }
};

// Follows one account from sign-up to log-out. On the way it checks that the session, the window
// title, the left column, the local API and the menu agree on who is signed in.
TEST_F(ShellFlow, ANewUserSignsUpAndTheFirstDashboardListsTheDemoKits) {
    EXPECT_EQ(windowController().window()->windowTitle(), QStringLiteral("Plimo - Sign In"));
    ASSERT_NE(login(), nullptr);
    // Focus arrives with the window's activation, which may come after the form is built, so it is
    // waited for.
    EXPECT_TRUE(waitFor([&] { return login()->emailField()->hasFocus(); }));

    // A pasted space around the address does not make it another account.
    signUp(QStringLiteral("Ada"), QStringLiteral("  ada@example.com "), QStringLiteral("secret1"));
    pressThroughWelcome();
    // The whole list is compared, so the order of the kits counts, and a list that the sync has
    // half filled keeps the wait going.
    ASSERT_TRUE(waitFor([&] {
        return listedKits() == QStringList{"Brand Basics", "Icons"};
    })) << listedKits().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(windowController().window()->windowTitle(), QStringLiteral("Plimo"));
    ASSERT_NE(Session::current(), nullptr);
    EXPECT_EQ(Session::current()->email(), "ada@example.com");
    auto* dashboard = qobject_cast<DashboardController*>(root());
    ASSERT_NE(dashboard->scope(), nullptr);
    EXPECT_EQ(dashboard->scope()->name(), "Demo");
    // The left column names the space and shows its picture, which the service serves.
    NavigatorController* navigator = dashboard->navigator();
    EXPECT_EQ(navigator->scopeNameLabel()->text(), QStringLiteral("Demo"));
    // The placeholder is drawn again with the same side and pixel ratio as the one in the column.
    // Drawn at another size it would differ from it at once, and the wait would end before the
    // picture had come.
    EXPECT_TRUE(waitFor([&] {
        return navigator->scopeImageView()->image() !=
               defaultCircleAvatar(NavigatorController::kAvatarSide, navigator->devicePixelRatioF());
    })) << "the placeholder stays";

    // The plug-in reaches the signed-in app through its local API, and only then.
    nlohmann::json where = nlohmann::json::parse(std::ifstream(TokenFile::location()), nullptr, false);
    // The parse was told not to throw, so a missing or cut-off token file gives a discarded value,
    // which is not an object and fails here rather than at the port below.
    ASSERT_TRUE(where.is_object());
    httplib::Client client("127.0.0.1", where["port"].get<int>());
    // This call blocks the test's thread until the answer comes, so the local API has to answer
    // from another thread than the window's.
    const httplib::Result ping = client.Get("/ping", {{"x-plimo-local-token", where["token"].get<std::string>()}});
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 200);
    auto* logout = delegate_->menuBar()->findChild<QAction*>(QStringLiteral("logoutAction"));
    ASSERT_NE(logout, nullptr);
    EXPECT_EQ(logout->text(), QStringLiteral("Log Out (ada@example.com)"));
    // The checks that follow do not wait: by the time trigger returns, the token file is gone, the
    // form is back and this same menu action has its new text.
    logout->trigger();
    EXPECT_FALSE(std::filesystem::exists(TokenFile::location()));
    EXPECT_NE(login(), nullptr);
    EXPECT_EQ(logout->text(), QStringLiteral("Log In"));
}

// Most programs start with a soft limit of 1,024 open files, far below what the
// system allows: the app takes all it may, so that the connections of many peers of
// its local API leave it the files its own work needs.
TEST_F(ShellFlow, ALaunchRaisesTheLimitOnOpenFilesToTheMostAllowed) {
    // The limits belong to the whole process, so they are kept here and put back at the end for
    // the tests that follow.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // The limit is lowered between two launches, because the fixture's own launch has already had
    // its chance to raise it. Nobody has signed in, so there is no library path to pass.
    relaunch({}, [&] {
        // A soft limit may not exceed the hard one: with a hard limit of 4,096 this sets 1,024,
        // with one of 512 it sets 512. The hard limit stays as it was, since an ordinary process
        // cannot raise it again once lowered.
        const rlimit usual{std::min<rlim_t>(1024, before.rlim_max), before.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
    });
    rlimit after{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &before);
}

TEST_F(ShellFlow, AWrongPasswordShowsTheServicesMessageAndKeepsTheForm) {
    cloud_.addUser("bo@example.com", "right-one");
    logIn(QStringLiteral("bo@example.com"), QStringLiteral("wrong-one"));
    // Waits for the end of the request rather than for an error text, so the checks below see the
    // form as the failed login leaves it.
    ASSERT_TRUE(waitFor([&] { return login() != nullptr && !login()->isDoingRequest(); }));
    EXPECT_EQ(login()->errorText(), QStringLiteral("The email or password is incorrect"));
    EXPECT_EQ(login()->emailField()->text(), QStringLiteral("bo@example.com"));
    // The refused login must leave a form that can be corrected and sent again: the address kept,
    // the field open to typing and the button enabled.
    EXPECT_FALSE(login()->emailField()->isReadOnly());
    EXPECT_TRUE(login()->submitButton()->isEnabled());
    EXPECT_FALSE(login()->progressIndicator()->isVisible()) << "no ring is left over the button";
    EXPECT_EQ(Session::current(), nullptr);
}

TEST_F(ShellFlow, ATakenAddressMarksOnlyTheEmailBox) {
    cloud_.addUser("cy@example.com", "secret1");
    signUp(QStringLiteral("Cy"), QStringLiteral("cy@example.com"), QStringLiteral("secret2"));
    ASSERT_TRUE(waitFor([&] { return login() != nullptr && !login()->errorText().isEmpty(); }));
    EXPECT_EQ(login()->errorText(), QStringLiteral("An account already exists for this email address"));
    // The three boxes are checked together, so that marking the whole form for an error about one
    // field would fail.
    EXPECT_EQ(login()->emailContainer()->backgroundColor(), LoginController::fieldErrorColor());
    EXPECT_EQ(login()->nameContainer()->backgroundColor(), LoginController::fieldNormalColor());
    EXPECT_EQ(login()->passwordContainer()->backgroundColor(), LoginController::fieldNormalColor());
    EXPECT_FALSE(login()->progressIndicator()->isVisible());
}

// A first login on this machine: until the first sync answers, the dashboard says it
// syncs and offers no space form; then the user's spaces show, or the space form
// for a user the service says has none.
TEST_F(ShellFlow, AFirstLoginWaitsForTheFirstSyncBeforeOfferingTheSpaceForm) {
    struct Case {
        const char* email;
        bool hasSpace;
    };
    // Both users go through the same running application, one after the other, so each round has
    // to end logged out and with the service's faults and records cleared.
    const Case cases[] = {{"hal@example.com", true}, {"ivy@example.com", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        cloud_.addUser(c.email, "secret1");
        if (c.hasSpace) {
            cloud_.seedDemo(c.email);
        }
        // Set before the login, because the sync starts with the session. The answer is held until
        // releaseLateAnswers lets it go, which keeps the application in the state between asking
        // and knowing.
        cloud_.injectFault("GET", "/v4/sync/spaces", test::CloudStandIn::lateAnswer(std::chrono::minutes(2)));
        logIn(QString::fromLatin1(c.email), QStringLiteral("secret1"));
        ASSERT_TRUE(waitFor([&] { return dashboard() != nullptr; }));
        // The recorded request proves that the sync has asked while its answer is still held.
        // Without this wait, the missing space form could merely mean that nothing had started
        // yet.
        ASSERT_TRUE(waitFor([&] { return !cloud_.requests("GET", "/v4/sync/spaces").empty(); }));
        auto* syncing = dashboard()->findChild<FirstSyncView*>();
        ASSERT_NE(syncing, nullptr);
        EXPECT_TRUE(syncing->isVisible());
        EXPECT_EQ(syncing->titleLabel()->text(), QStringLiteral("Syncing your spaces"));
        EXPECT_EQ(qobject_cast<CreateSpaceController*>(dashboard()->pageController()->currentPage()), nullptr)
            << "no space form before the service has answered";

        // From here on the service's answer decides: seeded content leads to the kits, an account
        // with no space to the form.
        cloud_.releaseLateAnswers();
        if (c.hasSpace) {
            EXPECT_TRUE(waitFor([&] { return listedKits() == QStringList{"Brand Basics", "Icons"}; }));
        } else {
            EXPECT_TRUE(waitFor([&] {
                return qobject_cast<CreateSpaceController*>(dashboard()->pageController()->currentPage()) != nullptr;
            }));
        }
        // This reads the pointer taken before the answer, so the view has to stay alive after it
        // is hidden.
        EXPECT_FALSE(syncing->isVisible());
        cloud_.clearFaults();
        auto* logout = delegate_->menuBar()->findChild<QAction*>(QStringLiteral("logoutAction"));
        ASSERT_NE(logout, nullptr);
        logout->trigger();
        ASSERT_NE(login(), nullptr);
        // Otherwise the next round's wait for a sync request would be met at once by the one
        // recorded for this user.
        cloud_.clearRecord();
    }
}

// A first sync that fails says so, with "Try Again", and still offers no space form.
TEST_F(ShellFlow, AFailedFirstSyncSaysSoAndTriesAgain) {
    cloud_.addUser("joy@example.com", "secret1");
    // Five requests in a row lose their connection, so a repeat by the client soon after the first
    // does not turn the failure into a success.
    cloud_.injectFault("GET", "/v4/sync/spaces", test::CloudStandIn::closeConnection(), 5);
    logIn(QStringLiteral("joy@example.com"), QStringLiteral("secret1"));
    ASSERT_TRUE(waitFor([&] { return dashboard() != nullptr; }));
    FirstSyncView* syncing = nullptr;
    // The view is looked up on each poll, since it may not exist yet at the first one, and is kept
    // outside the lambda for the checks after the wait.
    ASSERT_TRUE(waitFor([&] {
        syncing = dashboard()->findChild<FirstSyncView*>();
        return syncing != nullptr && syncing->isShowingFailure();
    }));
    EXPECT_EQ(syncing->titleLabel()->text(), QStringLiteral("Your spaces could not be loaded"));
    EXPECT_EQ(qobject_cast<CreateSpaceController*>(dashboard()->pageController()->currentPage()), nullptr);

    // Faults left over from the five would hit the new attempt too, so they go before the click.
    cloud_.clearFaults();
    QTest::mouseClick(syncing->retryButton(), Qt::LeftButton);
    // No demo was seeded for this account, so a sync that succeeds ends at the space form.
    EXPECT_TRUE(waitFor(
        [&] { return qobject_cast<CreateSpaceController*>(dashboard()->pageController()->currentPage()) != nullptr; }));
    EXPECT_FALSE(syncing->isVisible());
}

TEST_F(ShellFlow, ADisabledAccountEndsOnTheErrorScreenWhoseLoginLeadsBackToTheForm) {
    cloud_.addUser("di@example.com", "secret1");
    cloud_.setUserDisabled("di@example.com", true);
    logIn(QStringLiteral("di@example.com"), QStringLiteral("secret1"));
    ASSERT_TRUE(waitFor([&] { return qobject_cast<ExpiredController*>(root()) != nullptr; }));
    auto* expired = qobject_cast<ExpiredController*>(root());
    EXPECT_EQ(expired->title(), QStringLiteral("Uh Oh"));
    EXPECT_EQ(expired->message(), QStringLiteral("Your account has been disabled. Login with a different account."));
    // isHidden tells whether the button itself was hidden, while isVisible would also be false
    // because of a hidden parent.
    EXPECT_TRUE(expired->secondaryButton()->isHidden());
    EXPECT_EQ(Session::current(), nullptr);

    QTest::mouseClick(expired->primaryButton(), Qt::LeftButton);
    ASSERT_NE(login(), nullptr);
    EXPECT_EQ(windowController().window()->windowTitle(), QStringLiteral("Plimo - Sign In"));
}

// Two links arrive while nobody is signed in. Each is kept for later in place of the one before,
// so the login has a single link to open: the last.
TEST_F(ShellFlow, ALinkBeforeLoginAsksToLogInAndTheLastOneOpensAfterIt) {
    cloud_.addUser("ed@example.com", "secret1");
    const test::DemoContent demo = cloud_.seedDemo("ed@example.com");
    AppLink::dispatch("plimo://open?space=1&kit=k-1");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->titleLabel()->text(), QStringLiteral("Please Login"));
    EXPECT_TRUE(alert()->messageLabel()->text().contains(QStringLiteral("You must login to open this link")));
    alert()->dismissAlert();
    // Unlike the first link, this one names a space and a kit that the account really has, so it
    // can be opened after the login.
    AppLink::dispatch("plimo://open?space=" + demo.spaceID + "&kit=" + demo.iconsKitID);
    ASSERT_TRUE(delegate_->pendingOpen().has_value());
    EXPECT_EQ(delegate_->pendingOpen()->spaceID(), demo.spaceID);

    logIn(QStringLiteral("ed@example.com"), QStringLiteral("secret1"));
    ASSERT_TRUE(waitFor([&] { return !listedKits().isEmpty(); }));
    // The link is used up once opened; left in place, it could open again at a later login.
    EXPECT_FALSE(delegate_->pendingOpen().has_value());
}

// The keyring asks before it keeps a new sign-in (as a Secret Service with no keyring
// yet does): meanwhile the window works on. A dismissed prompt is explained, and
// "Try Again" asks once more; allowed, the sign-in is remembered for the next start.
TEST_F(ShellFlow, SigningInWhileTheKeyringAsksLeavesTheWindowAtHandAndExplainsADismissedPrompt) {
    const auto keyring = std::make_shared<test::PromptingKeychain>();
    // A prompt raised on the window's thread is counted instead of waited for. A wait there would
    // stop the test itself, since the same thread has to run the lines that answer the prompt.
    keyring->setNoWaitingOn(std::this_thread::get_id());
    Keychain::setShared(keyring);
    struct Restore {
        // The destructor takes the prompting keyring out again on every way out of the test, the
        // early return of a failed ASSERT included.
        ~Restore() { Keychain::setShared(nullptr); }
    } restore;
    cloud_.addUser("kim@example.com", "secret1");
    (void)cloud_.seedDemo("kim@example.com");

    logIn(QStringLiteral("kim@example.com"), QStringLiteral("secret1"));
    // Ends on either outcome: a prompt that waits on another thread, as wanted, or one on the
    // window's thread, which the next line reports.
    ASSERT_TRUE(waitFor([&] { return keyring->asking() || keyring->promptsOnThatThread() > 0; }));
    ASSERT_EQ(keyring->promptsOnThatThread(), 0) << "the window waited for the keyring's answer";
    // While the prompt waits: the dashboard comes, and a click opens its space switcher.
    ASSERT_TRUE(waitFor([&] { return dashboard() != nullptr && dashboard()->scope() != nullptr; }));
    ScopeSwitcher* switcher = openScopeSwitcher();
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->shownNames(), std::vector<std::string>{"Demo"});
    // The highlight may come after the list opens, and Return before it would have no row to act
    // on.
    ASSERT_TRUE(waitFor([&] { return switcher->listView()->selectedIndexPath().has_value(); }));
    QTest::keyClick(switcher->listView(), Qt::Key_Return);
    // The prompt is still unanswered, which shows that the dashboard, the switcher and the key
    // press all worked during it and not after it.
    EXPECT_TRUE(keyring->asking());

    keyring->dismiss();
    AlertController* shown = nullptr;
    ASSERT_TRUE(waitFor([&] {
        shown = alert();
        return shown != nullptr && shown->isVisible();
    }));
    EXPECT_EQ(shown->titleLabel()->text(), QStringLiteral("Plimo could not remember your sign-in"));
    const QString message = shown->messageLabel()->text();
    EXPECT_TRUE(
        message.contains(QStringLiteral("The keyring's prompt was dismissed, so your sign-in could not be saved")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("You stay signed in until you quit Plimo"))) << message.toStdString();
    EXPECT_NE(Session::current(), nullptr) << "still signed in";
    // The session lives on in memory while nothing is kept for the next start, so the two checks
    // must differ here.
    EXPECT_FALSE(SessionConfig::lastUsed().has_value()) << "not remembered";

    testing::clickAlertAction(*shown, QStringLiteral("Try Again"));
    ASSERT_TRUE(waitFor([&] { return keyring->asking(); })) << "asked again";
    keyring->allow();
    // Allowing the prompt only lets the saving go on; the remembered user can be read once that
    // work has ended.
    ASSERT_TRUE(waitForKeychain());
    const std::optional<SessionConfig> remembered = SessionConfig::lastUsed();
    ASSERT_TRUE(remembered.has_value());
    EXPECT_EQ(remembered->accountID(), Session::current()->accountID());
    // One prompt was dismissed and one came from "Try Again". A third would mean that the
    // application had asked again unbidden.
    EXPECT_EQ(keyring->prompts(), 2);
    EXPECT_TRUE(waitAnimating([&] { return alert() == nullptr || !alert()->isVisible(); }))
        << "nothing more to explain";
}

TEST_F(ShellFlow, AHeldLibraryShowsTheWaitingScreenUntilTheOtherProcessLetsGo) {
    cloud_.addUser("fa@example.com", "secret1");
    // The test takes the lock itself, in the role of a tool, to stand for the other process. The
    // lock is held as long as other.lock exists.
    LibraryLock::Attempt other =
        LibraryLock::tryAcquire(Config::current()->contentDirectory(), LibraryLock::Role::tool);
    ASSERT_NE(other.lock, nullptr);
    logIn(QStringLiteral("fa@example.com"), QStringLiteral("secret1"));
    ASSERT_TRUE(waitFor([&] { return qobject_cast<SessionProgressController*>(root()) != nullptr; }));
    // The holder named in the message is this very process, because the lock was taken here.
    EXPECT_EQ(qobject_cast<SessionProgressController*>(root())->message(),
              QStringLiteral("Waiting for another Plimo process (pid %1)").arg(QCoreApplication::applicationPid()));
    EXPECT_EQ(Session::current(), nullptr) << "nothing is opened while another process writes";

    other.lock.reset();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<DashboardController*>(root()) != nullptr; }));
    // After the wait the library has a holder again: the application has taken the lock that the
    // test gave up.
    EXPECT_NE(LibraryLock::holder(Config::current()->contentDirectory()), std::nullopt);
}

// The library is looked at, and an unreadable one moved aside, only under the lock:
// while another Plimo process writes it, the next start waits and touches nothing.
TEST_F(ShellFlow, ARememberedUsersUnreadableLibraryMovesAsideOnlyOnceTheLockIsHeld) {
    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "a remembered sign-in needs the Secret Service that scripts/with-services starts";
    }
    const std::filesystem::path store = signIn("ha@example.com");
    ASSERT_FALSE(store.empty());
    const std::filesystem::path backups = Config::current()->contentDirectory() / "Backups";
    LibraryLock::Attempt other;
    relaunch(store, [&] {
        // Half a database file is still there but cannot be read as a library, which is the case
        // that leads to moving it aside.
        std::filesystem::resize_file(store, std::filesystem::file_size(store) / 2);
        // The running application holds the lock until its library closes, so it can be taken only
        // here, before the second launch asks for it. The attempt is declared outside the callback
        // so that the lock outlives it.
        other = LibraryLock::tryAcquire(Config::current()->contentDirectory(), LibraryLock::Role::tool);
    });
    ASSERT_NE(other.lock, nullptr);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<SessionProgressController*>(root()) != nullptr; }));
    EXPECT_TRUE(std::filesystem::exists(store)) << "nothing is moved while another process holds the library";
    EXPECT_FALSE(std::filesystem::exists(backups));

    // With the lock given up, the waiting start goes on by itself: it moves the damaged file to
    // the backups and reaches a first screen with a session.
    other.lock.reset();
    ASSERT_TRUE(waitFor([&] { return welcome() != nullptr || dashboard() != nullptr; }));
    EXPECT_TRUE(std::filesystem::exists(backups)) << "moved aside once the lock was this process's";
    ASSERT_NE(Session::current(), nullptr);
}

// Its own process: the file size limit binds the whole of it.
TEST_F(ShellFlow, ALibraryWithNoRoomToOpenKeepsItsUserSignedInAndOpensOnceThereIsRoomPerProcess) {
    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "a remembered sign-in needs the Secret Service that scripts/with-services starts";
    }
    const std::filesystem::path store = signIn("ivo@example.com");
    ASSERT_FALSE(store.empty());
    const std::string accountID = Session::current()->accountID();
    // No room for SQLite's shared memory (32 KiB): the library cannot open.
    std::optional<test::FileSizeLimit> full;
    // A limit of 16 KiB is half of the 32 KiB needed, so opening fails at the first try. It is set
    // after the old library has closed and before the new launch, and is held in an optional so
    // that it can be lifted while the test goes on.
    relaunch(store, [&] { full.emplace(16 * 1024); });
    ASSERT_TRUE(waitFor([&] { return errorScreen() != nullptr; }))
        << (root() ? root()->metaObject()->className() : "none");
    // Lifted as soon as the error shows, so that the second try below has room and the test's own
    // output is not cut short.
    full.reset();
    EXPECT_EQ(errorScreen()->message(),
              QStringLiteral("There is no space left on the disk for your library. Free some space, then try again."));
    EXPECT_EQ(errorScreen()->primaryButton()->title(), QStringLiteral("Try Again"));
    EXPECT_EQ(Session::current(), nullptr);
    // A full disk is no damage to the library: there is no session, yet the user stays on record,
    // the store stays in place and no backup is made.
    EXPECT_EQ(InfoFile::currentUser(), accountID) << "still signed in";
    EXPECT_TRUE(std::filesystem::exists(store));
    EXPECT_FALSE(std::filesystem::exists(Config::current()->contentDirectory() / "Backups"));

    // One click is enough and no form comes between, since the user was not signed out.
    QTest::mouseClick(errorScreen()->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return welcome() != nullptr || dashboard() != nullptr; }));
    ASSERT_NE(Session::current(), nullptr);
    EXPECT_EQ(Session::current()->accountID(), accountID);
}

// One row of the update test: feed changes what the service offers, title must match the alert's
// title exactly, and messagePart need only occur in its message. GoogleTest puts name into the
// test's name, so it has to be unique and made of letters and digits.
struct UpdateCase {
    const char* name;
    std::function<void(test::CloudStandIn&)> feed;
    QString title;
    QString messagePart;
    bool offersDownload;
};

// Joins the fixture to the table of rows; each row is a test of its own and so starts with a
// freshly launched application.
class ShellUpdateCheck : public ShellFlow, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(ShellUpdateCheck, CheckForUpdatesAnswersFromTheFlavoursFeed) {
    const UpdateCase& param = GetParam();
    // The launch's own background check ends before the feed changes.
    ASSERT_TRUE(waitFor([&] { return !delegate_->updateChecker()->isChecking(); }));
    // An alert already on screen would be taken below for the answer to the menu's check.
    ASSERT_EQ(alert(), nullptr);
    param.feed(cloud_);
    std::vector<std::string> opened;
    // Addresses are recorded instead of opened, so no real browser starts, and returning true
    // reports each one as opened.
    const Browser::Opener previous = Browser::setOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });

    QAction* check = nullptr;
    for (QAction* action : delegate_->menuBar()->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("Check for Updates…")) {
            check = action;
        }
    }
    ASSERT_NE(check, nullptr);
    check->trigger();
    ASSERT_TRUE(waitFor([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->titleLabel()->text(), param.title);
    EXPECT_TRUE(alert()->messageLabel()->text().contains(param.messagePart))
        << alert()->messageLabel()->text().toStdString();
    VQButton* download = nullptr;
    for (VQButton* button : alert()->findChildren<VQButton*>()) {
        if (button->title() == QStringLiteral("Download")) {
            download = button;
        }
    }
    // Compares in both directions: a missing button fails the row that offers a download, and an
    // unexpected one fails the others.
    ASSERT_EQ(download != nullptr, param.offersDownload);
    if (download != nullptr) {
        QTest::mouseClick(download, Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return !opened.empty(); }));
        EXPECT_EQ(opened, std::vector<std::string>{"https://plimoapp.com/download"});
    }
    Browser::setOpener(previous);
}

// The first row leaves the feed alone. The second offers a build one above this one, so build 120
// would see 121, the smallest step that counts as newer, shown to the user as 9.9. The third
// breaks off inside a title, so it is no well-formed XML.
INSTANTIATE_TEST_SUITE_P(
    Feeds, ShellUpdateCheck,
    ::testing::Values(
        UpdateCase{"UpToDate", [](test::CloudStandIn&) {}, QStringLiteral("You're up to date."),
                   QStringLiteral("newest version"), false},
        UpdateCase{"NewerVersion",
                   [](test::CloudStandIn& cloud) { cloud.setFeedVersion(Config::buildNumber() + 1, "9.9"); },
                   QStringLiteral("Version 9.9 is available"), QStringLiteral("package manager"), true},
        UpdateCase{"BrokenFeed", [](test::CloudStandIn& cloud) { cloud.setFeedText("<rss><channel><item><title>Ver"); },
                   QStringLiteral("Update Check Failed"), QStringLiteral("could not be read"), false}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

// The Plimo program of this build, beside the test programs' folder.
QString plimoProgram() {
    // Worked out from the running test program and not from the working directory:
    // /build/tests/Tests gives /build/tests, then /build, and so /build/PlimoApp/Plimo.
    return QString::fromStdString(
        (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "PlimoApp" / "Plimo").string());
}

// Needs a process of its own, since the environment must lack a home from the start and the
// outcome is an exit code.
TEST(ShellProgram, WithoutAHomeFolderThePlimoProgramSaysWhyAndExitsWithOne) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The XDG variables go too, or a folder named by one of them could stand in for the missing
    // home.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        environment.remove(QString::fromLatin1(name));
    }
    // The offscreen platform lets the program start without a display, so a missing one cannot be
    // the reason it ends.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(plimoProgram(), {});
    ASSERT_TRUE(program.waitForFinished(testing::kFlowDeadlineMilliseconds));
    // Checked before the exit code, which has no meaning after a crash.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("HOME is unset or not an absolute path"));
}

TEST_F(ShellFlow, ANewUserPagesThroughTheWelcomeThenSwitchesAndCreatesASpace) {
    signUp(QStringLiteral("Gus"), QStringLiteral("gus@example.com"), QStringLiteral("secret1"));
    ASSERT_TRUE(waitFor([&] { return welcome() != nullptr; })) << (root() ? root()->metaObject()->className() : "none");
    WelcomeController* screen = welcome();
    // No design tool here: four steps, a dot for each, the greeting's current (red).
    EXPECT_EQ(screen->steps().size(), 4U);
    EXPECT_EQ(screen->stepIndicator()->numberOfSteps(), 4);
    EXPECT_EQ(screen->stepIndicator()->currentStep(), 0);
    ASSERT_FALSE(screen->stepIndicator()->dots().empty());
    EXPECT_EQ(screen->stepIndicator()->dots().front().fill, style::accentColor());
    EXPECT_TRUE(screen->backButton()->isHidden()) << "nothing to go back to";
    QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
    EXPECT_EQ(screen->step(), 1);
    EXPECT_EQ(screen->stepIndicator()->currentStep(), 1);
    ASSERT_FALSE(screen->backButton()->isHidden());
    // Back, and on again.
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    EXPECT_EQ(screen->step(), 0);
    EXPECT_EQ(screen->stepIndicator()->currentStep(), 0);
    EXPECT_TRUE(screen->backButton()->isHidden());
    // Two clicks go from step 0 to step 2, where the button still has no text; the third reaches
    // step 3, the last, and turns it into "Get Started".
    QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
    QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(screen->nextButton()->title().isEmpty());
    QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
    EXPECT_EQ(screen->nextButton()->title(), QStringLiteral("Get Started"));
    // Back from the last step: the button offers the next step again.
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    EXPECT_EQ(screen->step(), 2);
    EXPECT_TRUE(screen->nextButton()->title().isEmpty());
    QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
    EXPECT_EQ(screen->nextButton()->title(), QStringLiteral("Get Started"));
    // Reaching the last step must not leave the welcome by itself; the click that follows does.
    ASSERT_EQ(welcome(), screen);
    QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
    ASSERT_NE(dashboard(), nullptr);
    // The finished welcome is reported to the service in the background, so it is waited for. The
    // type is checked first, because get would throw on a progress that is not a string.
    EXPECT_TRUE(waitFor([&] {
        const std::optional<test::CloudStandIn::User> user = cloud_.user("gus@example.com");
        return user && user->progress.is_string() &&
               user->progress.get<std::string>().find("onboard_v1") != std::string::npos;
    }));
    ASSERT_TRUE(waitFor([&] { return dashboard()->scope() != nullptr; }));
    EXPECT_EQ(dashboard()->scope()->name(), "Demo");
    EXPECT_EQ(dashboard()->navigator()->listView()->model()->rowCount(), 3);

    // The switcher lists the one space and highlights it; Return keeps it.
    ScopeSwitcher* switcher = openScopeSwitcher();
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->shownNames(), std::vector<std::string>{"Demo"});
    EXPECT_FALSE(switcher->searchEnabled());
    ASSERT_TRUE(waitFor([&] { return switcher->listView()->selectedIndexPath().has_value(); }));
    // The switcher deletes itself after closing. This pointer turns null when it does, where a
    // plain one could not be asked.
    QPointer<ScopeSwitcher> open(switcher);
    QTest::keyClick(switcher->listView(), Qt::Key_Return);
    EXPECT_EQ(dashboard()->scope()->name(), "Demo");
    // Moves the test's clock on so that the closing can end, then delivers the deferred deletion,
    // which would otherwise wait for the event loop.
    testing::testClock().advance(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());

    // "Create space" opens the form; a padded name makes the space, which is shown and pushed.
    switcher = openScopeSwitcher();
    ASSERT_NE(switcher, nullptr);
    QTest::mouseClick(switcher->createButton(), Qt::LeftButton);
    auto* form = qobject_cast<CreateSpaceController*>(dashboard()->pageController()->currentPage());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->textField()->placeholderText(), QStringLiteral("e.g. Acme or Acme Design"));
    EXPECT_FALSE(form->cancelButton()->isHidden());
    // A blank name asks for one and makes nothing.
    QTest::keyClicks(form->textField(), QStringLiteral("   "));
    QTest::mouseClick(form->createButton(), Qt::LeftButton);
    // This alert has an object name of its own, so the alert helper would not find it.
    auto* blank = windowController().window()->findChild<AlertController*>(QStringLiteral("createSpaceAlert"));
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->titleLabel()->text(), QStringLiteral("Name your space"));
    blank->dismissAlert();
    // Without its name, the dismissed alert cannot be found by a later search while it waits to be
    // deleted.
    blank->setObjectName(QString());
    EXPECT_EQ(dashboard()->pageController()->currentPage(), form);
    // The three spaces of the first attempt are still in the field and would otherwise be part of
    // the new name.
    form->textField()->clear();
    QTest::keyClicks(form->textField(), QStringLiteral(" Acme "));
    QTest::mouseClick(form->createButton(), Qt::LeftButton);
    // Read without a wait: the space is made and shown locally first, and the push to the service
    // follows.
    ASSERT_NE(dashboard()->scope(), nullptr);
    EXPECT_EQ(dashboard()->scope()->name(), "Acme");
    // The quotes are part of the search, so a pushed name with its padding, " Acme ", would not
    // match. Any POST may carry it, so the check does not depend on the path.
    EXPECT_TRUE(waitFor([&] {
        const auto pushes = cloud_.requests();
        return std::any_of(pushes.begin(), pushes.end(), [](const test::CloudStandIn::RecordedRequest& request) {
            return request.method == "POST" && request.json &&
                   request.json->dump().find("\"Acme\"") != std::string::npos;
        });
    }));
}

// Quitting with a change the service has not yet taken, signed in as the demo user.
class QuitFlow : public testing::AppCloudFlow {
protected:
    // Starts with the demo user signed in, so the tests begin at the dashboard with kits to
    // change.
    QuitFlow() : AppCloudFlow({.signedInDemoUser = true}) {}

    // Deletes the first item of the icon kit's section: a change to push.
    void deleteAnItem() {
        KitController* kit = openKit(demo_.iconsKitID, demo_.spaceID);
        ASSERT_NE(kit, nullptr);
        KitSectionPage* page = nullptr;
        // Waits until the page may be edited and has an item; before that a press of Delete would
        // change nothing and there would be nothing to push.
        ASSERT_TRUE(waitFor([&] {
            page = dynamic_cast<KitSectionPage*>(kit->contentPageController()->currentPage());
            return page != nullptr && page->canEdit() && !page->items().empty();
        }));
        const QModelIndex first = page->indexOf(*page->items().front());
        // visualRect is measured in the viewport, so the item has to be scrolled into view for a
        // click at its centre to hit it. The click selects it for the key that follows.
        page->grid()->scrollTo(first);
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          page->grid()->visualRect(first).center());
        // Sent to the native window and not to the grid, so it takes a typed key's way through
        // shortcuts and focus.
        QTest::keyClick(window()->windowHandle(), Qt::Key_Delete);
    }

    QWidget* window() { return windowController().window(); }

    // Searches all shell alerts for a visible one with this title, since a question that is
    // closing can exist beside the alert that follows it. Gives null when none shows in time.
    AlertController* shownAlert(const QString& title) {
        AlertController* shown = nullptr;
        (void)waitFor([&] {
            for (AlertController* alert : window()->findChildren<AlertController*>(ShellAlert::kObjectName)) {
                if (alert->isVisible() && alert->titleLabel()->text() == title) {
                    shown = alert;
                }
            }
            return shown != nullptr;
        });
        return shown;
    }

    // Ctrl+Q, then "Finish Syncing" in the question that follows.
    void quitAndFinishSyncing() {
        window()->activateWindow();
        // Ctrl+Q is a shortcut and reaches the application only through an active window, so
        // activation is awaited before the key.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        QTest::keyClick(window()->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        AlertController* question = shownAlert(QStringLiteral("You have unsynced changes"));
        ASSERT_NE(question, nullptr);
        testing::clickAlertAction(*question, QStringLiteral("Finish Syncing"));
    }
};

// "Finish Syncing" says that it syncs and quits once the change has reached the service.
TEST_F(QuitFlow, FinishSyncingShowsThatItSyncsThenQuits) {
    cloud_.injectFault("POST", "/v4/sync/items", test::CloudStandIn::lateAnswer(std::chrono::minutes(2)));
    deleteAnItem();
    // The push must be on its way, with its answer held, before the quit; otherwise the test would
    // not cover a change in flight.
    ASSERT_TRUE(waitFor([&] { return !cloud_.requests("POST", "/v4/sync/items").empty(); }));
    QSignalSpy quitting(delegate_.get(), &AppDelegate::quitting);

    quitAndFinishSyncing();
    EXPECT_NE(shownAlert(QStringLiteral("Finishing Sync")), nullptr);
    // The notice alone proves little: quitting must hold off until the answer is released below.
    EXPECT_EQ(quitting.count(), 0) << "the change is still on its way";

    cloud_.releaseLateAnswers();
    EXPECT_TRUE(waitFor([&] { return quitting.count() == 1; }));
    // No pending change is left when the application announces that it quits, so the quit followed
    // the push and did not cut it off.
    EXPECT_FALSE(Session::current()->hasPendingChanges());
}

// A sync that fails leaves the application open and says why; the user may still quit.
TEST_F(QuitFlow, FinishSyncingThatFailsSaysSoAndStaysOpen) {
    // Five pushes in a row are refused, enough to cover the first attempt and the one that "Finish
    // Syncing" starts.
    cloud_.injectFault("POST", "/v4/sync/items", test::CloudStandIn::errorEnvelope(99, "Internal error", nullptr, 500),
                       5);
    deleteAnItem();
    // The failure is known to the session before the quit begins, so the question comes up with a
    // sync that has already failed once.
    ASSERT_TRUE(waitFor([&] { return Session::current()->syncError().has_value(); }));
    QSignalSpy quitting(delegate_.get(), &AppDelegate::quitting);

    quitAndFinishSyncing();
    AlertController* failed = shownAlert(QStringLiteral("Your changes could not be synced"));
    ASSERT_NE(failed, nullptr);
    // "Keep Open" must end the attempt to quit altogether: no quitting signal, and the dashboard
    // still there.
    testing::clickAlertAction(*failed, QStringLiteral("Keep Open"));
    EXPECT_EQ(quitting.count(), 0);
    EXPECT_NE(dashboard(), nullptr);
    cloud_.clearFaults();
}

}  // namespace
}  // namespace plimo::app
