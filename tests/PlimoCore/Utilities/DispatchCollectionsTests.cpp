/*
 * Exercises a set, a dictionary and an array that each run their work on a dispatch queue, first
 * from one thread and then from eight at once. Single-threaded tests read straight after writing,
 * which shows that a caller's own queued writes are seen. Callbacks record currentLabel() to show
 * which queue they ran on, and WatchedSequence does the same for a walk over a sequence argument.
 * The concurrent tests go through onThreads, which joins its threads before it returns, so the
 * checks after it see finished work.
 */
#include <atomic>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Utilities/DispatchArray.hpp"
#include "PlimoCore/Utilities/DispatchDictionary.hpp"
#include "PlimoCore/Utilities/DispatchSet.hpp"

namespace plimo {
namespace {

// The current queue can be null, so that is tested before the label is read.
std::string currentLabel() {
    const DispatchQueue* queue = DispatchQueue::current();
    return queue != nullptr ? queue->label() : "";
}

// A sequence that records how many of its elements were read, and on which queue
// the last one was: it shows where and how far a walk over it went.
struct WatchedSequence {
    // Carries a pointer back to the sequence so that reading an element can be recorded there. The
    // two type aliases, the default member values and the postfix increment are what the standard
    // iterator concepts ask for.
    struct Iterator {
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        const int* at = nullptr;
        WatchedSequence* owner = nullptr;

        // Counts on reading, not on stepping, so an element that is passed over without being read
        // does not count. The operator is const but still writes to the owner through the pointer.
        int operator*() const {
            ++owner->visited;
            owner->label = currentLabel();
            return *at;
        }
        Iterator& operator++() {
            ++at;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++at;
            return before;
        }
        // Compares both the position and the owner. begin() and end() of one sequence share the
        // owner, so the position decides.
        bool operator==(const Iterator&) const = default;
    };

    std::vector<int> values;
    int visited = 0;
    std::string label;

