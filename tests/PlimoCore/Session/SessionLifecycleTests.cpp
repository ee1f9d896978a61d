/*
 * Checks how a session opens from a login configuration, what it writes into its store while
 * opening, and what ending it stops or refuses afterwards. The main fixture registers lifecycle
 * hooks that start the shared LocalAPI when a session opens and stop it when one closes, so its
 * running state tells whether the hooks ran. LocalAPI, the login flags and the current session
 * belong to the process, not to one test, so several cases reset them before they look. The last
 * case opens a session without hooks and expects nothing to be served.
 */
#include <atomic>
#include <functional>
#include <thread>

#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Sync/BlockTask.hpp"

#include "tests/PlimoCore/Session/SessionCoreFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

// Serves the local API beside every session it opens, as the application does.
class SessionLifecycle : public SessionCoreFixture {
protected:
    // Held as a member so that the registration lasts for the whole test body. The hooks ignore
    // which session they are given, because there is one LocalAPI for the process.
    ObservationToken servesLocalAPI = Session::addLifecycleHooks({
        .opened = [](Session&) { LocalAPI::shared().start(); },
        .closing = [](Session&) { LocalAPI::shared().stop(); },
    });
};

std::map<std::string, std::string> storedGroup(Session& session, MetaGroup group) {
    return Meta::metaForGroup(group, session.mainMOC().get());
}

TEST_F(SessionLifecycle, ALoginOpensTheStoreWithTheAccountTokenAndDefaults) {
    const auto session = openSession();
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->valid());
    EXPECT_EQ(session->accountID(), "42");
    EXPECT_EQ(session->email(), "ann@example.com");
    EXPECT_EQ(session->accessToken(), (AccessToken{"tok", "sec"}));
    ASSERT_TRUE(session->account());
    EXPECT_EQ(session->account()->name(), "Ann");
    EXPECT_TRUE(session->account()->completedStep(AppProgress::AppLogin));
    EXPECT_EQ(session->managedContext()->url(), content() / "user_42.sqlite");
    EXPECT_TRUE(LocalAPI::shared().isRunning());

    // The data fixes of a new store end in the background, and their record with them.
    session->backgroundMOC()->performAndWait([] {});
    // The empty block above waits behind the work already queued on the background context.
    // Whatever that work handed to the main thread runs here, before the store is read.
    drainMainQueue();
    // Whole maps are compared here and below, so a stray extra row fails the test just as a
    // missing one does.
    EXPECT_EQ(storedGroup(*session, MetaGroup::AppUsage), (std::map<std::string, std::string>{{"app_version", "321"}}));
    EXPECT_EQ(storedGroup(*session, MetaGroup::Preferences),
              (std::map<std::string, std::string>{{"grid_column_count", "1"},
                                                  {"smart_drag", "true"},
                                                  {"screenshot_detection", "true"},
                                                  {"screenshot_import_method", "ask"},
                                                  {"screenshot_delete_originals", "true"}}))
        << "saved: read back from the store";
}

TEST_F(SessionLifecycle, ARefusedOrUnopenableStoreYieldsNoSessionAndSaysWhy) {
    LocalAPI::shared().stop();  // an earlier test of this suite's process may have started it
    auto migrating = loginConfig({{"id", 42}});
    ASSERT_TRUE(migrating);
    migrating->setNeedsMigration(true);
    SessionOpenFailure failure;
    EXPECT_EQ(Session::make(*migrating, &failure), nullptr);
    EXPECT_TRUE(logged("Session initialized with invlid SessionConfig still needing migration"));
    EXPECT_FALSE(fs::exists(content() / "user_42.sqlite")) << "no store was opened";
    // LocalAPI was stopped at the top, so finding it running here would mean that the opened hook
    // ran for a session that was never made.
    EXPECT_FALSE(LocalAPI::shared().isRunning());
    EXPECT_FALSE(failure.reason.empty());

    const auto blocked = loginConfig({{"id", 43}});
    ASSERT_TRUE(blocked);
    // This makes the store's own path a folder with something in it. SQLite cannot open a folder
    // as a database, and a plain remove cannot clear one that is not empty.
    fs::create_directories(blocked->dbURL() / "a folder where the store belongs");
    const std::size_t before = recorder->count();
    // Cleared so that the reason left by the first refusal cannot satisfy the checks on the
    // second.
    failure = {};
    EXPECT_EQ(Session::make(*blocked, &failure), nullptr);
    EXPECT_GT(recorder->count(), before);
    // A find result of 0 means that the reason begins with this text. What follows the bracket is
    // left open.
    EXPECT_EQ(failure.reason.find("The library could not be opened ("), 0u) << failure.reason;
    EXPECT_FALSE(failure.outOfSpace);
}

