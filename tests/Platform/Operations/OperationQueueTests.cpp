#include <chrono>
#include <memory>
#include <mutex>
#include <string>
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
    std::shared_ptr<BlockOperation> operation(std::string name) {
        return std::make_shared<BlockOperation>([this, name = std::move(name)] {
            const std::lock_guard lock(mutex_);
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
    queue.setSuspended(true);
    std::vector<std::shared_ptr<BlockOperation>> operations;
    for (const std::string& name : names) {
        operations.push_back(log.operation(name));
        queue.addOperation(operations.back());
    }
    arrange(operations);
    queue.setSuspended(false);
    EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(10s));
    return log.names();
}

TEST(OperationQueue, StartsHigherPrioritiesFirstAndKeepsOrderWithinOne) {
    EXPECT_EQ(runOrder({"a", "b", "c"}, [](auto&) {}), "a b c");
    EXPECT_EQ(runOrder({"a", "b", "c"}, [](auto& ops) { ops[0]->setQueuePriority(QueuePriority::low); }), "b c a");
    EXPECT_EQ(runOrder({"a", "b", "c"},
                       [](auto& ops) {
                           ops[0]->setQueuePriority(QueuePriority::low);
                           ops[0]->setQueuePriority(QueuePriority::normal);  // promoted back while waiting
                       }),
              "a b c");
    EXPECT_EQ(runOrder({"a", "b", "c", "d"},
                       [](auto& ops) {
                           ops[0]->setQueuePriority(QueuePriority::veryLow);
                           ops[1]->setQueuePriority(QueuePriority::veryHigh);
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
    EXPECT_TRUE(skipped->isFinished());
}

}  // namespace
}  // namespace plimo
