#include "tests/support/app/AppCloudFlow.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/OpenStoreFiles.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/AccessTokenKeeper.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/StandInSettings.hpp"
#include "tests/support/TestHome.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app::testing {

void AppCloudFlow::SetUp() {
    configureCloud();
    cloud_.start();
    test::pointSettingsAtStandIn(cloud_);
    Config::settings()->set("localapi-port", test::closedPort());
    if (options_.signedInDemoUser) {
        demoUserID_ = cloud_.addUser(kDemoEmail, kDemoPassword, "Ada");
        demo_ = cloud_.seedDemo(kDemoEmail);
    }
    seedCloud();
    delegate_ = std::make_unique<AppDelegate>(AppDelegate::Options{.useInstanceBus = false});
    // The set-up goes on only when launch() returns an empty optional; a value ends it before a
    // sign-in is tried.
    ASSERT_FALSE(delegate_->launch({QStringLiteral("Plimo")}).has_value());
    if (options_.signedInDemoUser) {
        logInAndSync(QString::fromLatin1(kDemoEmail), QString::fromLatin1(kDemoPassword));
    }
}

void AppCloudFlow::TearDown() {
    Session::logOut();
    delegate_.reset();
    // Qt carries out deleteLater() from an event loop, and none is running here, so the pending
    // deletions are asked for by type. This happens before the wait for the stores below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    cloud_.stop();
    const std::filesystem::path content = Config::current()->contentDirectory();
    std::error_code ignored;
    std::vector<std::filesystem::path> stores;
    for (const auto& entry : std::filesystem::directory_iterator(content, ignored)) {
        // Matching by prefix also picks up files beside a store whose names extend its own, such
        // as its "-wal". The list is taken before the wait, so an entry may be gone by the time it
        // is removed; the error code absorbs that, as it does a content folder that cannot be
        // opened.
        if (entry.path().filename().string().starts_with("user_")) {
            stores.push_back(entry.path());
        }
    }
    // The ended sessions' last blocks, which hold their stores, run on the main queue.
    EXPECT_TRUE(waitFor([&] {
        // With no stores listed this holds at the first look. A timeout is recorded without ending
        // TearDown(), so the files are still removed or moved.
        return std::none_of(stores.begin(), stores.end(),
                            [](const std::filesystem::path& store) { return isStoreFileOpen(store); });
    })) << "a store of the ended session stayed open";
    std::filesystem::path kept;
    if (test::keepsTestHome()) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test "Syncs" of the suite "Flow" gets "kept-Flow.Syncs". That name does not start
        // with "user_", so a later TearDown() leaves the folder alone. A parameterized test has
        // slashes in its name, which create_directories() turns into nested folders.
        kept = content / (std::string("kept-") + info->test_suite_name() + "." + info->name());
        std::filesystem::create_directories(kept, ignored);
    }
    for (const std::filesystem::path& store : stores) {
        if (kept.empty()) {
            std::filesystem::remove(store, ignored);
        } else {
            std::filesystem::rename(store, kept / store.filename(), ignored);
        }
    }
}

// Returns right after the click without waiting for an answer. The sign-in page must be the root:
// login() is null when another controller is.
void AppCloudFlow::logIn(const QString& email, const QString& password) {
    ASSERT_NE(login(), nullptr);
    QTest::keyClicks(login()->emailField(), email);
    QTest::keyClicks(login()->passwordField(), password);
    QTest::mouseClick(login()->submitButton(), Qt::LeftButton);
}

void AppCloudFlow::logInAndSync(const QString& email, const QString& password) {
    logIn(email, password);
    // This wait has to come first, because the next one uses dashboard() and its session without a
    // null check. The report is built only when an assertion fails, so it describes the moment the
    // wait gave up.
    ASSERT_TRUE(waitFor([&] { return dashboard() != nullptr && dashboard()->scope() != nullptr; })) << syncReport();
    ASSERT_TRUE(waitFor([&] { return !dashboard()->session()->isSyncing(); })) << syncReport();
    ASSERT_TRUE(waitForKeychain());
}

bool AppCloudFlow::waitForKeychain() {
    return waitFor([] {
        // A keeper of another class, or none, gives a null cast and counts as finished at once.
        const auto keeper = std::dynamic_pointer_cast<BackgroundAccessTokenKeeper>(accessTokenKeeper());
        return !keeper || !keeper->isKeeping();
    });
}

