/*
 * Checks a group as a count of open work, raised by hand or by handing it blocks for a queue, and
 * lowered as they end. Tests either wait for the count to reach zero or ask for a block to be
 * queued at that moment. Promises and probing loops hold blocks back, so that the group or the
 * queue goes away at a chosen point.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchGroup.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;

// Limit for waits that should succeed, so a hang fails the test instead of stalling the run.
constexpr auto kPatience = 20s;

TEST(DispatchGroupConcurrency, WaitReturnsAfterEveryBlockOnEveryQueue) {
    auto serial = DispatchQueue::make("group-serial");
    auto wide = DispatchQueue::make("group-wide", DispatchQueue::Kind::concurrent, 4);
    DispatchGroup group;
    std::atomic<int> ran{0};
    for (int i = 0; i < 100; ++i) {
        group.async(i % 2 == 0 ? *serial : *wide, [&] {
            std::this_thread::yield();
            ++ran;
        });
    }
    group.wait();
    EXPECT_EQ(ran.load(), 100);
    group.wait();  // an empty group does not wait
}

TEST(DispatchGroupConcurrency, WaitForTimesOutWhileEnteredAndSucceedsAfterLeave) {
    DispatchGroup group;
    EXPECT_TRUE(group.waitFor(0ms));
    group.enter();
    group.enter();
    // Two enters are open, so one leave brings the count from 2 to 1 and the next wait must still
    // fail.
    EXPECT_FALSE(group.waitFor(5ms));
    group.leave();
    EXPECT_FALSE(group.waitFor(0ms));
    std::thread leaver([&] { group.leave(); });
    EXPECT_TRUE(group.waitFor(kPatience));
    leaver.join();
}

TEST(DispatchGroupConcurrency, NotifyRunsOnTheQueueOnceTheGroupEmpties) {
    auto target = DispatchQueue::make("notified");
    DispatchGroup group;
    std::atomic<int> ran{0};
    std::promise<int> notified;
    // Keeps the group open even if all 20 blocks finish before notify is called; without it the
    // notification could run before the timeout check below.
    group.enter();
    for (int i = 0; i < 20; ++i) {
        group.async(*target, [&] { ++ran; });
    }
    group.notify(*target, [&] {
        EXPECT_TRUE(target->isCurrent());
        notified.set_value(ran.load());
    });
    auto seen = notified.get_future();
    EXPECT_EQ(seen.wait_for(10ms), std::future_status::timeout);  // one enter() is still open
    group.leave();
    ASSERT_EQ(seen.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(seen.get(), 20);
}

TEST(DispatchGroupConcurrency, NotifyOnAnEmptyGroupRunsAtOnce) {
    DispatchGroup group;
    bool ran = false;
    group.notify(DispatchQueue::main(), [&] { ran = true; });
    EXPECT_EQ(drainMainQueue(), 1U);
    EXPECT_TRUE(ran);
}

TEST(DispatchGroupConcurrency, NotifyForADestroyedQueueIsDropped) {
    DispatchGroup group;
    auto token = std::make_shared<int>(0);
    group.enter();
    {
        auto doomed = DispatchQueue::make("notify-doomed");
        group.notify(*doomed, [token] { ADD_FAILURE() << "ran on a destroyed queue"; });
    }
    group.leave();
    // A count of 1 shows that the dropped block was destroyed along with its copy of the token,
    // not merely left unrun.
    EXPECT_EQ(token.use_count(), 1);
}

TEST(DispatchGroupConcurrency, GroupMayEndBeforeItsBlocks) {
    auto queue = DispatchQueue::make("outlives-group");
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> ran{false};
    {
        // The gate keeps the block waiting until this scope has closed, so the block ends when the
        // group object is already gone.
        DispatchGroup group;
        group.async(*queue, [gate, &ran] {
            gate.wait();
            ran = true;
        });
    }
    release.set_value();
    queue->sync([] {});
    EXPECT_TRUE(ran.load());
}

TEST(DispatchGroupConcurrency, BlockRefusedByAQueueBeingDestroyedStillLeaves) {
    auto queue = DispatchQueue::make("group-closing");
    // The reset below empties the pointer before the queue is gone, so the submitter needs its own
    // reference. It stays valid because the destructor cannot finish until the gate opens.
    DispatchQueue& closing = *queue;
    const DispatchQueue::WeakRef weak = queue->weakRef();
    std::promise<void> release;
    queue->async([gate = release.get_future().share()] { gate.wait(); });
    DispatchGroup group;
    std::atomic<bool> ran{false};
    std::thread submitter([&] {
        while (weak.async([] {})) {
            std::this_thread::yield();  // until the destructor has begun
        }
        group.async(closing, [&] { ran = true; });  // refused: the destructor is waiting on the gate
        release.set_value();
    });
    queue.reset();
    submitter.join();
    // Succeeds only if the refused block gave back the entry made for it; otherwise the count
    // would stay at 1 and the wait would time out.
    EXPECT_TRUE(group.waitFor(kPatience));
    EXPECT_FALSE(ran.load());
}

TEST(DispatchGroupDeathTest, LeaveWithoutEnterStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DispatchGroup group;
    EXPECT_DEATH(group.leave(), "without a matching enter");
    group.enter();
    group.leave();
    EXPECT_DEATH(group.leave(), "without a matching enter");
}

}  // namespace
}  // namespace plimo
