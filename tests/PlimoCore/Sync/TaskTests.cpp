/*
 * Follows a single task from creation to its end, then the queue that runs it and the observers
 * that hear of it. Most tests attach an EventLog to a ProbeTask, queue it, wait with runAll and
 * compare the logged lines, which also fixes the order of the calls. Gate stands for an operation
 * that has no task status, to test dependencies and queue removal. Endings are tried before the
 * start, in prepare, while running and after an earlier ending.
 */
#include "PlimoCore/Sync/Task.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "Platform/Operations/OperationQueue.hpp"
#include "PlimoCore/Sync/AsyncOperation.hpp"
#include "PlimoCore/Sync/BlockObserver.hpp"
#include "PlimoCore/Sync/TaskQueue.hpp"
#include "tests/PlimoCore/Sync/TaskTestSupport.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using test::EventLog;
using test::ProbeTask;
using Events = std::vector<std::string>;

// A plain operation that ends when told to, cancelled or not.
class Gate : public AsyncOperation {
public:
    // Returns without doing any work, so the operation stays executing, and in its queue, until
    // open() is called.
    void start() override { setExecuting(true); }
    void open() { setFinished(); }
};

// The limit keeps a stuck task from hanging the program. ASSERT leaves only this helper, so the
// calling test goes on to its own checks after a timeout.
void runAll(TaskQueue& queue) { ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(10s)) << "tasks still running"; }

TEST(Task, DescriptionOfANewTask) {
    const auto task = std::make_shared<ProbeTask>("push_all");
    EXPECT_EQ(task->description(),
              "<SyncOperation ID: push_all isExecting: false isFinished: false isCancelled: false>");
    EXPECT_TRUE(task->state() == Task::Status::incomplete());
    EXPECT_TRUE(task->isValid());
}

TEST(Task, ObserversHearTheOutcomeBeforeTheTaskChanges) {
    const auto log = std::make_shared<EventLog>();
    const auto task = std::make_shared<ProbeTask>("a");
    task->addObserver(log);
    const auto queue = TaskQueue::make();
    queue->addOperation(task);
    runAll(*queue);
    // Observers are called before the task takes on its new state, so in taskDidFinish the outcome
    // is in the status argument, while the task itself still reads incomplete and not finished.
    EXPECT_EQ(log->events(), (Events{"start a", "finish a completed (state incomplete, not finished)"}));
    EXPECT_TRUE(task->state().isCompleted());
    EXPECT_TRUE(task->isFinished());
    EXPECT_FALSE(task->isExecuting());
}

