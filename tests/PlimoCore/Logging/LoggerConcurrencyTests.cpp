#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Logging/FileDestination.hpp"
#include "PlimoCore/Logging/Logger.hpp"

#include "tests/support/RecordingDestination.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

using Level = Logger::Level;

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 150;

// Runs `body(threadIndex)` on kThreads threads at once.
template <typename Body>
void onThreads(Body body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&body, t] { body(t); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// A message long enough that an interleaved write would show: "t<thread> n<line> "
// followed by a filler of the thread's own letter.
std::string messageFor(int thread, int line) {
    return "t" + std::to_string(thread) + " n" + std::to_string(line) + " " +
           std::string(300, static_cast<char>('a' + thread));
}

// Reads a line written for messageFor(thread, line) by a destination without
// options; false when the line is not whole.
bool parseLine(const std::string& text, int& thread, int& line) {
    const std::string prefix = "INFO ℹ️ : t";
    if (!text.starts_with(prefix)) {
        return false;
    }
    std::istringstream in(text.substr(prefix.size()));
    char n = 0;
    std::string filler;
    if (!(in >> thread >> n >> line >> filler) || n != 'n' || thread < 0 || thread >= kThreads) {
        return false;
    }
    return filler == std::string(300, static_cast<char>('a' + thread)) && in.peek() == EOF;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(LoggerConcurrency, SynchronousFileLinesNeverInterleave) {
    const test::LoggerReset reset;
    test::TempDir folder;
    auto file = std::make_shared<FileDestination>(folder / "log");
    file->setOptions(0);
    Logger::addDestination(file);
    Logger::setSynchronous(true);

    onThreads([](int t) {
        for (int n = 0; n < kLinesPerThread; ++n) {
            Logger::info(messageFor(t, n));
        }
    });

    const std::vector<std::string> lines = linesOf(test::readFile(folder / "log"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesPerThread));
    std::vector<int> next(kThreads, 0);
    for (const std::string& text : lines) {
        int thread = 0;
        int line = 0;
        ASSERT_TRUE(parseLine(text, thread, line)) << text.substr(0, 80);
        EXPECT_EQ(line, next[thread]++) << "each thread's lines keep their order";
    }
}

TEST(LoggerConcurrency, TruncationUnderConcurrentWritersKeepsWholeLines) {
    const test::LoggerReset reset;
    test::TempDir folder;
    auto file = std::make_shared<FileDestination>(folder / "log");
    file->setOptions(0);
    file->setMaxFileLength(20'000);
    Logger::addDestination(file);

    onThreads([](int t) {
        for (int n = 0; n < kLinesPerThread; ++n) {
            Logger::info(messageFor(t, n));
        }
    });

    const std::string text = test::readFile(folder / "log");
    ASSERT_TRUE(text.starts_with("TRUNCATED \n")) << "the file passed its cap";
    std::vector<std::string> lines = linesOf(text.substr(11));
    ASSERT_GE(lines.size(), 2U);
    // The kept tail is cut by bytes, so only its first line may be partial.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        int thread = 0;
        int line = 0;
        EXPECT_TRUE(parseLine(lines[i], thread, line)) << lines[i].substr(0, 80);
    }
}

TEST(LoggerConcurrency, AsynchronousDeliveriesKeepEachThreadsOrder) {
    const test::LoggerReset reset;
    auto recorder = std::make_shared<test::RecordingDestination>();
    Logger::addDestination(recorder);
    Logger::setSynchronous(false);

    onThreads([](int t) {
        for (int n = 0; n < kLinesPerThread; ++n) {
            Logger::info(std::to_string(t) + " " + std::to_string(n));
        }
    });
    ASSERT_TRUE(Logger::flush(30));

    std::vector<int> next(kThreads, 0);
    for (const std::string& message : recorder->messages()) {
        const int thread = std::stoi(message);
        const int line = std::stoi(message.substr(message.find(' ') + 1));
        EXPECT_EQ(line, next[thread]++);
    }
    EXPECT_EQ(recorder->count(), static_cast<std::size_t>(kThreads * kLinesPerThread));
}

TEST(LoggerConcurrency, RegistryChangesWhileOtherThreadsLog) {
    const test::LoggerReset reset;
    std::atomic<bool> done{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 4; ++t) {
        loggers.emplace_back([&done, t] {
            while (!done.load()) {
                Logger::info("busy " + std::to_string(t));
                Logger::debug([] { return std::string("deferred"); });
                Logger::warn(true, "failed condition");
            }
        });
    }
    std::vector<std::shared_ptr<test::RecordingDestination>> added;
    for (int round = 0; round < 50; ++round) {
        auto recorder = std::make_shared<test::RecordingDestination>(round % 2 ? Level::info : Level::verbose);
        added.push_back(recorder);
        Logger::addDestination(recorder);
        Logger::applyDebugMode(round % 3 == 0);
        Logger::setSynchronous(round % 2 == 0);
        if (round % 10 == 9) {
            Logger::removeAllDestinations();
        }
        (void)Logger::countDestinations();
    }
    // The loggers keep logging into whatever is registered at the end.
    auto last = std::make_shared<test::RecordingDestination>();
    Logger::addDestination(last);
    Logger::setSynchronous(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (last->count() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        (void)Logger::flush(1);
    }
    done = true;
    for (std::thread& thread : loggers) {
        thread.join();
    }
    ASSERT_TRUE(Logger::flush(30));
    EXPECT_GT(last->count(), 0U);
}

// Flushes the logger and then empties it from its own queue, while it writes a line.
class SelfFlushingDestination : public test::RecordingDestination {
public:
    std::atomic<bool> done{false};
    std::atomic<bool> flushed{false};

protected:
    void write(const LogRecord& record) override {
        RecordingDestination::write(record);
        flushed = Logger::flush(0);
        Logger::removeAllDestinations();
        done = true;
    }
};

// A destination's queue runs nothing else while its block waits: waiting for it from
// there could only run out of time.
TEST(LoggerConcurrency, ADestinationIsNotWaitedForFromItsOwnQueue) {
    const test::LoggerReset reset;
    auto destination = std::make_shared<SelfFlushingDestination>();
    Logger::addDestination(destination);
    Logger::setSynchronous(false);
    Logger::info("written from the queue");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!destination->done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(destination->done);
    EXPECT_TRUE(destination->flushed) << "the flush waited for the queue it ran on";
    EXPECT_EQ(Logger::countDestinations(), 0U);
    EXPECT_EQ(destination->messages(), std::vector<std::string>{"written from the queue"});
}

}  // namespace
}  // namespace plimo