// The store of a user who signed in before is gone or empty: the session opens on a
// new store with an account of the id alone, which the next refresh and sync fill.
TEST_F(SessionLifecycle, AKnownUsersMissingOrEmptyStoreStartsAnew) {
    // `make` brings the store file into the state under test, and `note` is a fragment that the
    // configuration's recovery note must contain.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* note;
    };
    const Case cases[] = {
        {"deleted", [](const fs::path&) {}, "was missing"},
        {"emptied", [](const fs::path& store) { writeFile(store, ""); }, "was empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The current session is let go before its folder is deleted, and the folder is then made
        // afresh, so nothing from the pass before can be found as a store.
        Session::setCurrent(nullptr);
        fs::remove_all(content());
        fs::create_directories(content());
        c.make(content() / "user_77.sqlite");
        const auto config =
            SessionConfig::forAccount("77", {"t", "s"}, SessionManager::sharedManager().persistentStoreCoordinator());
        ASSERT_TRUE(config);
        ASSERT_TRUE(config->recoveryNote());
        EXPECT_NE(config->recoveryNote()->find(c.note), std::string::npos) << *config->recoveryNote();
        const auto session = Session::make(*config);
        ASSERT_TRUE(session) << "the user stays signed in";
        EXPECT_EQ(session->account()->id(), "77");
        EXPECT_FALSE(fs::exists(content() / "Backups")) << "nothing to keep";
        // Ended here because the next pass deletes the folder that holds this session's store.
        session->invalidate();
    }
}

TEST_F(SessionLifecycle, ReopeningFindsTheStoredAccountAndKeepsStoredPreferences) {
    // The rows cover three outcomes: a default that the user changed, a key that has no default,
    // and an old version that opening must overwrite.
    seedStore({{MetaGroup::Preferences, "smart_drag", "false"},
               {MetaGroup::Preferences, "unknown_key", "kept"},
               {MetaGroup::AppUsage, "app_version", " 12\n"}});
    const auto config =
        SessionConfig::forAccount("42", {"t", "s"}, SessionManager::sharedManager().persistentStoreCoordinator());
    const auto session = Session::make(*config);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->email(), "stored@example.com");
    EXPECT_EQ(session->preference(PreferenceKey::smartDrag), "false");
    const auto stored = storedGroup(*session, MetaGroup::Preferences);
    EXPECT_EQ(stored.at("smart_drag"), "false") << "a stored value is never replaced by its default";
    EXPECT_EQ(stored.at("unknown_key"), "kept");
    // Five defaults plus "unknown_key" make six. The stored "smart_drag" takes the place of its
    // default and does not add a row.
    EXPECT_EQ(stored.size(), 6u);
    EXPECT_EQ(storedGroup(*session, MetaGroup::AppUsage).at("app_version"), "321");
}

TEST_F(SessionLifecycle, TheLoginFlagsResetSyncOnceAndAreAlwaysCleared) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "resetSync" : "no flag");
        // SQLite keeps its write-ahead log in the "-wal" and "-shm" files. Left behind, they would
        // lie beside the new database with the state of the pass before.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(content() / ("user_42.sqlite" + std::string(suffix)));
        }
        seedStore({{MetaGroup::SyncToken, "spaces", "t1"}, {MetaGroup::SyncToken, "kits", "t2"}}, !reset);
        // The pass without a reset still sets a value, 4, so that the check for empty flags below
        // has something to prove in both passes. Its two seeded tokens must survive, while
        // resetSync leaves none.
        Session::setLoginFlags(SessionConfigOptions(reset ? SessionConfigOptions::resetSync : 4));
        const auto session = openSession();
        ASSERT_TRUE(session);
        EXPECT_EQ(storedGroup(*session, MetaGroup::SyncToken).size(), reset ? 0u : 2u);
        EXPECT_TRUE(Session::loginFlags().isEmpty());
        session->invalidate();
    }
}

TEST_F(SessionLifecycle, AnInMemorySessionWorksTheSameAndLeavesNoFile) {
    auto config = loginConfig({{"id", 42}, {"email", "a@b.c"}});
    config->setPersistent(false);
    const auto session = Session::make(*config);
    ASSERT_TRUE(session);
    // The same default as in a store on disk, which shows that opening fills the in-memory store
    // too.
    EXPECT_EQ(session->preference(PreferenceKey::screenshotImportMethod), "ask");
    EXPECT_FALSE(fs::exists(content() / "user_42.sqlite"));
}