TEST(Task, OnlyTheFirstEndingCounts) {
    struct Case {
        const char* name;
        std::function<void(Task&)> first;
        std::function<void(Task&)> second;
        Task::Status::Kind expected;
    };
    const auto finish = [](Task& task) { task.finish(); };
    const auto fail = [](Task& task) { task.finishWith(SyncError(SyncError::Code::kitNotFound, "gone")); };
    const auto cancel = [](Task& task) { task.cancel(); };
    // Each pair is called directly on a task that was never queued, so an ending needs no start.
    // The first call fixes the outcome and the second changes nothing.
    const Case cases[] = {
        {"finish twice", finish, finish, Task::Status::Kind::completed},
        {"fail after finish", finish, fail, Task::Status::Kind::completed},
        {"cancel after finish", finish, cancel, Task::Status::Kind::completed},
        {"finish after fail", fail, finish, Task::Status::Kind::failed},
        {"finish after cancel", cancel, finish, Task::Status::Kind::cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto log = std::make_shared<EventLog>();
        const auto task = std::make_shared<ProbeTask>("t");
        task->addObserver(log);
        c.first(*task);
        c.second(*task);
        EXPECT_EQ(task->state().kind(), c.expected);
        EXPECT_EQ(log->events().size(), 1u) << "observers are told once";
        // A cancel that comes after the end must not set the cancelled flag either.
        EXPECT_EQ(task->isCancelled(), c.expected == Task::Status::Kind::cancelled);
    }
}

TEST(Task, CancelBeforeStartEndsAtOnceAndNeverRuns) {
    const auto log = std::make_shared<EventLog>();
    const auto task = std::make_shared<ProbeTask>("t");
    task->addObserver(log);
    const auto queue = TaskQueue::make();
    // A suspended queue cannot start the task, so the cancel is sure to come first.
    queue->setSuspended(true);
    queue->addOperation(task);
    task->cancel();
    // Checked while the queue is still suspended: cancel() itself ends the task and tells the
    // observers, without waiting for the queue.
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(log->events(), (Events{"finish t cancelled (state incomplete, not finished)"}));
    queue->setSuspended(false);
    runAll(*queue);
    EXPECT_EQ(task->prepared, 0);
    EXPECT_EQ(task->executed, 0);
    // Resuming the queue lets it drop the task but brings no second report.
    EXPECT_EQ(log->events().size(), 1u);
}

TEST(Task, DependencyOutcomesDecideWhetherADependantRuns) {
    struct Case {
        const char* name;
        std::function<void(ProbeTask&)> dependencyWork;
        bool runs;
    };
    const Case cases[] = {
        {"completed", [](ProbeTask& task) { task.finish(); }, true},
        {"failed", [](ProbeTask& task) { task.finishWith(SyncError(SyncError::Code::unknown, "x")); }, false},
        {"cancelled", [](ProbeTask& task) { task.cancel(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto log = std::make_shared<EventLog>();
        const auto dependency = std::make_shared<ProbeTask>("first", c.dependencyWork);
        const auto dependant = std::make_shared<ProbeTask>("second");
        dependant->addObserver(log);
        dependant->addDependency(dependency);
        const auto queue = TaskQueue::make();
        // The dependant is added first, so the order of running comes from the dependency and not
        // from the order of adding.
        queue->addOperations({dependant, dependency});
        runAll(*queue);
        EXPECT_EQ(dependant->executed, c.runs ? 1 : 0);
        EXPECT_EQ(dependant->prepared, c.runs ? 1 : 0);
        EXPECT_EQ(dependant->state().isCancelled(), !c.runs);
        // Only the last line is compared, because a dependant that runs logs a start line before
        // it.
        EXPECT_EQ(log->events().back(), c.runs ? "finish second completed (state incomplete, not finished)"
                                               : "finish second cancelled (state incomplete, not finished)");
    }
}

// Gate is no Task and carries no outcome, so its cancelled flag alone decides whether the
// dependant runs.
TEST(Task, APlainOperationCountsAsCompleteUnlessCancelled) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "finished");
        const auto gate = std::make_shared<Gate>();
        const auto task = std::make_shared<ProbeTask>("after");
        task->addDependency(gate);
        const auto queue = TaskQueue::make();
        // Only the task is queued. The gate is in no queue and never started, yet its end still
        // releases the dependant.
        queue->addOperation(task);
        if (cancelled) {
            gate->cancel();
        }
        // Opened in both cases: cancelling marks the gate but does not finish it, and the task
        // would go on waiting.
        gate->open();
        runAll(*queue);
        EXPECT_EQ(task->executed, cancelled ? 0 : 1);
        EXPECT_EQ(task->state().isCancelled(), cancelled);
    }
}

TEST(Task, ANewAsynchronousOperationIsNeitherExecutingNorFinished) {
    const Gate gate;
    EXPECT_FALSE(gate.isExecuting());
    EXPECT_FALSE(gate.isFinished());
}

TEST(Task, FinishingAnAsynchronousOperationInAQueueRemovesItAndStartsItsDependants) {
    const auto gate = std::make_shared<Gate>();
    const auto task = std::make_shared<ProbeTask>("after");
    task->addDependency(gate);
    OperationQueue queue("gates");
    queue.addOperation(gate);
    queue.addOperation(task);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The queue starts the gate in its own time, so the test polls for it; the deadline turns a
    // gate that never starts into a failed assertion instead of a hang.
    while (!gate->isExecuting() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(gate->isExecuting());
    EXPECT_EQ(task->executed, 0) << "the dependant waits while the operation executes";
    // An operation that executes still counts, so the gate and its waiting dependant make two.
    EXPECT_EQ(queue.operationCount(), 2u);

    gate->open();
    ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(10s));
    EXPECT_FALSE(gate->isExecuting());
    EXPECT_TRUE(gate->isFinished());
    EXPECT_EQ(task->executed, 1);
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(Task, PrepareMayCancelTheTask) {
    class Refusing : public ProbeTask {
    public:
        using ProbeTask::ProbeTask;

    protected:
        // Replaces the counting hook of ProbeTask, so prepared stays 0 here and only executed
        // tells anything.
        void prepare() override { cancel(); }
    };
    const auto log = std::make_shared<EventLog>();
    const auto task = std::make_shared<Refusing>("r");
    task->addObserver(log);
    const auto queue = TaskQueue::make();
    queue->addOperation(task);
    runAll(*queue);
    EXPECT_EQ(task->executed, 0);
    // No start line: observers hear of a start only if the task is still alive after prepare().
    EXPECT_EQ(log->events(), (Events{"finish r cancelled (state incomplete, not finished)"}));
}

TEST(TaskQueue, ReportsToItsDelegateOnlyWhenItHasOne) {
    const auto quiet = TaskQueue::make();
    const auto unobserved = std::make_shared<ProbeTask>("quiet");
    quiet->addOperation(unobserved);
    runAll(*quiet);
    EXPECT_TRUE(unobserved->state().isCompleted());

    const auto delegate = std::make_shared<EventLog>();
    const auto queue = TaskQueue::make();
    queue->setDelegate(delegate);
    const auto task = std::make_shared<ProbeTask>("t");
    queue->addOperation(task);
    runAll(*queue);
    // The log is set as delegate only and not as the task's observer, so just the queue's own
    // three lines appear.
    EXPECT_EQ(delegate->events(), (Events{"add t", "didStart t", "didFinish t completed"}));
    EXPECT_EQ(queue->operationCount(), 0u);
}

TEST(TaskQueue, AQueueGoneBeforeItsTaskReportsToNobody) {
    const auto delegate = std::make_shared<EventLog>();
    // Declared outside the block so that the task outlives the queue.
    std::shared_ptr<ProbeTask> task;
    {
        const auto queue = TaskQueue::make();
        queue->setDelegate(delegate);
        task = std::make_shared<ProbeTask>("late", [](ProbeTask&) {});  // never ends on its own
        queue->addOperation(task);
        // Waits up to 6000 times 10 ms, one minute, for the task to execute. The queue may go only
        // after that, or the didStart line expected below could be missing.
        for (int attempt = 0; attempt < 6000 && task->executed == 0; ++attempt) {
            std::this_thread::sleep_for(10ms);
        }
    }
    // Ends the task when its queue is gone: the call must work without it, and no didFinish line
    // is added.
    task->finish();
    EXPECT_EQ(delegate->events(), (Events{"add late", "didStart late"}));
}

TEST(BlockObserver, CallsItsHandlers) {
    // The handlers hold a reference to this vector and run during the queue's work, so it is read
    // only after runAll.
    std::vector<std::string> calls;
    const auto task = std::make_shared<ProbeTask>("fetch");
    task->addObserver(std::make_shared<BlockObserver>(
        [&](Task& started) { calls.push_back("started " + started.identifier()); },
        [&](Task&, const Task::Status& status) { calls.push_back("ended " + EventLog::name(status)); }));
    // Either handler may be null; such an observer is simply silent and does not disturb the one
    // before it.
    task->addObserver(std::make_shared<BlockObserver>(nullptr, nullptr));
    const auto queue = TaskQueue::make();
    queue->addOperation(task);
    runAll(*queue);
    EXPECT_EQ(calls, (std::vector<std::string>{"started fetch", "ended completed"}));
}

}  // namespace
}  // namespace plimo
