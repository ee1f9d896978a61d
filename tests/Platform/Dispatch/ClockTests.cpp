#include "Platform/Dispatch/Clock.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchTimer.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;

// Timers and delayed blocks on a manual clock come due only as it is moved, in the
// order of their due times, on the main queue where the test drains them.
TEST(ManualClock, BlocksComeDueInOrderOnlyAsTheClockMoves) {
    auto clock = std::make_shared<ManualClock>();
    const ScopedClock installed(clock);
    std::vector<std::string> fired;
    const auto start = clock->wallNow();
    clock->asyncAfter(DispatchQueue::main().weakRef(), 900s, [&] { fired.push_back("900 s"); });
    const auto once = DispatchTimer::once(1s, DispatchQueue::main(), [&] { fired.push_back("once"); });
    const auto repeating = DispatchTimer::repeating(300s, DispatchQueue::main(), [&] { fired.push_back("300 s"); });

    clock->advance(999ms);
    drainMainQueue();
    EXPECT_TRUE(fired.empty());

    clock->advance(1ms);
    drainMainQueue();
    EXPECT_EQ(fired, std::vector<std::string>{"once"});

    // The repeating timer arms its next firing once its handler has run.
    for (int step = 0; step < 3; ++step) {
        clock->advance(300s);
        drainMainQueue();
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"once", "300 s", "300 s", "900 s", "300 s"}));
    EXPECT_EQ(clock->wallNow() - start, 901s);

    repeating->cancel();
    clock->advance(600s);
    drainMainQueue();
    EXPECT_EQ(fired.size(), 5U);
}

TEST(ManualClock, TheRealClockIsBackOnceTheScopeEnds) {
    const std::shared_ptr<Clock> real = Clock::current();
    {
        const ScopedClock installed(std::make_shared<ManualClock>());
        EXPECT_NE(Clock::current(), real);
    }
    EXPECT_EQ(Clock::current(), real);
}

}  // namespace
}  // namespace plimo
