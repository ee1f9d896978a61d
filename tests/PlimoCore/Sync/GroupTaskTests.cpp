/*
 * Runs groups, dependency chains and delays on task queues and checks how each one ends. The
 * lambda given to a ProbeTask decides whether that child finishes, fails, cancels itself or stays
 * running, and the group's state is then derived from its children. Most group tests go through
 * run(), which blocks until the queue is empty, so the checks after it read settled states. Tests
 * that must act mid-run or measure time drive a queue themselves.
 */
#include "PlimoCore/Sync/GroupTask.hpp"

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Sync/BlockObserver.hpp"
#include "PlimoCore/Sync/DelayTask.hpp"
#include "tests/PlimoCore/Sync/TaskTestSupport.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using test::EventLog;
using test::ProbeTask;
using Events = std::vector<std::string>;

// Children are added during construction, so the group already holds them when it reaches a queue.
class Group : public GroupTask {
public:
    Group(const std::vector<std::shared_ptr<Task>>& children) : GroupTask("group") { addTasks(children); }
};

// Runs `group` on a queue and waits for it to end.
void run(const std::shared_ptr<GroupTask>& group) {
    const auto queue = TaskQueue::make();
    queue->addOperation(group);
    // A fatal assertion leaves only this helper: after a timeout the calling test still goes on to
    // its own checks.
    ASSERT_TRUE(queue->waitUntilAllOperationsAreFinished(10s));
}

SyncError failure(const char* message) { return SyncError(SyncError::Code::kitNotFound, message); }

TEST(ChainDependencies, LinksEachOperationToTheOneBefore) {
    // An empty list and a single task have nothing to link, and both must be accepted.
    chainDependencies(std::vector<std::shared_ptr<Task>>{});
    const auto only = std::make_shared<ProbeTask>("only");
    chainDependencies(std::vector<std::shared_ptr<Task>>{only});
    EXPECT_TRUE(only->dependencies().empty());

    const auto a = std::make_shared<ProbeTask>("a");
    const auto b = std::make_shared<ProbeTask>("b");
    const auto c = std::make_shared<ProbeTask>("c");
    // The links are direct only: c waits for b and does not list a, although it runs after a
    // through b.
    chainDependencies(std::vector<std::shared_ptr<ProbeTask>>{a, b, c});
    EXPECT_TRUE(a->dependencies().empty());
    EXPECT_EQ(b->dependencies(), (std::vector<std::shared_ptr<Operation>>{a}));
    EXPECT_EQ(c->dependencies(), (std::vector<std::shared_ptr<Operation>>{b}));
}

TEST(GroupTask, WithoutChildrenCompletesWhenItExecutes) {
    const auto group = std::make_shared<Group>(std::vector<std::shared_ptr<Task>>{});
    run(group);
    EXPECT_TRUE(group->state().isCompleted());
}

TEST(GroupTask, FailsWithTheFirstChildErrorAfterEveryChildEnded) {
    const auto log = std::make_shared<EventLog>();
    const auto failing = std::make_shared<ProbeTask>("a", [](ProbeTask& task) { task.finishWith(failure("a broke")); });
    // The sleep keeps this child running well after the other one has failed, so a group that
    // ended on the first error would be caught.
    const auto slow = std::make_shared<ProbeTask>("b", [](ProbeTask& task) {
        std::this_thread::sleep_for(50ms);
        task.finish();
    });
    const auto group = std::make_shared<Group>(std::vector<std::shared_ptr<Task>>{failing, slow});
    // One log observes both tasks, so their events land in a single sequence. The failing child is
    // not observed and leaves no entry.
    slow->addObserver(log);
    group->addObserver(log);
    run(group);
    ASSERT_TRUE(group->state().isFailed());
    EXPECT_EQ(group->state().error()->message, "a broke");
    EXPECT_EQ(log->events(), (Events{"start group", "start b", "finish b completed (state incomplete, not finished)",
                                     "finish group failed (state incomplete, not finished)"}));
}

TEST(GroupTask, ADependantOfAFailedChildIsCancelledAndTheGroupFails) {
    const auto failing = std::make_shared<ProbeTask>("a", [](ProbeTask& task) { task.finishWith(failure("a broke")); });
    const auto dependant = std::make_shared<ProbeTask>("b");
    // The dependency is set before the group takes the children, so it is in force once they are
    // queued.
    dependant->addDependency(failing);
    const auto group = std::make_shared<Group>(std::vector<std::shared_ptr<Task>>{failing, dependant});
    run(group);
    EXPECT_TRUE(dependant->state().isCancelled());
    EXPECT_EQ(dependant->executed, 0);
    // One child failed and one was cancelled; the failure decides the group's outcome.
    ASSERT_TRUE(group->state().isFailed());
    EXPECT_EQ(group->state().error()->message, "a broke");
}

