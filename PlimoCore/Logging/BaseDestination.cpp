/*
 * Delivers log records to one destination and formats their lines. send() and sendBeforeExit()
 * both take sendMutex_ and then call the virtual write(), where a subclass does its output; they
 * differ in how long they wait for the mutex. Neither checks the level, which is left to the
 * caller.
 */
#include "PlimoCore/Logging/BaseDestination.hpp"

#include <ctime>
#include <memory>
#include <thread>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"

#include "PlimoCore/Logging/LogRecord.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {

// The queue's name reads identifier_, which must stay declared before queue_ because members are
// initialised in the order of their declaration.
BaseDestination::BaseDestination(std::string identifier)
    : identifier_(identifier.empty() ? newUUIDString() : std::move(identifier)),
      queue_(DispatchQueue::make("logger-queue-" + identifier_)) {}

BaseDestination::~BaseDestination() = default;

bool BaseDestination::shouldLevelBeLogged(Logger::Level level, std::string_view, std::string_view) const {
    return static_cast<int>(level) >= static_cast<int>(minLevel());
}

void BaseDestination::send(const LogRecord& record) {
    const MutexLock lock(sendMutex_);
    write(record);
}

bool BaseDestination::sendBeforeExit(const LogRecord& record, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The lock is tried before the deadline is tested, so even a patience of 0 gets one try. With
    // 12 ms the tries come at about 0, 5, 10 and 15 ms. Patience limits the wait for the mutex,
    // not write() itself.
    while (!sendMutex_.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    write(record);
    sendMutex_.unlock();
    return true;
}

void BaseDestination::write(const LogRecord&) {}

std::string BaseDestination::formattedMessage(const LogRecord& record) const {
    const unsigned parts = options();
    std::string line(Logger::label(record.level));
    if (parts & Options::date) {
        line += ' ';
        // This is the time of formatting, not a time kept in the record.
        line += currentLogDate();
    }
    if (parts & Options::threadLevel) {
        line += record.thread == "main" ? " [MAIN]" : " [ASYN]";
    }
    if (parts & Options::threadName) {
        line += " <";
        line += record.thread;
        line += '>';
    }
    if (parts & Options::file) {
        line += ' ';
        line += logFileName(record.file);
        line += " @ ";
        line += std::to_string(record.line);
    }
    if (parts & Options::function) {
        line += ' ';
        line += record.function;
    }
    line += " : ";
    std::string message = record.message;
    if (record.extra) {
        message += describeExtra(*record.extra);
    }
    const int cap = maxMessageLength();
    // The cap counts message and extra together, but not the label and the parts before it. The
    // default of -1 fails this test and so never reaches the cast to an unsigned size.
    if (cap > 100) {
        message = std::string(prefixGraphemes(message, static_cast<std::size_t>(cap)));
    }
    line += message;
    return line;
}

std::string_view logFileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // "src/Kit.store.cpp" gives "Kit"; a name without a dot stays whole. The view points into
    // `path`, which must outlive it.
    return name.substr(0, name.find('.'));
}

std::string describeExtra(const nlohmann::json& extra) {
    if (extra.is_string()) {
        return extra.get<std::string>();
    }
    return writeJSONReplacingInvalid(extra);
}

std::string currentLogDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r() fills our own struct, where localtime() would share one buffer between
    // threads.
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, length);
}

}  // namespace plimo
