/*
 * Checks serialForEach, which walks an array one element at a time. Each body receives an element
 * and a continuation: passing true moves on to the next element, passing false ends the walk. The
 * completion then receives true if the walk reached the end, or false if it was stopped. The tests
 * call continuations inside the body, later from a queue, and from another thread.
 */
#include "PlimoCore/Utilities/SerialForEach.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace plimo {
namespace {

// Records the bodies that ran and the completions, and holds continuations that
// the test calls later, as asynchronous work would.
struct Recorder {
    std::vector<std::string> ran;
    std::vector<bool> completions;
    std::deque<SerialContinuation> held;
};

TEST(SerialForEach, RunsBodiesInOrderThenCompletesOnceWithTrue) {
    Recorder recorder;
    serialForEach<std::string>(
        {"a", "b", "c"},
        [&](const std::string& element, SerialContinuation next) {
            recorder.ran.push_back(element);
            // Keeping the continuation instead of calling it pauses the walk here.
            recorder.held.push_back(std::move(next));
        },
        [&](bool finished) { recorder.completions.push_back(finished); });

    // Only the first body runs until its continuation is called.
    EXPECT_EQ(recorder.ran, std::vector<std::string>{"a"});
    while (!recorder.held.empty()) {
        // Take the continuation out of the queue before calling it: the call runs the next body,
        // which pushes onto the same queue. The last body's continuation adds nothing, and the
        // loop ends.
        SerialContinuation next = std::move(recorder.held.front());
        recorder.held.pop_front();
        next(true);
    }
    EXPECT_EQ(recorder.ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(recorder.completions, std::vector<bool>{true});
}

TEST(SerialForEach, StopsWhenABodyPassesFalse) {
    Recorder recorder;
    serialForEach<int>(
        {1, 2, 3},
        [&](const int& element, SerialContinuation next) {
            recorder.ran.push_back(std::to_string(element));
            // 1 passes true and 2 passes false, so the body for 3 never runs.
            next(element != 2);
        },
        [&](bool finished) { recorder.completions.push_back(finished); });
    EXPECT_EQ(recorder.ran, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(recorder.completions, std::vector<bool>{false});
}

TEST(SerialForEach, EmptyArrayCompletesAtOnceWithTrue) {
    Recorder recorder;
    serialForEach<int>(
        {}, [&](const int&, SerialContinuation) { recorder.ran.push_back("body"); },
        [&](bool finished) { recorder.completions.push_back(finished); });
    EXPECT_TRUE(recorder.ran.empty());
    EXPECT_EQ(recorder.completions, std::vector<bool>{true});
}

TEST(SerialForEach, BodiesThatContinueAtOnceDoNotGrowTheStack) {
    // With recursion, a million synchronous continuations would overflow the stack.
    std::vector<int> numbers(1'000'000, 1);
    long sum = 0;
    // Stays empty if the completion is never called, which the check at the end tells apart from a
    // call with false.
    std::optional<bool> completion;
    serialForEach<int>(
        std::move(numbers),
        [&](const int& element, SerialContinuation next) {
            sum += element;
            next(true);
        },
        [&](bool finished) { completion = finished; });
    EXPECT_EQ(sum, 1'000'000);
    EXPECT_EQ(completion, true);
}

TEST(SerialForEachDeathTest, CallingAContinuationTwiceStops) {
    // This style runs the test binary anew for the child process instead of continuing from a bare
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(serialForEach<int>(
                     {1, 2},
                     [](const int&, SerialContinuation next) {
                         // The first call already ends the walk, yet the second must still stop
                         // the process with the message matched below.
                         next(false);
                         next(false);
                     },
                     [](bool) {}),
                 "continuation twice");
}

// Each body hands its continuation to a worker thread, which may call it before or
// after the body returns; the walk must still run every body once, in order.
TEST(SerialForEachConcurrency, ContinuationsFromAnotherThread) {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<SerialContinuation> queue;
    bool stop = false;
    std::thread worker([&] {
        while (true) {
            std::unique_lock lock(mutex);
            // The predicate covers a notification sent before the wait began, as well as spurious
            // wake-ups.
            wake.wait(lock, [&] { return stop || !queue.empty(); });
            // Leaving only on an empty queue means that stop never discards a continuation still
            // waiting.
            if (queue.empty()) {
                return;
            }
            SerialContinuation next = std::move(queue.front());
            queue.pop_front();
            // The call below can run the next body or the completion on this thread, and both lock
            // the same mutex; holding it here would deadlock.
            lock.unlock();
            next(true);
        }
    });

    std::vector<int> order;
    std::atomic<bool> finished{false};
    std::vector<int> numbers;
    for (int i = 0; i < 2000; ++i) {
        numbers.push_back(i);
    }
    serialForEach<int>(
        numbers,
        [&](const int& element, SerialContinuation next) {
            order.push_back(element);  // bodies never overlap, so no lock is needed here
            {
                std::lock_guard lock(mutex);
                queue.push_back(std::move(next));
            }
            wake.notify_one();
        },
        [&](bool done) {
            EXPECT_TRUE(done);
            finished = true;
            // stop changes under the lock so that the worker cannot miss it between testing its
            // predicate and going to sleep.
            std::lock_guard lock(mutex);
            stop = true;
            wake.notify_one();
        });
    // serialForEach can return while the walk still goes on in the worker. Joining waits for its
    // end before the results are read and before the locals captured by reference go away.
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(order, numbers);
}

}  // namespace
}  // namespace plimo
