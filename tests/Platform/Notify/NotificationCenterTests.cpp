/*
 * Checks how notifications reach observers: by name, for as long as the observer's token lives,
 * and on the main thread when asked. post calls the observers before it returns, so results are
 * read right after it. postOnMain does the same on the main thread, but from a worker it queues
 * the call until the main queue is drained.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"

namespace plimo {
namespace {

TEST(NotificationCenter, ObserversOfANameSeeOnlyItAndAnEmptyNameSeesAll) {
    NotificationCenter center;
    std::vector<std::string> named;
    std::vector<std::string> all;
    const ObservationToken one = center.addObserver("Status", [&](const Notification& notification) {
        // The pointer is null when the stored value has another type, so the string posted under
        // the same key yields "none".
        const int* code = notification.info<int>("AppError");
        named.push_back(notification.name + ":" + (code ? std::to_string(*code) : "none"));
    });
    const ObservationToken every = center.addObserver("", [&](const Notification& n) { all.push_back(n.name); });

    center.post("Status", {{"AppError", 9}});
    center.post("Other");
    center.post("Status", {{"AppError", std::string("not an int")}});

    EXPECT_EQ(named, (std::vector<std::string>{"Status:9", "Status:none"}));
    EXPECT_EQ(all, (std::vector<std::string>{"Status", "Other", "Status"}));
}

TEST(NotificationCenter, ADestroyedTokenIsNeverCalledAgain) {
    NotificationCenter center;
    int calls = 0;
    {
        // The token has to be held in a variable: its destruction at the end of this block is what
        // removes the observer.
        const ObservationToken token = center.addObserver("N", [&](const Notification&) { ++calls; });
        center.post("N");
    }
    center.post("N");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, PostOnMainFromAWorkerArrivesOnTheMainThread) {
    NotificationCenter center;
    std::atomic<int> onMain = 0;
    std::atomic<int> elsewhere = 0;
    const ObservationToken token =
        center.addObserver("N", [&](const Notification&) { (isMainThread() ? onMain : elsewhere)++; });
    // Joining first proves that the post was made, so a count of zero means queued, not late.
    std::thread([&] { center.postOnMain("N"); }).join();
    EXPECT_EQ(onMain + elsewhere, 0) << "nothing before the main queue runs";
    EXPECT_TRUE(drainMainQueueUntil([&] { return onMain == 1; }, std::chrono::seconds(5)));

    center.postOnMain("N");  // on the main thread: at once
    EXPECT_EQ(onMain, 2);
    EXPECT_EQ(elsewhere, 0);
}

}  // namespace
}  // namespace plimo
