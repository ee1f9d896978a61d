/*
 * Checks how an operation queue orders, cancels and bounds its work by letting block operations
 * write their names into a log and comparing that text afterwards. The ordering and cancellation
 * tests suspend the queue before filling it, so that priorities, dependencies and cancellations
 * are in place before anything starts; then they resume it, wait with a timeout and read the log.
 * On a queue with one lane the log's order is the order of starting. The later tests use
 * operations that give up their place after starting, which separates the number of operations
 * holding a lane from the set of operations still unfinished.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Operations/BlockOperation.hpp"
#include "Platform/Operations/OperationQueue.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;

// Operations that note their name when they run, in the order they ran.
class RunLog {
public:
    // The block keeps a raw pointer to this log, so the log has to outlive the operations it made.
    // In runOrder it is declared before the queue and therefore destroyed after it.
    std::shared_ptr<BlockOperation> operation(std::string name) {
        return std::make_shared<BlockOperation>([this, name = std::move(name)] {
            const std::lock_guard lock(mutex_);
            // The separator goes in front of later names only: "a" followed by "b" gives "a b",
            // with nothing to trim at either end.
            names_ += names_.empty() ? name : " " + name;
        });
    }
    std::string names() const {
        const std::lock_guard lock(mutex_);
        return names_;
    }

private:
    mutable std::mutex mutex_;
    std::string names_;
};

// Runs `operations` on a suspended one-lane queue after `arrange` has set their
// priorities, and answers the order they ran in.
std::string runOrder(const std::vector<std::string>& names,
                     const std::function<void(std::vector<std::shared_ptr<BlockOperation>>&)>& arrange) {
    RunLog log;
    OperationQueue queue("Priorities", 1);
    // Without the suspension "a" could start as soon as it is added, before its priority is set.
    queue.setSuspended(true);
    std::vector<std::shared_ptr<BlockOperation>> operations;
    for (const std::string& name : names) {
        operations.push_back(log.operation(name));
        queue.addOperation(operations.back());
    }
    // The operations are already in the queue here, so a changed priority has to take effect on
    // waiting operations and not just at the time of adding.
    arrange(operations);
    queue.setSuspended(false);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros need a function returning
    // void.
    EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(10s));
    return log.names();
}

TEST(OperationQueue, StartsHigherPrioritiesFirstAndKeepsOrderWithinOne) {
    EXPECT_EQ(runOrder({"a", "b", "c"}, [](auto&) {}), "a b c");
    EXPECT_EQ(runOrder({"a", "b", "c"}, [](auto& ops) { ops[0]->setQueuePriority(QueuePriority::low); }), "b c a");
    EXPECT_EQ(runOrder({"a", "b", "c"},
                       [](auto& ops) {
                           ops[0]->setQueuePriority(QueuePriority::low);
                           // Going to low and back must not cost "a" its place: within one
                           // priority the order of adding counts, not the time of the last change.
                           ops[0]->setQueuePriority(QueuePriority::normal);  // promoted back while waiting
                       }),
              "a b c");
    EXPECT_EQ(runOrder({"a", "b", "c", "d"},
                       [](auto& ops) {
                           ops[0]->setQueuePriority(QueuePriority::veryLow);
                           ops[1]->setQueuePriority(QueuePriority::veryHigh);
                           // "d" keeps the default priority and so lands between the raised "b"
                           // and "c" and the lowered "a".
                           ops[2]->setQueuePriority(QueuePriority::high);
                       }),
              "b c d a");
}

TEST(OperationQueue, PriorityDoesNotOvertakeDependencies) {
    RunLog log;
    OperationQueue queue("Dependencies", 1);
    queue.setSuspended(true);
    auto first = log.operation("first");
    auto second = log.operation("second");
    // "second" has both a higher priority and an earlier place in the queue, yet the dependency
    // outranks the two.
    second->addDependency(first);
    second->setQueuePriority(QueuePriority::veryHigh);
    queue.addOperation(second);
    queue.addOperation(first);
    queue.setSuspended(false);
    EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(10s));
    EXPECT_EQ(log.names(), "first second");
}

TEST(BlockOperation, CancelledBeforeStartSkipsTheBlockAndFinishes) {
    RunLog log;
    OperationQueue queue("Cancelled", 1);
    queue.setSuspended(true);
    auto skipped = log.operation("skipped");
    queue.addOperation(skipped);
    queue.addOperation(log.operation("ran"));
    skipped->cancel();
    queue.setSuspended(false);
    EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(10s));
    EXPECT_EQ(log.names(), "ran");
    // A cancelled operation still has to reach the finished state, or the wait above would run
    // into its timeout.
    EXPECT_TRUE(skipped->isFinished());
}

// An operation that, once started, gives up its place in its queue and finishes
// only when told.
class PlaceGivingOperation : public Operation {
public:
    void start() override {
        executing_.store(true);
        // The place goes back last: from here on another operation may start while this one
        // already reports that it is executing.
        releasePlace();
    }
    void end() {
        executing_.store(false);
        finished_.store(true);
        // Both flags are set before the notification, so whoever reacts to it already reads the
        // operation as finished.
        notifyFinished();
    }
    bool isExecuting() const override { return executing_.load(); }
    bool isFinished() const override { return finished_.load(); }

private:
    // Atomic because start() runs on a queue thread while the test thread reads the flags and
    // calls end().
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
};

TEST(OperationQueue, AnOperationThatGivesUpItsPlaceLetsTheNextStartAndIsStillWaitedFor) {
    RunLog log;
    OperationQueue queue("Places", 1);
    auto giving = std::make_shared<PlaceGivingOperation>();
    queue.addOperation(giving);
    queue.addOperation(log.operation("next"));
    queue.addOperation(log.operation("last"));
    // Both others run on the one lane while the first is still unfinished.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // The count includes the operation that gave up its place, so it settles at 1 and not at 0.
    // The deadline turns a stuck queue into a failed check instead of a hang.
    while (queue.operationCount() > 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(log.names(), "next last");
    EXPECT_FALSE(queue.waitUntilAllOperationsAreFinished(0s)) << "the queue holds it until it finishes";
    EXPECT_TRUE(giving->isExecuting());

    giving->end();
    EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(10s));
    // Its place was given up once: a later one still runs alone on the lane.
    queue.addOperation(log.operation("after"));
    EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(10s));
    EXPECT_EQ(log.names(), "next last after");
}

// Many operations that give up their places and finish on the queue's threads at
// once: the bound holds for the part before the giving up, and every one finishes.
TEST(OperationQueueConcurrency, PlacesGivenUpWhileOthersStartAndFinish) {
    constexpr std::size_t kBound = 3;
    std::atomic<std::size_t> holding{0};
    std::atomic<std::size_t> mostHolding{0};
    class Counted : public PlaceGivingOperation {
    public:
        Counted(std::atomic<std::size_t>& holding, std::atomic<std::size_t>& most) : holding_(holding), most_(most) {}
        void start() override {
            const std::size_t now = ++holding_;
            std::size_t seen = most_.load();
            // Raises the maximum without a lock. A failed exchange reloads `seen`: with now = 3
            // and seen = 2, if another thread stores 3 first, `seen` becomes 3 and the loop ends.
            while (now > seen && !most_.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::yield();
            // Must come before the place is given up. Afterwards a further operation may start and
            // count itself, and the maximum could read 4 with a bound of 3.
            --holding_;
            PlaceGivingOperation::start();
            end();
        }

    private:
        std::atomic<std::size_t>& holding_;
        std::atomic<std::size_t>& most_;
    };
    OperationQueue queue("Many places", kBound);
    for (int index = 0; index < 300; ++index) {
        queue.addOperation(std::make_shared<Counted>(holding, mostHolding));
    }
    ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(120s));
    EXPECT_LE(mostHolding.load(), kBound);
    RunLog log;
    // If the places had been lost along the way, this operation would wait until the timeout.
    queue.addOperation(log.operation("still runs"));
    EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(30s));
    EXPECT_EQ(log.names(), "still runs");
}

}  // namespace
}  // namespace plimo
