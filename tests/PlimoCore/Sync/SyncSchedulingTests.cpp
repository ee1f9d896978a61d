#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/DelayTask.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/KitVersionFetchTask.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "PlimoCore/Sync/PushTask.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using test::CloudStandIn;

class SyncScheduling : public test::SyncFixture {
protected:
    void SetUp() override { session->syncQueue()->setDelegate(session); }
    void TearDown() override { session->setSyncEnabled(true); }

    // Lets the queued work run: once the delay task has armed its wait (on the
    // queue's thread), its second passes; then the queue drains.
    void settle() {
        EXPECT_TRUE(drainMainQueueUntil([&] { return clock->scheduledCount() > scheduled; }, 30s));
        clock->advance(1s);
        EXPECT_TRUE(drainMainQueueUntil([&] { return !session->isSyncing(); }, 60s));
        background().performAndWait([] {});
        drainMainQueue();
        scheduled = clock->scheduledCount();
    }

    // The kinds of the queued operations, in order.
    std::vector<std::string> queued() {
        std::vector<std::string> kinds;
        for (const std::shared_ptr<Task>& task : session->syncQueue()->operations()) {
            kinds.push_back(dynamic_cast<DelayTask*>(task.get())             ? "delay"
                            : dynamic_cast<PushTask*>(task.get())            ? "push"
                            : dynamic_cast<PullTask*>(task.get())            ? "pull"
                            : dynamic_cast<KitSyncOperation*>(task.get())    ? "kit"
                            : dynamic_cast<KitVersionFetchTask*>(task.get()) ? "fetch"
                                                                             : "other");
        }
        return kinds;
    }

    // The queued task of kind T that runs now; none when none does.
    template <typename T>
    std::shared_ptr<Task> running() {
        for (const std::shared_ptr<Task>& task : session->syncQueue()->operations()) {
            if (dynamic_cast<T*>(task.get()) != nullptr && task->isExecuting()) {
                return task;
            }
        }
        return nullptr;
    }

    // Waits until `task` has left the queue.
    bool waitUntilGone(const std::shared_ptr<Task>& task) {
        return drainMainQueueUntil(
            [&] {
                const std::vector<std::shared_ptr<Task>> left = session->syncQueue()->operations();
                return std::find(left.begin(), left.end(), task) == left.end();
            },
            60s);
    }

    std::size_t accountRefreshes() { return cloud().requests("GET", "/v4/me").size(); }

    // The status notifications posted while the counter lives.
    struct StatusPosts {
        std::atomic<int> count{0};
        ObservationToken token = NotificationCenter::defaultCenter().addObserver(
            std::string(SyncNotification::errorStatusName), [this](const Notification&) { ++count; });
    };

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ScopedClock installed{clock};
    std::size_t scheduled = 0;  // what the clock had been handed when the last settle() ended
};

TEST_F(SyncScheduling, TheWorkerQueuesEachKindOnceBehindADelay) {
    session->setSyncEnabled(false);
    session->sync(false);
    EXPECT_EQ(queued(), (std::vector<std::string>{"delay", "push"}));
    EXPECT_EQ(accountRefreshes(), 0U);

    // A pull joins behind a delay of its own, not behind the push already waiting.
    session->sync(true);
    EXPECT_EQ(queued(), (std::vector<std::string>{"delay", "push", "delay", "pull"}));
    const auto operations = session->syncQueue()->operations();
    EXPECT_EQ(operations[1]->dependencies(), std::vector<std::shared_ptr<Operation>>{operations[0]});
    EXPECT_EQ(operations[3]->dependencies(), std::vector<std::shared_ptr<Operation>>{operations[2]});

    session->sync(true);
    session->sync(false);
    EXPECT_EQ(queued().size(), 4U);
    EXPECT_TRUE(drainMainQueueUntil([&] { return accountRefreshes() == 1; }, 30s));
    EXPECT_EQ(session->checkSyncStatus(), Session::SyncPushStatus::inProgress);
}

