// Which data fixes a session runs when it opens an older store, and when.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "PlimoCore/Session/DataFixes.hpp"

#include "tests/PlimoCore/Session/SessionCoreFixture.hpp"

namespace plimo::test {
namespace {

using Commands = std::vector<std::string>;

// The full background list. In the table below it shrinks as the build rises: 2169 still gets the
// three, 2179 and 2243 lose the recovery.reset, 2362 keeps the last alone, and 2363 has none.
const Commands kBackground = {"recovery.reset(code=3300)", "sync.refresh-download-status",
                              "validate.data-type-download-status"};

TEST(DataFixes, SelectionFollowsTheBuildAndTheModel) {
    // The build that last opened the store and its model, if known, with the commands expected
    // before the session opens and after it.
    struct Case {
        int from;
        std::optional<int> model;
        Commands immediate;
        Commands background;
    };
    // Rows sit around the builds where the selection changes. The reset of code 3106 is there at
    // 1754 and gone at 1956; migrate.inactive-permission is there at 2024 and gone at 2155. Build
    // 2156 alone gets sync.reset(kit=all): its neighbours 2155 and 2157 do not. The model counts
    // apart from the build: at 2363, where the build asks for nothing, model 18 resets kits and
    // spaces, 19 spaces, and 20 nothing.
    const std::vector<Case> cases = {
        {0,
         std::nullopt,
         {"recovery.reset(code=3106)", "sync.fix-asset-last-sync(fix=1)", "recovery.update-permission-denied-error",
          "migrate.inactive-permission", "caches.clear"},
         kBackground},
        {1754,
         std::nullopt,
         {"recovery.reset(code=3106)", "sync.fix-asset-last-sync(fix=1)", "recovery.update-permission-denied-error",
          "migrate.inactive-permission", "caches.clear"},
         kBackground},
        {1956,
         std::nullopt,
         {"sync.fix-asset-last-sync(fix=1)", "recovery.update-permission-denied-error", "migrate.inactive-permission",
          "caches.clear"},
         kBackground},
        {2024, std::nullopt, {"migrate.inactive-permission", "caches.clear"}, kBackground},
        {2155, std::nullopt, {"caches.clear"}, kBackground},
        {2156, std::nullopt, {"sync.reset(kit=all)", "caches.clear"}, kBackground},
        {2157, std::nullopt, {"caches.clear"}, kBackground},
        {2169, std::nullopt, {"caches.clear"}, kBackground},
        {2179, std::nullopt, {"caches.clear"}, {"sync.refresh-download-status", "validate.data-type-download-status"}},
        {2243, std::nullopt, {}, {"sync.refresh-download-status", "validate.data-type-download-status"}},
        {2362, std::nullopt, {}, {"validate.data-type-download-status"}},
        {2363, std::nullopt, {}, {}},
        {2363, 18, {"sync.reset(type=kits)", "sync.reset(type=spaces)"}, {}},
        {2363, 19, {"sync.reset(type=spaces)"}, {}},
        {2363, 20, {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("from " + std::to_string(test.from) + " model " +
                     (test.model ? std::to_string(*test.model) : std::string("--")));
        const DataFixes fixes = DataFixes::select(test.from, test.model);
        // Compared as lists, so the order of the commands counts as well as their presence.
        EXPECT_EQ(fixes.immediate, test.immediate);
        EXPECT_EQ(fixes.background, test.background);
    }
}

class DataFixesAtOpening : public SessionCoreFixture {
protected:
    // Making the session is what runs the fixes, so seedStore() has to come before this call.
    // Gives nullptr when there is no configuration for the account.
    std::shared_ptr<Session> reopen() {
        const auto config =
            SessionConfig::forAccount("42", {"t", "s"}, SessionManager::sharedManager().persistentStoreCoordinator());
        return config ? Session::make(*config) : nullptr;
    }

    std::size_t position(std::string_view text) const {
        const auto messages = recorder->messages();
        const auto found = std::find_if(messages.begin(), messages.end(), [&](const std::string& message) {
            return message.find(text) != std::string::npos;
        });
        // Index of the first message that holds the text. The value for a missing text is the
        // largest there is, so it sorts after each found one in the order checks.
        return found == messages.end() ? std::string::npos : static_cast<std::size_t>(found - messages.begin());
    }

    // The whole group is returned so that tests can compare it as one map; an entry left over,
    // such as pending_data_fixes, then shows as a difference.
    static std::map<std::string, std::string> appUsage(Session& session) {
        return Meta::metaForGroup(MetaGroup::AppUsage, session.mainMOC().get());
    }
};

TEST_F(DataFixesAtOpening, ImmediateFixesRunBeforeTheSessionOpensTheOthersAfter) {
    // Build 2156 gets fixes of both kinds: sync.reset(kit=all) and caches.clear before the
    // opening, and the three of kBackground after it.
    seedStore({{MetaGroup::AppUsage, "app_version", "2156"}});
    const auto session = reopen();
    ASSERT_TRUE(session);
    // Checked without waiting, since the immediate fixes have to be done by the time reopen()
    // returns.
    EXPECT_NE(position("Checking for version migrations from version: 2156 model: --"), std::string::npos);
    EXPECT_NE(position("Running command sync.reset with params [\"kit\": \"all\"]"), std::string::npos);
    EXPECT_NE(position("Reset content sync for all kits"), std::string::npos);
    EXPECT_NE(position("Cleared image caches."), std::string::npos);

    // An empty block serves as a barrier: it gets its turn on the background context after the
    // fixes queued there. Draining the main queue then runs what they handed over to it.
    session->backgroundMOC()->performAndWait([] {});
    drainMainQueue();
    const std::size_t last = position("Running command validate.data-type-download-status");
    // Has to hold before the comparison with `last` below, which a missing text would satisfy.
    ASSERT_NE(last, std::string::npos);
    // From 2156 the immediate fixes hold no recovery.reset, so the line found here is that of the
    // background one, with code 3300.
    EXPECT_LT(position("Cleared image caches."), position("Running command recovery.reset"));
    EXPECT_LT(position("Running command sync.refresh-download-status"), last);
    EXPECT_EQ(appUsage(*session), (std::map<std::string, std::string>{{"app_version", "321"}}));
}

TEST_F(DataFixesAtOpening, BackgroundFixesLeftByAKilledOpeningRunAtTheNext) {
    // What an opening that died before its background fixes ran leaves behind.
    seedStore({{MetaGroup::AppUsage, "app_version", "321"},
               {MetaGroup::AppUsage, "pending_data_fixes", "sync.refresh-download-status\nvalidate.accounts\n"}});
    // The table does not contain validate.accounts, so its run can come from the saved list alone.
    // The list has one command per line, and they run in that order.
    const auto session = reopen();
    ASSERT_TRUE(session);
    session->backgroundMOC()->performAndWait([] {});
    drainMainQueue();
    EXPECT_NE(position("Running command sync.refresh-download-status"), std::string::npos);
    EXPECT_LT(position("Running command sync.refresh-download-status"), position("Running command validate.accounts"));
    // Once the commands have run, their entry is gone, so the next opening does not repeat them.
    EXPECT_EQ(appUsage(*session), (std::map<std::string, std::string>{{"app_version", "321"}}));
}

TEST_F(DataFixesAtOpening, AFixRunsAgainOnlyWhenAnotherBuildOpenedTheStoreSince) {
    // This build (321) is below every bound of the table: without the record of what
    // it ran, each of its openings would pick every fix again. Build 100 opened the
    // store last, so the first opening picks every fix but the one of build 2156.
    seedStore({{MetaGroup::AppUsage, "app_version", "100"}});
    // Opens the store, lets the background fixes finish, ends the session, and returns the
    // "Running command" lines of this opening. The recorder keeps the lines of earlier openings
    // too, so `mark` notes where this one starts.
    const auto openAndEnd = [&] {
        const std::size_t mark = recorder->messages().size();
        const auto session = reopen();
        EXPECT_TRUE(session);
        if (!session) {
            return std::vector<std::string>{};
        }
        session->backgroundMOC()->performAndWait([] {});
        // Ends the session before the next opening, so that two sessions do not work on the same
        // store at once.
        session->invalidate();
        drainMainQueue();
        std::vector<std::string> ran;
        const auto messages = recorder->messages();
        for (std::size_t i = mark; i < messages.size(); ++i) {
            if (messages[i].find("Running command") != std::string::npos) {
                ran.push_back(messages[i]);
            }
        }
        return ran;
    };
    const auto ran = [](const std::vector<std::string>& lines, std::string_view command) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            // The space after the name keeps a command from matching a longer one that begins with
            // the same text.
            return line.find("Running command " + std::string(command) + " ") != std::string::npos;
        });
    };
    const std::vector<std::string> first = openAndEnd();
    EXPECT_TRUE(ran(first, "caches.clear"));
    EXPECT_TRUE(ran(first, "validate.data-type-download-status"));
    EXPECT_EQ(openAndEnd(), std::vector<std::string>{}) << "the same build, and no other in between";

