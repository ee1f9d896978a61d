/*
 * Ends tasks from several threads at once and checks that each ending is reported a single time.
 * The first test races different endings on one task, the second lets a group's children end on
 * threads of their own, and the third cancels a queue while its tasks are ending. Which thread
 * gets there first is left open, so the assertions hold for every order, and rounds repeat the
 * first two tests to vary the timing.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "PlimoCore/Sync/GroupTask.hpp"
#include "tests/PlimoCore/Sync/TaskTestSupport.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using test::EventLog;
using test::ProbeTask;

TEST(TaskConcurrency, RacingEndingsTellTheObserversOnce) {
    for (int round = 0; round < 50; ++round) {
        const auto log = std::make_shared<EventLog>();
        const auto task = std::make_shared<ProbeTask>("race");
        task->addObserver(log);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&, i] {
                // Spins until all four threads exist, so that they call their endings as close
                // together as possible.
                while (!go) {
                }
                // For i from 0 to 3 this gives finish, cancel, fail, finish, so two threads also
                // race with the same ending.
                switch (i % 3) {
                case 0: task->finish(); break;
                case 1: task->cancel(); break;
                default: task->finishWith(SyncError(SyncError::Code::unknown, "x")); break;
                }
            });
        }
        go = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
        // The task was never queued and so logs no start; the one event is its ending.
        ASSERT_EQ(log->events().size(), 1u);
        EXPECT_TRUE(task->isFinished());
        EXPECT_NE(task->state().kind(), Task::Status::Kind::incomplete);
    }
}

TEST(TaskConcurrency, AGroupOfChildrenEndingOnManyThreads) {
    class Group : public GroupTask {
    public:
        explicit Group(const std::vector<std::shared_ptr<Task>>& children) : GroupTask("group") { addTasks(children); }
    };
    for (int round = 0; round < 10; ++round) {
        std::vector<std::thread> workers;
        std::mutex workersMutex;
        std::vector<std::shared_ptr<Task>> children;
        for (int i = 0; i < 20; ++i) {
            // The index is captured by value because the loop is over when the closure runs.
            // Children may run at the same time, so the mutex guards the shared vector of threads.
            children.push_back(std::make_shared<ProbeTask>("child" + std::to_string(i), [&, i](ProbeTask& task) {
                const std::lock_guard lock(workersMutex);
                // Each child ends on a thread of its own, as transfers do.
                workers.emplace_back([&task, i] {
                    // Child 7 fails and the other 19 finish; the group must end failed with that
                    // child's message, whatever the order.
                    if (i == 7) {
                        task.finishWith(SyncError(SyncError::Code::kitNotFound, "seven"));
                    } else {
                        task.finish();
                    }
                });
            }));
        }
        const auto group = std::make_shared<Group>(children);
        const auto queue = TaskQueue::make();
        queue->addOperation(group);
        ASSERT_TRUE(queue->waitUntilAllOperationsAreFinished(10s));
        {
            const std::lock_guard lock(workersMutex);
            // Each thread is joined before the vector goes out of scope, since destroying a
            // joinable std::thread terminates the process.
            for (std::thread& worker : workers) {
                worker.join();
            }
        }
        ASSERT_TRUE(group->state().isFailed());
        EXPECT_EQ(group->state().error()->message, "seven");
    }
}

TEST(TaskConcurrency, CancelAllWhileTasksEnd) {
    const auto queue = TaskQueue::make();
    const auto delegate = std::make_shared<EventLog>();
    queue->setDelegate(delegate);
    std::vector<std::shared_ptr<ProbeTask>> tasks;
    for (int i = 0; i < 40; ++i) {
        tasks.push_back(std::make_shared<ProbeTask>("t" + std::to_string(i)));
        // Tasks 2, 4 and so on up to 38 each wait for the odd one before them, so the cancel can
        // also meet tasks held back by a dependency.
        if (i > 0 && i % 2 == 0) {
            tasks.back()->addDependency(tasks[static_cast<std::size_t>(i - 1)]);
        }
        queue->addOperation(tasks.back());
    }
    queue->cancelAllOperations();
    ASSERT_TRUE(queue->waitUntilAllOperationsAreFinished(10s));
    // Outcomes may be a mix of completed and cancelled, so only the didFinish lines are counted,
    // one for each of the 40 tasks.
    int finishes = 0;
    for (const std::string& event : delegate->events()) {
        finishes += event.starts_with("didFinish") ? 1 : 0;
    }
    EXPECT_EQ(finishes, 40) << "every task ends exactly once";
}

}  // namespace
}  // namespace plimo
