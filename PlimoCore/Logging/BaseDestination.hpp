// What every log destination has: an identifier, the optional parts of its lines,
// a minimum level, a cap on the message part, a serial queue for asynchronous
// deliveries, and the line formatter.
//
// The settings are atomics: any thread may read or change them. send() serialises
// the deliveries of one destination with a mutex, in synchronous mode too, so two
// threads never interleave inside one destination. Subclasses write a record in
// write(), which runs under that mutex.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Threading/Mutex.hpp"

#include "PlimoCore/Logging/Logger.hpp"

namespace plimo {

class DispatchQueue;
struct LogRecord;

class BaseDestination {
public:
    // Bits of options(): the optional parts of a line, in line order.
    struct Options {
        static constexpr unsigned date = 1;         // "yyyy-MM-dd HH:mm", local time
        static constexpr unsigned threadLevel = 2;  // "[MAIN]" or "[ASYN]"
        static constexpr unsigned threadName = 4;   // "<thread>"
        static constexpr unsigned file = 8;         // "File @ 12"
        static constexpr unsigned function = 16;    // the calling function
        static constexpr unsigned standard = date | threadLevel | file;
    };

    // A destination named `identifier` (a new UUID when empty), with its own serial
    // queue "logger-queue-" + identifier. Options standard, minimum level verbose,
    // no message cap.
    explicit BaseDestination(std::string identifier = {});
    virtual ~BaseDestination();
    BaseDestination(const BaseDestination&) = delete;
    BaseDestination& operator=(const BaseDestination&) = delete;

    const std::string& identifier() const { return identifier_; }
    DispatchQueue& queue() const { return *queue_; }

    unsigned options() const { return options_.load(std::memory_order_relaxed); }
    void setOptions(unsigned options) { options_.store(options, std::memory_order_relaxed); }

    // Cap, in user-perceived characters, on the message part; see formattedMessage.
    int maxMessageLength() const { return maxMessageLength_.load(std::memory_order_relaxed); }
    void setMaxMessageLength(int length) { maxMessageLength_.store(length, std::memory_order_relaxed); }

    Logger::Level minLevel() const { return minLevel_.load(std::memory_order_relaxed); }
    void setMinLevel(Logger::Level level) { minLevel_.store(level, std::memory_order_relaxed); }

    // True when `level` reaches the minimum level. The logger applies the same rule.
    bool shouldLevelBeLogged(Logger::Level level, std::string_view path, std::string_view function) const;

    // Writes one record. Deliveries to this destination run one at a time.
    void send(const LogRecord& record);

    // send() for the last words of a stopping program: gives up after `patience`
    // when the destination stays busy (it may be the very code that failed), and
    // answers whether the record was written.
    bool sendBeforeExit(const LogRecord& record, std::chrono::milliseconds patience);

    // The line for `record`: the label, then with their option bits the date, the
    // thread marker, "<thread>", "File @ line" and the function, then ":" and the
    // message part, joined by single spaces. The message part is the message with
    // the extra value's text appended directly; with a cap of 101 or more it is cut
    // to that many user-perceived characters, a smaller cap leaves it whole.
    virtual std::string formattedMessage(const LogRecord& record) const;

protected:
    // Writes one formatted record; the base class writes nothing.
    // Requires: called through send(), which holds this destination's mutex.
    virtual void write(const LogRecord& record);

private:
    const std::string identifier_;
    const std::shared_ptr<DispatchQueue> queue_;

    std::atomic<unsigned> options_{Options::standard};
    std::atomic<int> maxMessageLength_{-1};
    std::atomic<Logger::Level> minLevel_{Logger::Level::verbose};

    Mutex sendMutex_;  // held for the whole of each write()
};

// The parts of a line that several formatters share.

// The file name of a source path: its last "/" component, cut before its first ".".
std::string_view logFileName(std::string_view path);
// The extra value as it follows a message: a string as itself, anything else as JSON.
std::string describeExtra(const nlohmann::json& extra);
// The current local date and time as "yyyy-MM-dd HH:mm".
std::string currentLogDate();

}  // namespace plimo
