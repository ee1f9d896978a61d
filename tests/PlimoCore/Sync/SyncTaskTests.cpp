/*
 * Checks the values the sync layer passes around (routes, result keys, object lists, notification
 * payloads) and then how a task bound to a session starts, runs its blocks and ends. The value
 * tests call the functions directly. The task tests queue a Probe, whose closure decides how the
 * task ends and whose counters show which hooks ran. They read the outcome only after the queue
 * and the session's background context have been waited for.
 */
#include "PlimoCore/Sync/SyncTask.hpp"

#include <gtest/gtest.h>

#include "PlimoCore/Sync/AssetFileNotification.hpp"
#include "PlimoCore/Sync/AssetFileTransfer.hpp"
#include "PlimoCore/Sync/SyncAction.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"
#include "tests/support/SessionFixture.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;

TEST(SyncAction, RoutesReadBackOnlyWhenExact) {
    EXPECT_EQ(syncActionFromRawValue("/v4/sync/items"), SyncAction::items);
    EXPECT_EQ(syncActionFromRawValue("/v4/sync/kits/members"), SyncAction::kitMembers);
    // The whole string must match, case included: a trailing slash, upper case, an empty string
    // and the bare prefix all give no action.
    for (const char* other : {"/v4/sync/items/", "/V4/SYNC/ITEMS", "", "/v4/sync"}) {
        EXPECT_FALSE(syncActionFromRawValue(other)) << other;
    }
    // Two actions share the key "members", so a result key alone does not tell which route an
    // answer came from.
    EXPECT_EQ(resultKey(SyncAction::spaceMembers), "members");
    EXPECT_EQ(resultKey(SyncAction::kitMembers), "members");
    EXPECT_EQ(name(SyncAction::kitMembers), "kitMembers");
}

TEST(SyncAction, ObjectsAreAListOfObjectsUnderTheKey) {
    const Result<nlohmann::json> empty = nlohmann::json{{"kits", nlohmann::json::array()}};
    EXPECT_TRUE(objects(empty, "kits").empty());
    const Result<nlohmann::json> two = nlohmann::json{{"kits", {{{"a", 1}}, {{"b", 2}}}}};
    EXPECT_EQ(objects(two, "kits").size(), 2U);

    // Three answers without a list of objects under "kits": a single object, a list of strings,
    // and a list under another key. All end in the same serverError, so the message speaks of a
    // missing key even when the key holds the wrong shape.
    for (const nlohmann::json& answer : {nlohmann::json{{"kits", {{"a", 1}}}}, nlohmann::json{{"kits", {"a", "b"}}},
                                         nlohmann::json{{"spaces", nlohmann::json::array()}}}) {
        try {
            (void)objects(Result<nlohmann::json>(answer), "kits");
            ADD_FAILURE() << answer.dump();
        } catch (const SyncErrorException& error) {
            EXPECT_EQ(error.error().code, SyncError::Code::serverError);
            EXPECT_EQ(error.error().message, "Key kits missing from response");
        }
    }
    // A result that already holds an error keeps its own code and message; it is not turned into
    // serverError.
    try {
        (void)objects(Result<nlohmann::json>(SyncError(SyncError::Code::kitNotFound, "gone")), "kits");
        ADD_FAILURE();
    } catch (const SyncErrorException& error) {
        EXPECT_EQ(error.error().code, SyncError::Code::kitNotFound);
        EXPECT_EQ(error.error().message, "gone");
    }
}

TEST(SyncNotification, NamesAndAssetFileRoundTrips) {
    EXPECT_EQ(SyncNotification::kitSyncStatus("K-1", 12), "sync_K-1_12");
    EXPECT_EQ(SyncNotification::kitSyncStatus("K-1", 0), "sync_K-1_0");

    const AssetFileNotification sent(
        "F1", AssetFileNotification::Action::downloadStatusChanged(AssetFileNotification::Status::inProgress));
    const Notification notification = sent.notification();
    EXPECT_EQ(notification.name, "file_F1");
    EXPECT_EQ(AssetFileNotification::from(notification), sent);

    // Decoding is strict about values: an unknown status text or a number in place of the file id
    // gives no notification at all.
    Notification done = notification;
    done.userInfo["StatusKey"] = std::string("done");
    EXPECT_FALSE(AssetFileNotification::from(done));
    Notification numeric = notification;
    numeric.userInfo["FileIDKey"] = 7;
    EXPECT_FALSE(AssetFileNotification::from(numeric));
    // The action key may be absent: the rest still decodes to a value equal to the one sent.
    Notification noAction = notification;
    noAction.userInfo.erase("ActionKey");
    EXPECT_EQ(AssetFileNotification::from(noAction), sent);
    EXPECT_FALSE(AssetFileNotification::from(Notification{"file_F1", {}}));
}

