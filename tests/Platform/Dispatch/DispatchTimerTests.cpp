#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchTimer.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kTimerPatience = 20s;

TEST(DispatchTimerConcurrency, OnceFiresOnceOnItsQueueAfterTheDelay) {
    auto queue = DispatchQueue::make("timer-once");
    std::atomic<int> runs{0};
    std::promise<Clock::duration> fired;
    const auto start = Clock::now();
    auto timer = DispatchTimer::once(10ms, *queue, [&] {
        EXPECT_TRUE(queue->isCurrent());
        if (++runs == 1) {
            fired.set_value(Clock::now() - start);
        }
    });
    auto after = fired.get_future();
    ASSERT_EQ(after.wait_for(kTimerPatience), std::future_status::ready);
    EXPECT_GE(after.get(), 10ms);
    std::this_thread::sleep_for(30ms);  // time for a wrong second run to show up
    queue->sync([] {});
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(timer->isCancelled());
}

TEST(DispatchTimerConcurrency, RepeatingFiresUntilCancelledAndNeverAfter) {
    auto queue = DispatchQueue::make("timer-repeat");
    std::atomic<int> runs{0};
    std::promise<void> thrice;
    auto timer = DispatchTimer::repeating(2ms, *queue, [&] {
        if (++runs == 3) {
            thrice.set_value();
        }
    });
    ASSERT_EQ(thrice.get_future().wait_for(kTimerPatience), std::future_status::ready);
    timer->cancel();
    EXPECT_TRUE(timer->isCancelled());
    queue->sync([] {});  // a run that had already started is finished now
    const int atCancel = runs.load();
    std::this_thread::sleep_for(20ms);  // ten more intervals
    queue->sync([] {});
    EXPECT_EQ(runs.load(), atCancel);
}

TEST(DispatchTimerConcurrency, DestroyingTheTimerCancelsIt) {
    auto queue = DispatchQueue::make("timer-destroyed");
    std::atomic<int> runs{0};
    auto token = std::make_shared<int>(0);
    auto timer = DispatchTimer::once(10ms, *queue, [&runs, token] { ++runs; });
    timer.reset();
    EXPECT_EQ(token.use_count(), 1);  // the handler is let go at once
    std::this_thread::sleep_for(30ms);
    queue->sync([] {});
    EXPECT_EQ(runs.load(), 0);
}

TEST(DispatchTimerConcurrency, HandlerMayCancelItsOwnTimer) {
    auto queue = DispatchQueue::make("timer-self-cancel");
    std::atomic<int> runs{0};
    std::unique_ptr<DispatchTimer> timer;
    std::promise<void> first;
    queue->sync([&] {
        timer = DispatchTimer::repeating(1ms, *queue, [&] {
            ++runs;
            timer->cancel();
            first.set_value();
        });
    });
    ASSERT_EQ(first.get_future().wait_for(kTimerPatience), std::future_status::ready);
    std::this_thread::sleep_for(10ms);
    queue->sync([&] { timer.reset(); });
    EXPECT_EQ(runs.load(), 1);
}

TEST(DispatchTimerConcurrency, TimerOnADestroyedQueueNeverFires) {
    std::atomic<int> runs{0};
    std::unique_ptr<DispatchTimer> timer;
    {
        auto queue = DispatchQueue::make("timer-queue-gone");
        timer = DispatchTimer::repeating(1ms, *queue, [&] { ++runs; });
    }
    const int atDestroy = runs.load();
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(runs.load(), atDestroy);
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