    // Not const, because the iterator needs a sequence it can write to. A walk over a copy would
    // record into the copy and leave the original's count at 0.
    Iterator begin() { return {values.data(), this}; }
    Iterator end() { return {values.data() + values.size(), this}; }
};

TEST(DispatchSet, ReadsSeeTheCallersOwnQueuedWrites) {
    DispatchSet<std::string> set;
    set.insert("a");
    set.insert("b");
    // A duplicate: the set still holds two members afterwards.
    set.insert("a");
    EXPECT_EQ(set.count(), 2u);
    EXPECT_TRUE(set.contains("a"));
    set.drop("a");
    EXPECT_FALSE(set.contains("a"));
    set.removeAll();
    EXPECT_EQ(set.count(), 0u);
    set.insert("c");
    EXPECT_EQ(set.count(), 1u);
}

TEST(DispatchSet, RemoveReturnsTheMemberOrNone) {
    DispatchSet<std::string> set;
    set.insert("kept");
    set.insert("gone");
    EXPECT_EQ(set.remove("gone"), "gone");
    EXPECT_EQ(set.remove("gone"), std::nullopt);
    // Dropping a value that is not a member is allowed and leaves the count at 1.
    set.drop("never there");
    EXPECT_EQ(set.count(), 1u);
}

TEST(DispatchSet, IntersectsStopsAtTheFirstMemberOnTheSetsQueue) {
    DispatchSet<int> set;
    EXPECT_FALSE(set.intersects(std::vector<int>{}));
    set.insert(1);
    set.insert(3);
    EXPECT_FALSE(set.intersects(std::vector<int>{}));
    EXPECT_FALSE(set.intersects(std::vector<int>{2, 4}));

    WatchedSequence sequence;
    // The first element, 3, is a member, so the walk must end after one read although 1 would
    // match too.
    sequence.values = {3, 2, 1};
    EXPECT_TRUE(set.intersects(sequence));
    EXPECT_EQ(sequence.visited, 1);
    EXPECT_EQ(sequence.label, "DispatchSetAccess");
}

TEST(DispatchDictionary, SetGetAndRemove) {
    DispatchDictionary<std::string, int> dictionary;
    EXPECT_EQ(dictionary.get("a"), std::nullopt);
    dictionary.set("a", 1);
    dictionary.set("b", 2);
    // Overwrites the 1 stored above, so the count stays at 2.
    dictionary.set("a", 3);
    EXPECT_EQ(dictionary.get("a"), 3);
    EXPECT_EQ(dictionary.count(), 2u);

    dictionary.set("absent", std::nullopt);  // removing a key that is not there changes nothing
    EXPECT_EQ(dictionary.count(), 2u);
    dictionary.set("b", std::nullopt);
    EXPECT_EQ(dictionary.get("b"), std::nullopt);

    EXPECT_EQ(dictionary.removeValue("a"), 3);
    EXPECT_EQ(dictionary.removeValue("a"), std::nullopt);
    dictionary.set("c", 4);
    dictionary.removeAll();
    EXPECT_EQ(dictionary.count(), 0u);
}

TEST(DispatchDictionary, ModifyCreatesChangesAndRemovesEntries) {
    DispatchDictionary<std::string, int> dictionary;
    std::string label;
    // The closure gets an empty optional for a missing key, and a value left in it becomes the
    // entry. The label is read right after the call, so the test relies on the closure having run
    // by the time modify returns.
    dictionary.modify("n", [&](std::optional<int>& value) {
        label = currentLabel();
        EXPECT_EQ(value, std::nullopt);
        value = 1;
    });
    EXPECT_EQ(label, "DispatchDictionaryAccess");
    // Dereferencing the optional is valid only because the call above created the entry.
    dictionary.modify("n", [](std::optional<int>& value) { *value += 1; });
    EXPECT_EQ(dictionary.get("n"), 2);
    // Leaving the optional empty removes the entry, so the count falls from 1 to 0.
    dictionary.modify("n", [](std::optional<int>& value) { value.reset(); });
    EXPECT_EQ(dictionary.count(), 0u);
    dictionary.modify("absent", [](std::optional<int>&) {});
    EXPECT_EQ(dictionary.count(), 0u);
}

TEST(DispatchArray, ReadsWritesAndRemovals) {
    // Starts with three empty slots. After set and append the contents are none, 10, none, 20.
    // Filling slot 0 and removing slot 1 leaves 5, none, 20.
    DispatchArray<std::optional<int>> array(std::vector<std::optional<int>>(3));
    EXPECT_EQ(array.count(), 3u);
    array.set(1, 10);
    array.append(20);
    EXPECT_EQ(array.get(1), 10);
    EXPECT_EQ(array.get(3), 20);
    array.modify(0, [](std::optional<int>& slot) { slot = 5; });
    EXPECT_EQ(array.remove(1), 10);
    EXPECT_EQ(array.count(), 3u);
    EXPECT_EQ(array.get(1), std::nullopt);  // the later elements moved down
    EXPECT_EQ(array.get(2), 20);
    array.removeAll();
    EXPECT_EQ(array.count(), 0u);
}

TEST(DispatchArray, AppendContentsOfTakesTheSequenceAsItIsAtTheCall) {
    DispatchArray<std::string> array;
    std::vector<std::string> source{"a", "b"};
    array.append(source);
    // Changes the source after the append. An array that kept a reference and walked it later
    // would show "changed" and "c" in the result.
    source.push_back("c");
    source[0] = "changed";
    array.append(std::string("d"));
    // A transform that always yields a value turns compactMap into a read of the whole array in
    // order.
    EXPECT_EQ(array.compactMap([](const std::string& value) { return std::optional(value); }),
              (std::vector<std::string>{"a", "b", "d"}));
}

TEST(DispatchArray, CompactMapKeepsOrderDropsNoneAndPassesFailuresOn) {
    DispatchArray<int> empty;
    EXPECT_TRUE(empty.compactMap([](int value) { return std::optional(value); }).empty());

    DispatchArray<int> array({1, 2, 3, 4});
    EXPECT_TRUE(array.compactMap([](int) -> std::optional<int> { return std::nullopt; }).empty());
    EXPECT_EQ(array.compactMap([](int value) { return value % 2 == 0 ? std::optional(value * 10) : std::nullopt; }),
              (std::vector<int>{20, 40}));

    int calls = 0;
    // The exception has to travel from the transform back to the caller. It is thrown at the third
    // element, and a count of 3 shows that the fourth was never visited.
    EXPECT_THROW(array.compactMap([&](int value) -> std::optional<int> {
        ++calls;
        if (value == 3) {
            throw std::runtime_error("third");
        }
        return value;
    }),
                 std::runtime_error);
    EXPECT_EQ(calls, 3);
}

TEST(DispatchArray, TransformRunsOnTheArraysQueueAndMayReadTheArray) {
    DispatchArray<int> array({7, 8});
    // A waiting call from the array's own queue runs at once rather than waiting for itself.
    const std::vector<std::string> seen = array.compactMap([&](int value) {
        // The nested count() is the waiting call made from the array's own queue. It gives 2 for
        // both elements, hence the "/2" endings.
        return std::optional(currentLabel() + ":" + std::to_string(value) + "/" + std::to_string(array.count()));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"DispatchArrayAccess:7/2", "DispatchArrayAccess:8/2"}));
}

TEST(DispatchArrayDeathTest, IndexOutsideTheArrayStopsTheProgram) {
    // The threadsafe style runs the test program afresh for each death check instead of only
    // forking it, which matters when other threads may exist: a fork copies just the calling
    // thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DispatchArray<int> array({1});
    // With one element, index 1 is the first invalid one.
    EXPECT_DEATH(array.get(1), "index out of range");
    EXPECT_DEATH(array.remove(5), "index out of range");
}

constexpr int kThreads = 8;
constexpr int kPerThread = 200;

// Runs body once on each of kThreads threads, passing the thread's number. The threads hold body
// by reference, which stays valid because all are joined before the return. body runs
// concurrently, so whatever it shares must allow that. The number is captured by value because the
// loop variable keeps changing.
template <typename F>
void onThreads(F&& body) {
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&body, thread] { body(thread); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

TEST(DispatchCollectionsConcurrency, WritersOnManyThreadsLoseNothing) {
    DispatchSet<int> set;
    DispatchDictionary<int, int> dictionary;
    DispatchArray<int> array;
    onThreads([&](int thread) {
        for (int i = 0; i < kPerThread; ++i) {
            // Gives each thread a range of its own: thread 0 writes 0 to 199 and thread 7 writes
            // 1400 to 1599. With no overlap, the set and the dictionary must end with 1600
            // entries, as the array does.
            const int value = thread * kPerThread + i;
            set.insert(value);
            dictionary.set(value, value);
            array.append(value);
            // Each thread sees its own write at once, whatever the others do.
            ASSERT_TRUE(set.contains(value));
            // A failed ASSERT returns from this lambda only, so the other threads and the counts
            // below still run.
            ASSERT_EQ(dictionary.get(value), value);
        }
    });
    EXPECT_EQ(set.count(), std::size_t{kThreads * kPerThread});
    EXPECT_EQ(dictionary.count(), std::size_t{kThreads * kPerThread});
    EXPECT_EQ(array.count(), std::size_t{kThreads * kPerThread});
}

TEST(DispatchCollectionsConcurrency, ConcurrentModificationsOfOneKeyAllCount) {
    DispatchDictionary<std::string, int> dictionary;
    DispatchArray<int> array({0});
    onThreads([&](int) {
        for (int i = 0; i < kPerThread; ++i) {
            // Reading and writing happen inside one closure. A separate get and set would let
            // another thread step in between and lose increments, and the total would fall short
            // of 1600.
            dictionary.modify("counter", [](std::optional<int>& value) { value = value.value_or(0) + 1; });
            array.modify(0, [](int& value) { ++value; });
        }
    });
    EXPECT_EQ(dictionary.get("counter"), kThreads * kPerThread);
    EXPECT_EQ(array.get(0), kThreads * kPerThread);
}

TEST(DispatchCollectionsConcurrency, SlotsFilledFromManyThreadsAreAllSeenAfterwards) {
    // One slot per source, each filled by a queued write from its own thread, read
    // back once every thread has finished: the way an import gathers its results.
    DispatchArray<std::optional<int>> slots{std::vector<std::optional<int>>(kThreads)};
    onThreads([&](int thread) {
        // Threads 0, 3 and 6 leave their slots empty, so the result must be 1, 2, 4, 5, 7 in slot
        // order, whichever thread finishes first.
        if (thread % 3 != 0) {
            slots.set(static_cast<std::size_t>(thread), thread);
        }
    });
    std::vector<int> expected;
    for (int thread = 0; thread < kThreads; ++thread) {
        if (thread % 3 != 0) {
            expected.push_back(thread);
        }
    }
    // Returning the slot itself drops the empty ones and unwraps the rest.
    EXPECT_EQ(slots.compactMap([](const std::optional<int>& slot) { return slot; }), expected);
}

// Has no expectation of its own: it passes if destroying the dictionary right after queuing 50
// writes does no harm, in each of 20 rounds.
TEST(DispatchCollectionsConcurrency, QueuedWritesOutliveTheirCollection) {
    for (int round = 0; round < 20; ++round) {
        auto dictionary = std::make_unique<DispatchDictionary<int, std::string>>();
        for (int i = 0; i < 50; ++i) {
            dictionary->set(i, std::string(100, 'x'));
        }
        dictionary.reset();  // with writes still queued
    }
}

}  // namespace
}  // namespace plimo
