#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/HomeController.hpp"
#include "PlimoApp/UI/Login/LoginController.hpp"
#include "PlimoApp/UI/Shell/AppDelegate.hpp"
#include "PlimoApp/UI/Shell/PlimoWindowController.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"
#include "tests/support/cloud/DemoSeed.hpp"

namespace plimo::app {
class KitController;
}  // namespace plimo::app

namespace plimo::app::testing {

// How long a flow waits for what it expects: generous, for a loaded two-core machine
// running the sanitizer build.
constexpr int kFlowDeadlineMilliseconds = 60'000;

// The whole application as a user meets it, against a stand-in service of its own:
// the stand-in starts, the settings point at it (the local API on a port of this
// program's own) and the application launches at its sign-in page.
class AppCloudFlow : public ::testing::Test {
protected:
    struct Options {
        // The demo user ("ada@example.com", demoUserID_) and the demo content
        // (demo_) are seeded before seedCloud() runs, and SetUp() ends signed in as
        // that user with the first sync over (logInAndSync).
        bool signedInDemoUser = false;
    };
    static constexpr const char* kDemoEmail = "ada@example.com";
    static constexpr const char* kDemoPassword = "secret1";

    AppCloudFlow() = default;
    explicit AppCloudFlow(Options options) : options_(options) {}

    void SetUp() override;
    // Signs out, closes the application, stops the stand-in and removes the stores
    // its users left: each stand-in numbers its users from 1, so a store left behind
    // would hand the next test's user the last one's account. A store goes only once
    // its session let it go: a store closed after its files were replaced would
    // remove the next test's "-wal" and "-shm". With PLIMO_KEEP_TEST_HOME set in the
    // environment they move to "kept-<suite>.<test>" in the content folder instead,
    // and the test program leaves its home folder in place.
    void TearDown() override;

    // Before the stand-in starts: its options.
    virtual void configureCloud() {}
    // Once it runs, before the application launches: its users, spaces and kits.
    virtual void seedCloud() {}

    // Fills the sign-in form and submits it.
    void logIn(const QString& email, const QString& password);
    // Logs in and waits until the dashboard shows a space, its first sync ended and
    // the keychain holds the sign-in.
    void logInAndSync(const QString& email, const QString& password);
    // Waits until no save of a sign-in's token is queued or running (the keychain
    // holds it, or said why not), as a user who quits after signing in would find.
    static bool waitForKeychain();

    // Waits until the kit is stored here, then shows it in the dashboard; null, with
    // a failure saying what the flow saw (syncReport()), when it never arrives.
    KitController* openKit(const std::string& kitID, const std::string& spaceID);

    // What a flow that waited in vain saw: the session's sync (running, its error,
    // the last pull), the space the dashboard shows, the kits the store holds as the
    // main context and a new connection read them (two readers of one store that
    // disagree point at its files), and the requests the stand-in received.
    std::string syncReport();

    // Waits for `condition` up to kFlowDeadlineMilliseconds, letting the UI clock's
    // due timers run as the program's event loop would. The clock itself stays put:
    // the flows time their own steps (a hint's delay, a resync interval) by hand.
    static bool waitFor(const std::function<bool()>& condition);
    // As waitFor(), moving the UI clock one animation frame at each look: for what
    // ends after an animation (a modal's slide-out, a menu's fade). Only where the
    // other timers that time runs past do not matter to the test.
    static bool waitAnimating(const std::function<bool()>& condition);

    PlimoWindowController& windowController() { return *delegate_->windowController(); }
    RootController* root() { return windowController().rootController(); }
    LoginController* login() { return qobject_cast<LoginController*>(root()); }
    DashboardController* dashboard() { return qobject_cast<DashboardController*>(root()); }

    // The page the home shows in its content area, when it is a `Page`.
    template <typename Page>
    Page* homePage() {
        DashboardController* shown = dashboard();
        auto* home = shown != nullptr ? qobject_cast<HomeController*>(shown->pageController()->currentPage()) : nullptr;
        return home != nullptr ? qobject_cast<Page*>(home->contentPageController()->currentPage()) : nullptr;
    }

    test::CloudStandIn cloud_;
    std::unique_ptr<AppDelegate> delegate_;
    // With Options::signedInDemoUser.
    test::DemoContent demo_;
    std::int64_t demoUserID_ = 0;

private:
    Options options_;
};

}  // namespace plimo::app::testing