TEST_F(SyncScheduling, ACompletedPullRecordsItsTimeAndArmsTheAutomaticSync) {
    StatusPosts posts;
    session->sync();
    settle();
    ASSERT_TRUE(session->lastSync());
    EXPECT_FALSE(session->syncError());
    EXPECT_EQ(posts.count, 0);
    EXPECT_TRUE(session->hasAutoSyncTimer());
    EXPECT_EQ(session->cleanupLastRun(), session->lastSync());  // the first pull always cleans up
    EXPECT_EQ(session->checkSyncStatus(), Session::SyncPushStatus::upToDate);

    // syncIfNeeded() waits out the interval, measured from the last pull.
    clock->advance(299s);
    session->syncIfNeeded(300s);
    EXPECT_FALSE(session->isSyncing());
    clock->advance(1s);
    session->syncIfNeeded(300s);
    EXPECT_TRUE(session->isSyncing());
    settle();
    const auto firstCleanUp = session->cleanupLastRun();
    EXPECT_LT(*firstCleanUp, *session->lastSync());  // not again within 7200 s

    // The timer of the last pull fires 900 s later and syncs.
    clock->advance(900s);
    drainMainQueue();
    EXPECT_TRUE(session->isSyncing());
    EXPECT_FALSE(session->hasAutoSyncTimer());  // the new pull took it
    settle();
    EXPECT_TRUE(session->hasAutoSyncTimer());
}

TEST_F(SyncScheduling, TheCleanUpRunsAtMostOnceIn7200Seconds) {
    struct Case {
        std::chrono::seconds since;
        bool runs;
    };
    for (const Case& each : {Case{7199s, false}, Case{7200s, true}}) {
        SCOPED_TRACE(each.since.count());
        // The pull ends after the one-second delay.
        const auto before = clock->wallNow() + 1s - each.since;
        session->setCleanupLastRun(before);
        session->sync();
        settle();
        EXPECT_EQ(*session->cleanupLastRun() != before, each.runs);
    }
}

TEST_F(SyncScheduling, AFailedPullIsRecordedAndHoldsSyncIfNeededBack) {
    StatusPosts posts;
    cloud().injectFault("GET", "/v4/sync/spaces", CloudStandIn::errorEnvelope(99, "Down"));
    session->sync();
    settle();
    ASSERT_TRUE(session->syncError());
    EXPECT_EQ(session->syncError()->code, SyncError::Code::serverError);
    EXPECT_EQ(posts.count, 1);
    EXPECT_FALSE(session->lastSync());
    EXPECT_TRUE(session->hasAutoSyncTimer());  // a failed pull re-arms it too

    // Measured from the failure: without one, no pull yet would sync at once.
    clock->advance(10s);
    session->syncIfNeeded(300s);
    EXPECT_FALSE(session->isSyncing());
    clock->advance(290s);
    session->syncIfNeeded(300s);
    EXPECT_TRUE(session->isSyncing());
    settle();
    EXPECT_FALSE(session->syncError());
    EXPECT_EQ(posts.count, 2);
}

// A service out of reach is not left for the user to notice: the sync is tried
// again by itself, after a longer pause each time, until one gets through. A
// refusal or a broken answer waits for the user's "Try again".
TEST_F(SyncScheduling, AServiceOutOfReachIsTriedAgainAfterLongerPausesUntilASyncGetsThrough) {
    session->setSyncRetryDelays({5s, 10s});
    session->sync();
    settle();
    ASSERT_TRUE(session->lastSync());
    const int port = cloud().port();
    cloud().stop();
    session->sync();
    settle();
    ASSERT_TRUE(session->syncError());
    EXPECT_EQ(session->syncError()->code, SyncError::Code::connectionFailed);
    ASSERT_TRUE(drainMainQueueUntil([&] { return session->hasSyncRetry(); }, 30s));

    // Each pause in turn: nothing before its end, a whole sync at its end.
    for (const std::chrono::seconds pause : {5s, 10s, 10s}) {
        SCOPED_TRACE(pause.count());
        scheduled = clock->scheduledCount();
        clock->advance(pause - 1s);
        drainMainQueue();
        EXPECT_FALSE(session->isSyncing());
        clock->advance(1s);
        ASSERT_TRUE(drainMainQueueUntil([&] { return session->isSyncing(); }, 30s)) << "tried again";
        EXPECT_FALSE(session->hasSyncRetry()) << "one try at a time";
        settle();
        ASSERT_TRUE(session->syncError());
        ASSERT_TRUE(drainMainQueueUntil([&] { return session->hasSyncRetry(); }, 30s)) << "the next pause";
    }

    // The service is back, as a kit sync that completes shows: the waiting try runs
    // at once, gets through, and nothing waits any more.
    cloud().start(port);
    scheduled = clock->scheduledCount();
    const auto kitSync = std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.iconsKitID, 0}, session);
    session->syncQueue()->addOperation(kitSync);
    ASSERT_TRUE(drainMainQueueUntil([&] { return kitSync->isFinished(); }, 60s));
    ASSERT_TRUE(kitSync->state().isCompleted());
    ASSERT_TRUE(drainMainQueueUntil([&] { return session->isSyncing(); }, 30s)) << "without waiting out the pause";
    settle();
    EXPECT_FALSE(session->syncError());
    EXPECT_TRUE(session->lastSync());
    EXPECT_FALSE(session->hasSyncRetry());

    // A refused sync is not tried again by itself.
    cloud().injectFault("GET", "/v4/sync/spaces", CloudStandIn::errorEnvelope(99, "Down"));
    session->sync();
    settle();
    ASSERT_TRUE(session->syncError());
    EXPECT_EQ(session->syncError()->code, SyncError::Code::serverError);
    drainMainQueue();
    EXPECT_FALSE(session->hasSyncRetry());
}