    {  // Build 300 opens the store meanwhile.
        const auto config =
            SessionConfig::forAccount("42", {}, SessionManager::sharedManager().persistentStoreCoordinator());
        ASSERT_TRUE(config);
        // Opens the store as a bare stack, without a Session, so no fixes run and no record of
        // them is made while 300 is written as the last build. The block closes the stack again
        // before the next opening.
        const auto stack = ManagedObjectContext::make(config->dbURL(), ManagedObjectContext::StoreType::sqlite,
                                                      config->coordinator().model);
        ASSERT_TRUE(Meta::set("300", AppUsageKey::AppVersion, MetaGroup::AppUsage, stack->mainContext().get(), true));
    }
    // The stored build is now 300 and not 321, so the earlier record no longer holds back the
    // fixes. As 300 is below the bounds as well, they are picked again.
    const std::vector<std::string> afterOtherBuild = openAndEnd();
    EXPECT_TRUE(ran(afterOtherBuild, "caches.clear"));
    EXPECT_TRUE(ran(afterOtherBuild, "validate.data-type-download-status")) << "background fixes too";
    EXPECT_EQ(openAndEnd(), std::vector<std::string>{});
}

// Holds the background fixes at two steps: the first until the test has let its
// session go (its last owner gone), the second until that has returned (which never
// comes while the first step's session is still held by the fixes).
class FixGate : public RecordingDestination {
public:
    // Kept as a weak pointer, so that the gate is not itself an owner. Must be set before
    // letGoStarts(): an empty weak pointer counts as expired, and the first step would go on at
    // once.
    void watch(std::weak_ptr<Session> session) { watched_ = std::move(session); }
    void waitForFirstStep() { waitFor(firstStepRunning_); }
    void letGoStarts() { open(letGoStarted_); }
    void letGoReturned() { open(letGoReturned_); }

protected:
    // Blocking in here holds the fixes, because a command is logged before it runs. The first step
    // tells the test that it has begun, waits for the test's word, then waits until the session
    // has no owner.
    void write(const LogRecord& record) override {
        RecordingDestination::write(record);
        if (record.message.starts_with("Running command sync.refresh-download-status")) {
            open(firstStepRunning_);
            waitFor(letGoStarted_);
            waitUntilLetGo();
        } else if (record.message.starts_with("Running command validate.data-type-download-status")) {
            // Reached if the fixes go on after the first step. The wait keeps them busy until the
            // test has looked at whether the session is gone.
            waitFor(letGoReturned_);
        }
    }

private:
    // The flag changes under the mutex, so a waiter cannot miss the call between testing the flag
    // and going to sleep.
    void open(bool& flag) {
        const std::lock_guard lock(mutex_);
        flag = true;
        changed_.notify_all();
    }
    // Takes the flag by reference, since the condition reads it again after each wake-up. A flag
    // already open returns at once, and after 60 seconds the test fails instead of hanging.
    void waitFor(const bool& flag) {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(60), [&] { return flag; }));
    }

    // Letting go gives no signal on this thread: ask until the last owner is gone.
    void waitUntilLetGo() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // A weak pointer expires when the last owner lets go, before the destructor has finished.
        // The step can therefore go on while the session's destructor still waits for it.
        while (!watched_.expired() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(watched_.expired());
    }

    std::weak_ptr<Session> watched_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool firstStepRunning_ = false;
    bool letGoStarted_ = false;
    bool letGoReturned_ = false;
};

