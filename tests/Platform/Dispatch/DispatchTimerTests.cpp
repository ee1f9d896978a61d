/*
 * Checks when timer handlers run, on which queue, and when they stop. Two tests let real time pass
 * and wait on a promise; the fixture tests install a hand-moved clock, step it and count handler
 * runs exactly. The last test has no queue thread to wait for, so it drains the main queue itself
 * until the handler has run.
 */
#include <atomic>
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/DispatchTimer.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// An upper bound for a slow machine, not an expected time: the waits return as soon as the handler
// has run.
constexpr auto kTimerPatience = 20s;

TEST(DispatchTimerConcurrency, OnceFiresOnItsQueueAfterTheDelay) {
    auto queue = DispatchQueue::make("timer-once");
    std::promise<SteadyClock::duration> fired;
    const auto start = SteadyClock::now();
    auto timer = DispatchTimer::once(10ms, *queue, [&] {
        EXPECT_TRUE(queue->isCurrent());
        fired.set_value(SteadyClock::now() - start);
    });
    auto after = fired.get_future();
    ASSERT_EQ(after.wait_for(kTimerPatience), std::future_status::ready);
    EXPECT_GE(after.get(), 10ms);
    EXPECT_FALSE(timer->isCancelled());
}

TEST(DispatchTimerConcurrency, RepeatingFiresOnItsQueueAgainAndAgain) {
    auto queue = DispatchQueue::make("timer-repeat");
    std::atomic<int> runs{0};
    std::promise<void> thrice;
    auto timer = DispatchTimer::repeating(2ms, *queue, [&] {
        EXPECT_TRUE(queue->isCurrent());
        // Exactly the third run fulfils the promise. The timer goes on repeating until the test
        // ends, and a second set_value() would throw.
        if (++runs == 3) {
            thrice.set_value();
        }
    });
    ASSERT_EQ(thrice.get_future().wait_for(kTimerPatience), std::future_status::ready);
}

// On a clock moved by hand, so that "never again" means every due time has passed,
// however slowly the machine runs.
class DispatchTimerManualClockConcurrency : public ::testing::Test {
protected:
    // Moves the clock and waits for what came due to have run on `queue`.
    void advance(DispatchQueue& queue, Clock::Duration by) {
        clock->advance(by);
        queue.sync([] {});
    }

    // Must stay above `installed`, which is built from it; members are made in the order of their
    // declaration.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ScopedClock installed{clock};
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::make("timer-manual");
    std::atomic<int> runs{0};
};

TEST_F(DispatchTimerManualClockConcurrency, OnceFiresAtItsTimeAndNeverAgain) {
    auto timer = DispatchTimer::once(10ms, *queue, [&] { ++runs; });
    advance(*queue, 9ms);
    EXPECT_EQ(runs.load(), 0);
    // 9ms + 1ms reaches the 10ms due time exactly, so a handler is due at its time, not after it.
    advance(*queue, 1ms);
    EXPECT_EQ(runs.load(), 1);
    advance(*queue, 1h);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(timer->isCancelled());
}

TEST_F(DispatchTimerManualClockConcurrency, RepeatingFiresEveryIntervalUntilCancelledAndNeverAfter) {
    auto timer = DispatchTimer::repeating(2ms, *queue, [&] { ++runs; });
    for (int step = 1; step <= 3; ++step) {
        advance(*queue, 2ms);
        EXPECT_EQ(runs.load(), step);
    }
    timer->cancel();
    EXPECT_TRUE(timer->isCancelled());
    advance(*queue, 20ms);
    EXPECT_EQ(runs.load(), 3);
}

TEST_F(DispatchTimerManualClockConcurrency, DestroyingTheTimerCancelsIt) {
    auto token = std::make_shared<int>(0);
    // The handler's copy of `token` raises the count to 2; a count of 1 after reset() shows that
    // the handler itself was destroyed.
    auto timer = DispatchTimer::once(10ms, *queue, [this, token] { ++runs; });
    timer.reset();
    EXPECT_EQ(token.use_count(), 1);  // the handler is let go at once
    advance(*queue, 30ms);
    EXPECT_EQ(runs.load(), 0);
}

TEST_F(DispatchTimerManualClockConcurrency, HandlerMayCancelItsOwnTimer) {
    std::unique_ptr<DispatchTimer> timer;
    // Creating the timer on the queue keeps the assignment to `timer` ahead of any handler run
    // there that reads it.
    queue->sync([&] {
        timer = DispatchTimer::repeating(1ms, *queue, [&] {
            ++runs;
            timer->cancel();
        });
    });
    advance(*queue, 1ms);
    advance(*queue, 10ms);
    queue->sync([&] { timer.reset(); });
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(DispatchTimerManualClockConcurrency, TimerOnADestroyedQueueNeverFires) {
    auto gone = DispatchQueue::make("timer-queue-gone");
    std::unique_ptr<DispatchTimer> timer = DispatchTimer::repeating(1ms, *gone, [&] { ++runs; });
    gone.reset();
    // Moves the clock directly, since advance() would need a queue to wait on.
    clock->advance(10ms);
    EXPECT_EQ(runs.load(), 0);
    timer.reset();
}

TEST(DispatchTimerConcurrency, TimerOnTheMainQueueRunsWhenDrained) {
    drainMainQueue();
    int runs = 0;
    auto timer = DispatchTimer::once(1ms, DispatchQueue::main(), [&] { ++runs; });
    EXPECT_TRUE(drainMainQueueUntil([&] { return runs == 1; }, kTimerPatience));
}

}  // namespace
}  // namespace plimo