// A sync task whose hooks count and whose work is a closure.
class Probe : public SyncTask {
public:
    using SyncTask::SyncTask;
    // A closure set here must end the task itself, otherwise run() waits its full ten seconds and
    // records a failure. Without a closure the task finishes at once.
    std::function<void(Probe&, ObjectContext&)> work;
    std::atomic<int> prepared{0};
    std::atomic<int> executed{0};

protected:
    void prepareIn(ObjectContext&) override { ++prepared; }
    void executeIn(ObjectContext& context) override {
        ++executed;
        work ? work(*this, context) : finish();
    }
};

class SyncTaskTest : public test::SessionFixture {
protected:
    // Uses EXPECT because the ASSERT macros need a function that returns void. The empty block
    // takes its turn on the background context, so the state is read after that wait too.
    Task::Status run(const std::shared_ptr<Task>& task) {
        const auto queue = TaskQueue::make();
        queue->addOperation(task);
        EXPECT_TRUE(queue->waitUntilAllOperationsAreFinished(10s));
        background().performAndWait([] {});
        return task->state();
    }
};

TEST_F(SyncTaskTest, ATaskWhoseSessionIsGoneEndsCancelledWithoutPreparingOrExecuting) {
    auto gone = std::make_shared<Session>("9", std::nullopt, stack);
    const auto probe = std::make_shared<Probe>("probe", gone);
    // Drops the test's only reference, so the session is gone at the start only as long as the
    // task does not keep it alive.
    gone.reset();
    EXPECT_TRUE(run(probe).isCancelled());
    EXPECT_EQ(probe->prepared, 0);
    EXPECT_EQ(probe->executed, 0);
}

TEST_F(SyncTaskTest, BlocksRunOnTheBackgroundContextUntilTheTaskEnds) {
    const auto probe = std::make_shared<Probe>("probe", session);
    bool onQueue = false;
    probe->work = [&](Probe& task, ObjectContext& context) {
        onQueue = context.isOnQueue() && &context == session->backgroundMOC().get();
        task.finish();
    };
    EXPECT_TRUE(run(probe).isCompleted());
    EXPECT_EQ(probe->prepared, 1);
    EXPECT_TRUE(onQueue);

    // Once the task has ended, both calls drop their block. The empty block that follows gives an
    // asynchronous one the time to run, so false means dropped and not merely late.
    bool ran = false;
    probe->perform([&](ObjectContext&) { ran = true; });
    probe->performAndWait([&](ObjectContext&) { ran = true; });
    background().performAndWait([] {});
    EXPECT_FALSE(ran);
    EXPECT_TRUE(probe->state().isCompleted());
}

TEST_F(SyncTaskTest, AnExceptionEscapingABlockFailsTheTaskWithItsText) {
    const auto probe = std::make_shared<Probe>("probe", session);
    // The closure throws before any finish(), so the task has to be ended by whatever catches the
    // exception; what() becomes the error's message.
    probe->work = [](Probe&, ObjectContext&) { throw std::runtime_error("disk full"); };
    const Task::Status status = run(probe);
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, SyncError::Code::unknown);
    EXPECT_EQ(status.error()->message, "disk full");
}

TEST_F(SyncTaskTest, AnAssetFileTransferIsNamedAfterItsAsset) {
    // Never queued, so these are the values right after construction: no progress and no transfer
    // yet.
    const AssetFileTransfer transfer("A-1", "F-9", "12", session);
    EXPECT_EQ(transfer.identifier(), "file_A-1");
    EXPECT_EQ(transfer.fileKey(), "F-9");
    EXPECT_EQ(transfer.progress(), 0.0F);
    EXPECT_FALSE(transfer.transfer());
}

}  // namespace
}  // namespace plimo