TEST_F(DataFixesAtOpening, ASessionLetGoUnendedStopsItsFixesBeforeItGoes) {
    // Build 2243 picks no immediate fixes and exactly the two background ones the gate knows.
    seedStore({{MetaGroup::AppUsage, "app_version", "2243"}});
    const auto gate = std::make_shared<FixGate>();
    Logger::addDestination(gate);
    auto session = reopen();
    ASSERT_TRUE(session);
    const std::weak_ptr<Session> watched = session;
    gate->watch(watched);
    // The session must be let go in the middle of a fix; without this wait it could go before the
    // first one began.
    gate->waitForFirstStep();

    // Comes before reset(): the first step waits for this word, and a destructor waiting for that
    // step would otherwise block until the gate's time ran out.
    gate->letGoStarts();
    session.reset();
    // Read before letGoReturned(). If the fixes still held the session, it would be alive here and
    // go later, on their thread.
    const bool goneWhenLetGo = watched.expired();
    gate->letGoReturned();
    EXPECT_TRUE(goneWhenLetGo) << "the session went only after its fixes, on their thread";
    EXPECT_FALSE(logged("Running command validate.data-type-download-status"));

    // The step that did not run is left to the next opening.
    const auto next = reopen();
    ASSERT_TRUE(next);
    // The gate still listens but does not block this opening: its flags stay open, and the session
    // it watches is gone.
    next->backgroundMOC()->performAndWait([] {});
    EXPECT_TRUE(logged("Running command validate.data-type-download-status"));
}

TEST_F(DataFixesAtOpening, ACurrentStoreRunsNothing) {
    // 2363 is the first build in the table above that gets no fixes at all, when no model is
    // given.
    seedStore({{MetaGroup::AppUsage, "app_version", "2363"}});
    const auto session = reopen();
    ASSERT_TRUE(session);
    // Gives background fixes the time to show up; without it the check below could pass before
    // they had started.
    session->backgroundMOC()->performAndWait([] {});
    EXPECT_EQ(position("Running command"), std::string::npos);
}

}  // namespace
}  // namespace plimo::test