KitController* AppCloudFlow::openKit(const std::string& kitID, const std::string& spaceID) {
    std::shared_ptr<ScopeKit> kit;
    // Each look fetches afresh, and the kit found by the last one is kept for the navigation. The
    // dashboard must already be the root, since it is used unchecked below.
    if (!waitFor([&] {
            kit = ScopeKit::fetch(kitID, spaceID);
            return kit != nullptr;
        })) {
        ADD_FAILURE() << "the kit " << kitID << " of the space " << spaceID << " never arrived\n" << syncReport();
        return nullptr;
    }
    // Null as well when navigate() gives a controller of another class; no failure is added in
    // that case.
    return qobject_cast<KitController*>(dashboard()->navigate(NavPoint::kit(kit)));
}

namespace {

// One line per kit of `context`: its id, space, status and name.
std::string describeKits(ObjectContext& context) {
    std::string lines;
    // The objects are read and turned into text inside the context's block, so only a plain string
    // leaves it.
    context.performAndWait([&] {
        for (const auto& kit : ScopeKit::query(std::nullopt, {}, 0, &context)) {
            const std::shared_ptr<Scope> space = kit->scope();
            lines += "  " + kit->kitID() + " in " + (space ? space->id() : std::string("no space")) + ", " +
                     kit->status() + ", \"" + kit->name() + "\"\n";
        }
    });
    return lines.empty() ? "  none\n" : lines;
}

}  // namespace

// Callable at any point of a flow: the session, the dashboard, its space and both contexts are
// each tested before use, and what is absent is left out or named as such.
std::string AppCloudFlow::syncReport() {
    std::ostringstream report;
    const std::shared_ptr<Session> session = Session::current();
    if (!session) {
        report << "No session is open.\n";
    } else {
        const std::optional<SyncError> error = session->syncError();
        const std::optional<std::chrono::system_clock::time_point> pulled = session->lastSync();
        report << "Session " << session->accountID() << (session->valid() ? "" : " (ended)") << ": "
               << (session->isSyncing() ? "syncing, " : "not syncing, ") << session->syncQueue()->operationCount()
               << " sync tasks queued; error: " << (error ? error->logDescription() : std::string("none"))
               << "; last pull: ";
        if (pulled) {
            report << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - *pulled)
                          .count()
                   << " ms ago\n";
        } else {
            report << "never\n";
        }
        if (DashboardController* shown = dashboard(); shown != nullptr && shown->scope()) {
            report << "The dashboard shows the space " << shown->scope()->id() << ".\n";
        }
        if (session->mainMOC()) {
            report << "Kits read by the main context:\n" << describeKits(*session->mainMOC());
        }
        // A new connection, not the background context: that one may be what is stuck.
        if (const std::shared_ptr<ObjectContext> reader =
                session->managedContext() ? session->managedContext()->readContext() : nullptr) {
            report << "Kits read by a new connection:\n" << describeKits(*reader);
            reader->performAndWait([&] { reader->reset(); });
        }
    }
    // A copy of the list, so the count and the lines under it agree even if further requests come
    // in.
    const std::vector<test::CloudStandIn::RecordedRequest> requests = cloud_.requests();
    report << "The stand-in received " << requests.size() << " requests:\n";
    for (const auto& request : requests) {
        report << "  " << request.method << " " << request.target
               << (request.authFailure.empty() ? "" : " (refused: " + request.authFailure + ")") << "\n";
    }
    return report.str();
}

bool AppCloudFlow::waitFor(const std::function<bool()>& condition) {
    return waitRunningDueTimers(condition, kFlowDeadlineMilliseconds);
}

bool AppCloudFlow::waitAnimating(const std::function<bool()>& condition) {
    return waitRunningDueTimers(
        [&] {
            // The clock moves before the condition is tested, so even a condition that already
            // holds costs one frame. An animation ten frames long needs about ten looks, however
            // long those take in real time.
            testClock().advance(AnimationEngine::kFrameInterval);
            return condition();
        },
        kFlowDeadlineMilliseconds);
}

}  // namespace plimo::app::testing