TEST_F(SessionLifecycle, AppNotificationsPostOnlyOnAChange) {
    const auto session = openSession();
    int posts = 0;
    const ObservationToken token = NotificationCenter::defaultCenter().addObserver(
        AppStateNotification::Name::notificationsDidChange, [&](const Notification&) { ++posts; });
    struct Step {
        std::optional<std::string> value;
        int postsAfter;
    };
    // The value starts unset, so setting none posts nothing. "one" posts once and its repeat does
    // not, "two" makes 2, the empty string 3 and none 4: an empty string and no value count as
    // different.
    const Step steps[] = {{std::nullopt, 0}, {"one", 1}, {"one", 1}, {"two", 2}, {"", 3}, {std::nullopt, 4}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value.value_or("none"));
        session->setAppNotifications(step.value);
        EXPECT_EQ(posts, step.postsAfter);
    }
    // After join the worker's call has returned, yet the count stays at 4 until the main queue is
    // drained. The counter can be a plain int because the observer runs on the main thread only.
    std::thread([&] { session->setAppNotifications("from a worker"); }).join();
    EXPECT_EQ(posts, 4) << "delivered on the main thread only";
    drainMainQueue();
    EXPECT_EQ(posts, 5);
}

TEST_F(SessionLifecycle, InvalidateStopsTheWorkAndASecondCallIsHarmless) {
    const auto session = openSession();
    ASSERT_TRUE(session);
    Session::setCurrent(session);
    // A suspended queue holds the task back, so invalidate() is certain to meet it before it
    // starts.
    session->syncQueue()->setSuspended(true);
    std::atomic<bool> ran = false;
    session->syncQueue()->addOperation(std::make_shared<BlockTask>("queued", [&] { ran = true; }));
    int pushes = 0;
    session->setPushHandler([&](Session&) { ++pushes; });

    session->invalidate();
    EXPECT_FALSE(session->valid());
    EXPECT_FALSE(LocalAPI::shared().isRunning());
    // Resumed so that the task would run if it were still queued. This tells a cancelled task from
    // one that was merely held back.
    session->syncQueue()->setSuspended(false);
    EXPECT_TRUE(session->syncQueue()->waitUntilAllOperationsAreFinished(std::chrono::seconds(10)));
    EXPECT_FALSE(ran) << "cancelled before it started";

    // The main context still accepts a new row after the session has ended, so there is a real
    // change to save. That it stays pending shows that saveMainMOC() returned without saving.
    auto row = session->mainMOC()->insertNewObject<Meta>(Meta::entityName);
    row->setGroup("AppUsage");
    row->setKey("after");
    session->saveMainMOC();
    session->push();
    EXPECT_TRUE(session->mainMOC()->hasChanges()) << "an invalid session saves nothing";
    EXPECT_EQ(pushes, 0);

    LocalAPI::shared().start();  // another session's, say
    session->invalidate();
    EXPECT_TRUE(LocalAPI::shared().isRunning()) << "a second call runs no closing hook";
    LocalAPI::shared().stop();
    // In this style googletest starts the test program again for the death check instead of only
    // forking, which matters because other threads may be running. The child repeats this test
    // from its beginning up to the EXPECT_DEATH.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)session->account(), "after invalidate");
}

TEST_F(SessionLifecycle, HooksSeeEachOpenedSessionAndItsClosingOnceUntilTheTokenGoes) {
    // Declared before the token, so it is destroyed after it and the hooks' reference to it holds
    // for as long as they are registered.
    std::vector<std::string> seen;
    ObservationToken token = Session::addLifecycleHooks({
        .opened = [&](Session& session) { seen.push_back("opened " + session.accountID()); },
        .closing =
            [&](Session& session) {
                // The recorded text fixes the order inside invalidate(): valid() is already false
                // when the closing hook runs, but the background context is still there to be
                // used.
                seen.push_back(std::string("closing ") + (session.valid() ? "valid" : "invalid") +
                               (session.backgroundMOC() ? " with its store" : ""));
            },
    });
    // Registered beside the recording hooks to show that an exception from one hook is logged and
    // neither reaches the caller nor keeps the others from running.
    ObservationToken failing =
        Session::addLifecycleHooks({.opened = [](Session&) { throw std::runtime_error("boom"); }});

    const auto session = openSession();
    ASSERT_TRUE(session) << "a throwing hook does not stop the session";
    EXPECT_TRUE(logged("Session hook failed: boom"));
    session->invalidate();
    session->invalidate();
    EXPECT_EQ(seen, (std::vector<std::string>{"opened 42", "closing invalid with its store"}));

    token.cancel();
    // The throwing hook is still registered here. Only the recording pair was cancelled, so `seen`
    // must stay as it was.
    const auto again = openSession();
    ASSERT_TRUE(again);
    again->invalidate();
    EXPECT_EQ(seen, (std::vector<std::string>{"opened 42", "closing invalid with its store"}))
        << "a cancelled hook runs no more";
}

using SessionWithoutHooks = SessionCoreFixture;

TEST_F(SessionWithoutHooks, ServesNoLocalAPI) {
    // The command-line tool opens sessions without hooks: it must never serve (nor
    // replace the running application's token file).
    LocalAPI::shared().stop();
    const auto session = openSession();
    ASSERT_TRUE(session);
    EXPECT_FALSE(LocalAPI::shared().isRunning());
}

}  // namespace
}  // namespace plimo::test