TEST_F(SyncScheduling, TheStatusIsPostedOnlyWhenItFlips) {
    StatusPosts posts;
    struct Step {
        std::optional<SyncError::Code> error;
        int posted;
    };
    const std::vector<Step> steps = {{std::nullopt, 0},
                                     {SyncError::Code::serverError, 1},
                                     {SyncError::Code::connectionFailed, 1},
                                     {std::nullopt, 2},
                                     {std::nullopt, 2}};
    for (const Step& step : steps) {
        session->updateSyncStatus(step.error ? std::optional(SyncError(*step.error)) : std::nullopt);
        EXPECT_EQ(posts.count, step.posted);
        EXPECT_EQ(session->syncError().has_value(), step.error.has_value());
    }
    session->debug_setSyncError(SyncError::Code::kitNotFound);
    EXPECT_EQ(posts.count, 3);
    EXPECT_EQ(session->syncError()->code, SyncError::Code::kitNotFound);
    EXPECT_EQ(session->syncError()->message, "An error occured");
}

// A push asked for while one runs may come too late for what the running one reads:
// the running push's end queues another, and only then.
TEST_F(SyncScheduling, APushAskedForWhileOneRunsFollowsIt) {
    for (const bool askedMeanwhile : {true, false}) {
        SCOPED_TRACE(askedMeanwhile ? "asked while the push runs" : "not asked");
        session->sync(false);
        // The running push's first store step waits behind this block until let go.
        std::promise<void> letGo;
        std::shared_future<void> released = letGo.get_future().share();
        background().perform([released] { released.wait(); });
        struct LetGo {
            std::promise<void>& promise;
            ~LetGo() {
                try {
                    promise.set_value();
                } catch (const std::future_error&) {
                }
            }
        } letGoAtEnd{letGo};
        ASSERT_TRUE(drainMainQueueUntil([&] { return clock->scheduledCount() > scheduled; }, 30s));
        scheduled = clock->scheduledCount();
        clock->advance(1s);
        ASSERT_TRUE(drainMainQueueUntil([&] { return running<PushTask>() != nullptr; }, 30s));
        const std::shared_ptr<Task> first = running<PushTask>();
        if (askedMeanwhile) {
            session->sync(false);
            EXPECT_EQ(queued(), std::vector<std::string>{"push"}) << "no second push beside the running one";
        }
        letGo.set_value();
        ASSERT_TRUE(waitUntilGone(first));
        EXPECT_EQ(queued(), askedMeanwhile ? (std::vector<std::string>{"delay", "push"}) : std::vector<std::string>{});
        if (askedMeanwhile) {
            settle();
            EXPECT_FALSE(session->isSyncing()) << "one push follows, not a chain of them";
        }
    }
}

