// A log destination that keeps what it receives, for tests that check what was
// logged, and a guard that gives a test an empty, synchronous logger and leaves one
// behind. Any thread may log into a RecordingDestination while a test reads it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "PlimoCore/Logging/BaseDestination.hpp"
#include "PlimoCore/Logging/LogRecord.hpp"
#include "PlimoCore/Logging/Logger.hpp"

namespace plimo::test {

class RecordingDestination : public BaseDestination {
public:
    explicit RecordingDestination(Logger::Level minLevel = Logger::Level::verbose) { setMinLevel(minLevel); }

    std::vector<LogRecord> records() const {
        const std::lock_guard lock(mutex_);
        return records_;
    }
    // The formatted lines, in arrival order.
    std::vector<std::string> lines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> result;
        for (const LogRecord& record : records()) {
            result.push_back(record.message);
        }
        return result;
    }
    std::size_t count() const {
        const std::lock_guard lock(mutex_);
        return records_.size();
    }

protected:
    void write(const LogRecord& record) override {
        std::string line = formattedMessage(record);
        const std::lock_guard lock(mutex_);
        records_.push_back(record);
        lines_.push_back(std::move(line));
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
    std::vector<std::string> lines_;
};

// Empties the logger and makes it synchronous for one test, and does the same when
// the test ends, so tests never see each other's destinations.
class LoggerReset {
public:
    LoggerReset() { reset(); }
    ~LoggerReset() {
        (void)Logger::flush(10);
        reset();
    }
    LoggerReset(const LoggerReset&) = delete;
    LoggerReset& operator=(const LoggerReset&) = delete;

private:
    static void reset() {
        Logger::removeAllDestinations();
        Logger::setSynchronous(true);
    }
};

}  // namespace plimo::test