TEST(GroupTask, OnlyChildCancelledCancelsTheGroup) {
    const auto cancelled = std::make_shared<ProbeTask>("a", [](ProbeTask& task) { task.cancel(); });
    const auto group = std::make_shared<Group>(std::vector<std::shared_ptr<Task>>{cancelled});
    run(group);
    EXPECT_TRUE(group->state().isCancelled());
}

TEST(GroupTask, CancellingARunningGroupEndsItAtOnce) {
    std::atomic<ProbeTask*> running{nullptr};
    // The body returns without finishing, so the child stays running until the test ends it.
    const auto child = std::make_shared<ProbeTask>("a", [&](ProbeTask& task) { running = &task; });
    const auto group = std::make_shared<Group>(std::vector<std::shared_ptr<Task>>{child});
    const auto log = std::make_shared<EventLog>();
    group->addObserver(log);
    const auto queue = TaskQueue::make();
    queue->addOperation(group);
    // Waits up to 6000 x 10 ms, one minute, for the child's body to run. Cancelling earlier would
    // test a group whose child had not started.
    for (int attempt = 0; attempt < 6000 && running == nullptr; ++attempt) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(running.load(), nullptr);
    group->cancel();
    // Checked with no wait in between: cancel() must settle the group and its child before it
    // returns.
    EXPECT_TRUE(group->state().isCancelled());
    EXPECT_TRUE(child->state().isCancelled());
    child->finish();  // the child's work ends late: nothing changes
    ASSERT_TRUE(queue->waitUntilAllOperationsAreFinished(10s));
    EXPECT_TRUE(group->state().isCancelled());
    EXPECT_EQ(log->events(), (Events{"start group", "finish group cancelled (state incomplete, not finished)"}));
    EXPECT_NE(group->debugDescription().find("<SyncOperation ID: group"), std::string::npos);
}

TEST(GroupTask, SubclassFinishRunsOnSuccess) {
    class Saving : public GroupTask {
    public:
        Saving() : GroupTask("pull_all") { addTasks({std::make_shared<ProbeTask>("child")}); }
        std::atomic<int> saved{0};
        // The group itself calls this once its children have succeeded. The base call must stay,
        // since it carries the group on to its completed state.
        void finish() override {
            ++saved;
            GroupTask::finish();
        }
    };
    const auto group = std::make_shared<Saving>();
    run(group);
    EXPECT_EQ(group->saved, 1);
    EXPECT_TRUE(group->state().isCompleted());
}

TEST(DelayTask, ATaskChainedBehindStartsOnlyAfterTheDelay) {
    // A separate timer queue is needed because this test blocks in the wait below and does not
    // drain the main queue.
    const auto timerQueue = DispatchQueue::make("DelayTaskTest");
    const auto delay = std::make_shared<DelayTask>("DelayTask", 200ms, timerQueue);
    // Taken before anything is queued, so the measured time covers the whole delay. Only the lower
    // bound is checked, which keeps a slow machine from failing the test.
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point ran;
    const auto next = std::make_shared<ProbeTask>("push_all", [&](ProbeTask& task) {
        ran = std::chrono::steady_clock::now();
        task.finish();
    });
    chainDependencies(std::vector<std::shared_ptr<Task>>{delay, next});
    const auto queue = TaskQueue::make();
    queue->addOperations({delay, next});
    ASSERT_TRUE(queue->waitUntilAllOperationsAreFinished(10s));
    EXPECT_TRUE(delay->state().isCompleted());
    EXPECT_GE(ran - started, 200ms);
}

TEST(DelayTask, FinishesOnTheMainQueue) {
    const auto delay = std::make_shared<DelayTask>("DelayTask", 10ms);
    std::atomic<bool> onMain{false};
    delay->addObserver(
        std::make_shared<BlockObserver>(nullptr, [&](Task&, const Task::Status&) { onMain = isMainThread(); }));
    const auto queue = TaskQueue::make();
    queue->addOperation(delay);
    // Drains the main queue rather than calling run(): a blocked main thread could not deliver the
    // finish this delay depends on.
    EXPECT_TRUE(drainMainQueueUntil([&] { return delay->isFinished(); }, 10s));
    EXPECT_TRUE(onMain);
}

}  // namespace
}  // namespace plimo