// A pull asked for while one runs may come too late for what the running one has
// read (a right granted after it read the kit members): the running pull's end
// queues another, and only then.
TEST_F(SyncScheduling, APullAskedForWhileOneRunsFollowsIt) {
    for (const bool askedMeanwhile : {true, false}) {
        SCOPED_TRACE(askedMeanwhile ? "asked while the pull runs" : "not asked");
        const auto pulls = [&] {
            const std::vector<std::string> kinds = queued();
            return std::count(kinds.begin(), kinds.end(), "pull");
        };
        // The running pull's first request waits at the service until let go.
        const std::size_t spacesBefore = cloud().requests("GET", "/v4/sync/spaces").size();
        cloud().injectFault("GET", "/v4/sync/spaces", CloudStandIn::lateAnswer(10min));
        session->sync();
        ASSERT_TRUE(drainMainQueueUntil([&] { return clock->scheduledCount() > scheduled; }, 30s));
        scheduled = clock->scheduledCount();
        clock->advance(1s);
        ASSERT_TRUE(drainMainQueueUntil(
            [&] {
                return running<PullTask>() != nullptr &&
                       cloud().requests("GET", "/v4/sync/spaces").size() > spacesBefore;
            },
            30s));
        const std::shared_ptr<Task> first = running<PullTask>();
        if (askedMeanwhile) {
            session->sync();
            EXPECT_EQ(pulls(), 1) << "no second pull beside the running one";
        }
        cloud().releaseLateAnswers();
        ASSERT_TRUE(waitUntilGone(first));
        EXPECT_EQ(pulls(), askedMeanwhile ? 1 : 0);
        if (askedMeanwhile) {
            settle();
            EXPECT_FALSE(session->isSyncing()) << "one pull follows, not a chain of them";
            EXPECT_EQ(cloud().requests("GET", "/v4/sync/spaces").size(), spacesBefore + 2);
        }
    }
}

TEST_F(SyncScheduling, ACancelledPullChangesNothing) {
    session->setSyncEnabled(false);
    session->sync();
    session->syncQueue()->cancelAllOperations();
    session->setSyncEnabled(true);
    EXPECT_TRUE(session->syncQueue()->waitUntilAllOperationsAreFinished(30s));
    drainMainQueue();
    EXPECT_FALSE(session->lastSync());
    EXPECT_FALSE(session->syncError());
    EXPECT_FALSE(session->hasAutoSyncTimer());
}

TEST_F(SyncScheduling, PendingChangesCountWhatThePushWouldSend) {
    session->sync();
    settle();
    const auto kitSync = std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.iconsKitID, 0}, session);
    session->syncQueue()->addOperation(kitSync);
    ASSERT_TRUE(drainMainQueueUntil([&] { return kitSync->isFinished(); }, 60s));
    ASSERT_TRUE(kitSync->state().isCompleted());
    const auto pendingNow = [&] {
        bool pending = false;
        background().performAndWait([&] { pending = session->hasPendingChanges(&background()); });
        return pending;
    };
    EXPECT_FALSE(pendingNow());

    // An asset made from a source elsewhere waits for nothing of ours.
    background().performAndWait([&] {
        const auto version = KitVersion::fetch(demo.iconsKitID, 0, &background());
        const auto asset = version->firstActiveSection()->activeItems().front()->asset();
        ASSERT_TRUE(asset);
        asset->setSourceID("elsewhere");
        asset->setHasUpdates(true);
        session->saveBackgroundMOC();
    });
    EXPECT_FALSE(pendingNow());

    // A heading (an item without an asset) does.
    background().performAndWait([&] {
        const auto version = KitVersion::fetch(demo.iconsKitID, 0, &background());
        Item::heading("New", *version->firstActiveSection());
        session->saveBackgroundMOC();
    });
    EXPECT_TRUE(pendingNow());
}

// A change the service refuses for a right it withdrew is the session's sync error,
// and the pull that follows at once brings the kit's rights as they are now. A push
// with nothing to send leaves the error; one that gets a change through ends it.
TEST_F(SyncScheduling, ARefusedChangeIsTheSyncErrorUntilALaterPushGetsThrough) {
    session->sync();
    settle();
    ASSERT_TRUE(run(std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.iconsKitID, 0}, session))
                    .isCompleted());
    data().setKitMemberPermissions(demo.iconsKitID, userID, nlohmann::json::array({"view", "view_all_content"}));
    std::string itemID;
    const auto changeTheFirstItem = [&] {
        background().performAndWait([&] {
            const auto version = KitVersion::fetch(demo.iconsKitID, 0, &background());
            const auto item = version->firstActiveSection()->activeItems().front();
            itemID = item->id();
            item->setDisplayOrder(item->displayOrder() + 0.5);
            item->setSyncErrorCode(SyncError::Code::none);
            item->markModified();
            session->saveBackgroundMOC();
        });
    };
    const auto editsTheKit = [&] {
        bool can = true;
        background().performAndWait([&] {
            can = ScopeKit::fetch(demo.iconsKitID, demo.spaceID, &background())->can(KitPermission::editContent);
        });
        return can;
    };
    ASSERT_TRUE(editsTheKit());

    changeTheFirstItem();
    session->sync(false);
    // The push, then the pull that its end queued, each behind a delay of its own.
    for (int delay = 0; delay < 2; ++delay) {
        ASSERT_TRUE(drainMainQueueUntil([&] { return clock->scheduledCount() > scheduled; }, 30s));
        scheduled = clock->scheduledCount();
        clock->advance(1s);
    }
    ASSERT_TRUE(drainMainQueueUntil([&] { return !session->isSyncing(); }, 60s));
    background().performAndWait([] {});
    drainMainQueue();
    scheduled = clock->scheduledCount();
    ASSERT_TRUE(session->syncError());
    EXPECT_EQ(session->syncError()->code, SyncError::Code::permissionDenied);
    EXPECT_FALSE(editsTheKit()) << "the rights came at once";

    session->sync();
    settle();
    EXPECT_TRUE(session->syncError()) << "nothing sent, nothing changed";

    data().setKitMemberPermissions(demo.iconsKitID, userID,
                                   nlohmann::json::array({"view", "view_all_content", "edit_content"}));
    changeTheFirstItem();
    session->sync(false);
    settle();
    EXPECT_FALSE(session->syncError()) << "the change went through";
}

