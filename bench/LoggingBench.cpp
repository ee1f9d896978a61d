// Costs of logging, each beside the bare operation it stands on:
// - a call below the lowest level against an empty function call;
// - an asynchronous call (the caller only enqueues) against a bare queue submission
//   of a message of the same length;
// - appending a line to a 4.9 MB log against a 1 KB one, and against a bare
//   open/fstat/write/close of the same line.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/Logging/BaseDestination.hpp"
#include "PlimoCore/Logging/FileDestination.hpp"
#include "PlimoCore/Logging/LogRecord.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "bench/support/BenchFolder.hpp"

namespace plimo {
namespace {

[[gnu::noinline]] void emptyFunction(int value) { benchmark::DoNotOptimize(value); }

void BM_EmptyFunctionCall(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) {
        emptyFunction(++value);
    }
}
BENCHMARK(BM_EmptyFunctionCall);

void BM_LogBelowLowestLevel(benchmark::State& state) {
    Logger::removeAllDestinations();
    auto destination = std::make_shared<BaseDestination>();
    destination->setMinLevel(Logger::Level::error);
    Logger::addDestination(destination);
    int value = 0;
    for (auto _ : state) {
        ++value;
        Logger::debug([&] { return "expensive text " + std::to_string(value); });
    }
    benchmark::DoNotOptimize(value);
    Logger::removeAllDestinations();
}
BENCHMARK(BM_LogBelowLowestLevel);

// The bare library's part of an asynchronous log call: handing a message of the
// same length to another thread's queue (the other thread frees it).
void BM_BareQueueSubmissionOfAMessage(benchmark::State& state) {
    const auto queue = DispatchQueue::make("bench-bare");
    for (auto _ : state) {
        queue->async(
            [message = std::string("Uploaded asset A1 of kit K1")] { benchmark::DoNotOptimize(message.data()); });
    }
    queue->sync([] {});
}
BENCHMARK(BM_BareQueueSubmissionOfAMessage);

// Logs one line per iteration to a base destination, which accepts every record
// and writes nothing, so only the logging thread's side is timed.
void logToADestinationThatWritesNothing(benchmark::State& state, bool synchronous) {
    Logger::removeAllDestinations();
    Logger::addDestination(std::make_shared<BaseDestination>());
    Logger::setSynchronous(synchronous);
    for (auto _ : state) {
        Logger::info("Uploaded asset A1 of kit K1");
    }
    (void)Logger::flush(60);
    Logger::setSynchronous(true);
    Logger::removeAllDestinations();
}

// What the logging thread does besides enqueuing: level check, snapshot of the
// destinations, redaction, thread name, record.
void BM_LogSynchronouslyToADestinationThatWritesNothing(benchmark::State& state) {
    logToADestinationThatWritesNothing(state, true);
}
BENCHMARK(BM_LogSynchronouslyToADestinationThatWritesNothing);

void BM_LogAsynchronously(benchmark::State& state) { logToADestinationThatWritesNothing(state, false); }
BENCHMARK(BM_LogAsynchronously);

constexpr int kLinesBetweenResets = 500;  // 500 lines of ~100 bytes keep a 4.9 MB log under its cap

LogRecord benchRecord() {
    LogRecord record;
    record.level = Logger::Level::info;
    record.message = "Uploaded asset 6F1C2A9E-1B7D-4C1B-9A55-3E1D0B7C2F44 of kit K1 in 120 ms";
    record.thread = "main";
    record.file = "/src/PlimoCore/Sync/AssetUpload.cpp";
    record.line = 42;
    return record;
}

// A log file of `size` bytes, freshly written.
std::filesystem::path logFileOfSize(const std::string& name, std::size_t size) {
    const std::filesystem::path path = bench::benchFolder() / name;
    std::filesystem::remove(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string chunk(4096, 'x');
    for (std::size_t written = 0; written < size;) {
        const std::size_t count = std::min(chunk.size(), size - written);
        if (::write(fd, chunk.data(), count) != static_cast<ssize_t>(count)) {
            std::abort();
        }
        written += count;
    }
    ::close(fd);
    return path;
}

// Runs `append` once per iteration on a file of state.range(0) bytes; every
// kLinesBetweenResets lines the file is cut back to that size, untimed.
template <typename Append>
void appendRepeatedly(benchmark::State& state, const std::string& name, Append append) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path path = logFileOfSize(name + "-" + std::to_string(size), size);
    int lines = 0;
    for (auto _ : state) {
        append(path);
        if (++lines == kLinesBetweenResets) {
            state.PauseTiming();
            std::filesystem::resize_file(path, size);
            lines = 0;
            state.ResumeTiming();
        }
    }
}

void BM_AppendToLogFile(benchmark::State& state) {
    std::unique_ptr<FileDestination> destination;
    const LogRecord record = benchRecord();
    appendRepeatedly(state, "log", [&](const std::filesystem::path& path) {
        if (!destination) {
            destination = std::make_unique<FileDestination>(path);
            destination->setMaxFileLength(5'000'000);
        }
        destination->send(record);
    });
}
BENCHMARK(BM_AppendToLogFile)->Arg(1'000)->Arg(4'900'000);

// The same appends done with bare system calls: open, fstat, write, close.
void BM_BareAppendToFile(benchmark::State& state) {
    const std::string line = FileDestination("unused").formattedMessage(benchRecord()) + "\n";
    appendRepeatedly(state, "bare", [&](const std::filesystem::path& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        struct stat status {};
        ::fstat(fd, &status);
        benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
        ::close(fd);
    });
}
BENCHMARK(BM_BareAppendToFile)->Arg(1'000)->Arg(4'900'000);

}  // namespace
}  // namespace plimo