TEST_F(SyncScheduling, KitVersionSyncsAreQueuedOncePerVersionWhenNeeded) {
    session->sync();
    settle();
    data().releaseVersion(demo.iconsKitID, "First");
    session->sync();
    settle();
    session->setSyncEnabled(false);
    struct Case {
        const char* name;
        std::string kitID;
        std::int64_t version;
        std::function<void(KitVersion&)> prepare;
        bool queues;
    };
    const std::vector<Case> cases = {
        {"never synced", demo.brandKitID, 0, [](KitVersion& v) { v.setLastSync(std::nullopt); }, false},
        {"draft, installed", demo.iconsKitID, 0,
         [](KitVersion& v) { v.setInstallStatus(KitVersion::InstallStatus::synced); }, true},
        {"draft again", demo.iconsKitID, 0, [](KitVersion&) {}, false},
        {"released, installed", demo.brandKitID, 1,
         [](KitVersion& v) { v.setInstallStatus(KitVersion::InstallStatus::synced); }, false},
        {"released, removed", demo.brandKitID, 1,
         [](KitVersion& v) { v.setInstallStatus(KitVersion::InstallStatus::removed); }, true},
        {"released, new", demo.iconsKitID, 1, [](KitVersion&) {}, true},
    };
    std::size_t expected = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        background().performAndWait([&] {
            const auto version = KitVersion::fetch(each.kitID, each.version, &background());
            ASSERT_TRUE(version);
            each.prepare(*version);
            session->syncVersion(*version);
        });
        expected += each.queues ? 1 : 0;
        EXPECT_EQ(session->versionOpsCount(), expected);
    }
    session->setSyncEnabled(true);
    EXPECT_TRUE(session->syncQueue()->waitUntilAllOperationsAreFinished(60s));
    EXPECT_EQ(session->versionOpsCount(), 0U);
}

TEST_F(SyncScheduling, CallersOfOneVersionFetchShareItAndEachHearsOnce) {
    session->sync();
    settle();
    session->setSyncEnabled(false);
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    const auto ask = [&] {
        background().performAndWait([&] {
            session->fetchVersionsFor(*ScopeKit::fetch(demo.iconsKitID, demo.spaceID, &background()),
                                      [&](std::optional<SyncError> error) {
                                          ++answered;
                                          failed += error ? 1 : 0;
                                      });
        });
    };
    ask();
    ask();
    EXPECT_EQ(queued(), std::vector<std::string>{"fetch"});
    cloud().injectFault("GET", "/v4/sync/kits/" + demo.spaceID + "/" + demo.iconsKitID,
                        CloudStandIn::errorEnvelope(403, "No"));
    session->setSyncEnabled(true);
    EXPECT_TRUE(session->syncQueue()->waitUntilAllOperationsAreFinished(60s));
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(failed, 2);

    // A fetch that has ended takes no one in: the next caller starts a new one.
    ask();
    EXPECT_TRUE(session->syncQueue()->waitUntilAllOperationsAreFinished(60s));
    EXPECT_EQ(answered, 3);
    EXPECT_EQ(cloud().requests("GET", "/v4/sync/kits/" + demo.spaceID + "/" + demo.iconsKitID).size(), 2U);
}

}  // namespace
}  // namespace plimo
