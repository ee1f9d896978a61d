#include "PlimoCore/Logging/Logger.hpp"

#include <algorithm>
#include <any>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <cxxabi.h>
#include <pthread.h>

#include "Platform/Diagnostics/Debugger.hpp"
#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Diagnostics/NoDestructor.hpp"
#include "Platform/Diagnostics/PlatformLog.hpp"
#include "Platform/Dispatch/DispatchGroup.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Threading/Mutex.hpp"

#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Logging/BaseDestination.hpp"
#include "PlimoCore/Logging/ConsoleDestination.hpp"
#include "PlimoCore/Logging/ErrorReportClient.hpp"
#include "PlimoCore/Logging/ErrorReportDestination.hpp"
#include "PlimoCore/Logging/FileDestination.hpp"
#include "PlimoCore/Logging/LogRecord.hpp"
#include "PlimoCore/Logging/LogRedaction.hpp"
#include "PlimoCore/Logging/LogSetup.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

using Level = Logger::Level;
using DestinationList = Logger::DestinationList;

constexpr std::int64_t kStandardMaxFileLength = 5'000'000;
constexpr int kStandardMaxMessageLength = 50'000;
constexpr char kLogFileName[] = "log";
// How long a stopping program waits for queued lines, then for a busy destination.
constexpr auto kFatalDrainPatience = std::chrono::seconds(2);
constexpr auto kFatalSendPatience = std::chrono::milliseconds(1000);

constexpr std::array<std::string_view, 6> kLabels = {
    "VERBOSE 🔔", "DEBUG 🐛", "INFO ℹ️", "WARNING ⚠️", "Condition Failed ⁉️", "ERROR ❌",
};

// The process-wide state of the logger. Logging threads read it without waiting
// on each other: the list is an immutable snapshot that changes are made on a copy
// of and swapped in under the mutex, and the flags are atomics.
struct Registry {
    Mutex mutex;  // serialises changes; readers hold it only to copy the snapshot pointer
    std::shared_ptr<const DestinationList> destinations PLIMO_GUARDED_BY(mutex) =
        std::make_shared<const DestinationList>();
    std::atomic<bool> synchronous{true};
    std::atomic<bool> debuggerAttached{isDebuggerConnected()};
};

Registry& registry() {
    // Never destroyed: threads may still log while the program exits, and the
    // destinations' queues must not be torn down under them.
    static NoDestructor<Registry> instance;
    return instance.get();
}

bool accepts(const BaseDestination& destination, Level level) {
    return static_cast<int>(level) >= static_cast<int>(destination.minLevel());
}

int lowestLevelOf(const DestinationList& list) {
    int lowest = Logger::kNoDestinationLevel;
    for (const auto& destination : list) {
        lowest = std::min(lowest, static_cast<int>(destination->minLevel()));
    }
    return lowest;
}

std::string demangledTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? name.get() : type.name();
}

nlohmann::json describeInfo(const InfoDictionary& info);

// The values that error info dictionaries hold, as JSON; anything else by its type name.
nlohmann::json describeAny(const std::any& value) {
    if (const auto* text = std::any_cast<std::string>(&value)) {
        return *text;
    }
    if (const auto* text = std::any_cast<const char*>(&value)) {
        return *text ? nlohmann::json(*text) : nlohmann::json();
    }
    if (const auto* text = std::any_cast<std::string_view>(&value)) {
        return std::string(*text);
    }
    if (const auto* flag = std::any_cast<bool>(&value)) {
        return *flag;
    }
    if (const auto* number = std::any_cast<int>(&value)) {
        return *number;
    }
    if (const auto* number = std::any_cast<long>(&value)) {
        return *number;
    }
    if (const auto* number = std::any_cast<long long>(&value)) {
        return *number;
    }
    if (const auto* number = std::any_cast<unsigned>(&value)) {
        return *number;
    }
    if (const auto* number = std::any_cast<unsigned long>(&value)) {
        return *number;
    }
    if (const auto* number = std::any_cast<unsigned long long>(&value)) {
        return *number;
    }
    if (const auto* number = std::any_cast<double>(&value)) {
        return *number;
    }
    if (const auto* number = std::any_cast<float>(&value)) {
        return *number;
    }
    if (const auto* json = std::any_cast<nlohmann::json>(&value)) {
        return *json;
    }
    if (const auto* nested = std::any_cast<InfoDictionary>(&value)) {
        return describeInfo(*nested);
    }
    if (const auto* texts = std::any_cast<std::vector<std::string>>(&value)) {
        return *texts;
    }
    if (const auto* error = std::any_cast<SyncError>(&value)) {
        return error->logDescription();
    }
    if (const auto* code = std::any_cast<SyncError::Code>(&value)) {
        return std::string(syncErrorCodeName(*code));
    }
    if (!value.has_value()) {
        return nullptr;
    }
    return "<" + demangledTypeName(value.type()) + ">";
}

nlohmann::json describeInfo(const InfoDictionary& info) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : info) {
        json[key] = describeAny(value);
    }
    return json;
}

// Writes a fatal error to the destinations before fatal() aborts: first lets them
// write what was queued before it, then writes the line synchronously.
// The platform layers log through this one handler, since they cannot see the logger.
void writePlatformLine(PlatformLogLevel level, std::string_view message) {
    switch (level) {
    case PlatformLogLevel::info: Logger::info(message); return;
    case PlatformLogLevel::warning: Logger::warning(message); return;
    case PlatformLogLevel::error: Logger::error(message); return;
    }
}

// Installed while the program starts, so platform lines reach whatever
// destinations exist, in tests as in the application.
[[maybe_unused]] const bool platformLogInstalled = [] {
    setPlatformLogHandler(&writePlatformLine);
    return true;
}();

void writeFatalLine(std::string_view message, const SourceLocation& location) {
    // The dispatch layer or a destination may be what failed; a fatal error raised
    // while this runs must not come back here.
    thread_local bool writing = false;
    if (writing) {
        return;
    }
    writing = true;
    const auto list = Logger::destinations();
    {
        DispatchGroup drained;
        for (const auto& destination : *list) {
            if (!destination->queue().isCurrent()) {
                drained.async(destination->queue(), [] {});
            }
        }
        (void)drained.waitFor(kFatalDrainPatience);  // a queue that stays busy loses only its queued lines
    }
    LogRecord record;
    record.level = Level::error;
    record.message = redactSecrets("Fatal error: " + std::string(message));
    record.thread = Logger::threadName();
    record.file = location.file_name();
    record.function = location.function_name();
    record.line = location.line();
    for (const auto& destination : *list) {
        if (accepts(*destination, record.level)) {
            (void)destination->sendBeforeExit(record,
                                              kFatalSendPatience);  // best effort: the program stops next
        }
    }
    writing = false;
}

}  // namespace

std::string_view Logger::label(Level level) {
    const auto index = static_cast<std::size_t>(level);
    return index < kLabels.size() ? kLabels[index] : std::string_view("UNKNOWN");
}

std::optional<Logger::Level> Logger::levelFromRawValue(int rawValue) {
    if (rawValue < static_cast<int>(Level::verbose) || rawValue > static_cast<int>(Level::error)) {
        return std::nullopt;
    }
    return static_cast<Level>(rawValue);
}

void Logger::deliver(Level level, std::string message, const Extra& extra, const Location& location) {
    const auto list = destinations();
    const auto first = std::find_if(list->begin(), list->end(),
                                    [level](const auto& destination) { return accepts(*destination, level); });
    if (first == list->end() || message.empty()) {
        return;
    }
    LogRecord record;
    record.level = level;
    redactSecretsInPlace(message);
    record.message = std::move(message);
    if (extra) {
        record.extra = redactSecretsInJSON(*extra);
    }
    record.thread = threadName();
    record.file = location.file_name();
    record.function = location.function_name();
    record.line = location.line();

    if (isSynchronous()) {
        for (auto it = first; it != list->end(); ++it) {
            if (accepts(**it, level)) {
                (*it)->send(record);
            }
        }
        return;
    }
    // Queued deliveries share one copy of the record; the usual single destination
    // takes it whole, which saves the caller an allocation per call.
    const bool onlyFirst = std::none_of(std::next(first), list->end(),
                                        [level](const auto& destination) { return accepts(*destination, level); });
    if (onlyFirst) {
        const std::shared_ptr<BaseDestination>& destination = *first;
        destination->queue().async([destination, record = std::move(record)] { destination->send(record); });
        return;
    }
    auto shared = std::make_shared<const LogRecord>(std::move(record));
    for (auto it = first; it != list->end(); ++it) {
        if (accepts(**it, level)) {
            (*it)->queue().async([destination = *it, shared] { destination->send(*shared); });
        }
    }
}

void Logger::warn(bool condition, std::string_view message, Location location) {
    if (condition) {
        deliver(Level::warningFailure, std::string(message), std::nullopt, location);
    }
}

void Logger::error(const SyncError& error, Location location) {
    std::string text = error.logDescription();
    // A lost connection is expected on a laptop; it must not reach the error reports.
    const Level level = error.code == SyncError::Code::connectionFailed ? Level::warning : Level::error;
    Extra extra;
    if (error.info) {
        extra = describeInfo(*error.info);
    }
    deliver(level, std::move(text), extra, location);
}

void Logger::addDestination(std::shared_ptr<BaseDestination> destination) {
    if (!destination) {
        fatal("Logger::addDestination was given no destination");
    }
    Registry& state = registry();
    const MutexLock lock(state.mutex);
    auto next = std::make_shared<DestinationList>(*state.destinations);
    next->push_back(std::move(destination));
    state.destinations = std::move(next);
    lowestLevel_.store(lowestLevelOf(*state.destinations), std::memory_order_relaxed);
}

void Logger::removeAllDestinations() { replaceDestinations(std::make_shared<const DestinationList>()); }

std::size_t Logger::countDestinations() { return destinations()->size(); }

std::shared_ptr<const Logger::DestinationList> Logger::destinations() {
    Registry& state = registry();
    const MutexLock lock(state.mutex);
    return state.destinations;
}

void Logger::replaceDestinations(std::shared_ptr<const DestinationList> next) {
    Registry& state = registry();
    std::shared_ptr<const DestinationList> previous;
    {
        const MutexLock lock(state.mutex);
        previous = std::move(state.destinations);
        state.destinations = std::move(next);
        lowestLevel_.store(lowestLevelOf(*state.destinations), std::memory_order_relaxed);
    }
    // What the previous destinations still hold is written before anyone reads the
    // log or the next list writes to the same file (their lines would interleave).
    // `previous` may hold the last references; destinations go away outside the lock.
    if (previous) {
        (void)drain(*previous, kReplacedDrainSeconds);
    }
}

void Logger::setupLogs(const LogSetup& setup) {
    Registry& state = registry();
    state.debuggerAttached.store(setup.debuggerAttached);
    setFatalHandler(&writeFatalLine);

    auto list = std::make_shared<DestinationList>();
    if (setup.debuggerAttached) {
        setSynchronous(true);
        auto console = std::make_shared<ConsoleDestination>();
        console->setMinLevel(Level::debug);
        list->push_back(std::move(console));
        replaceDestinations(std::move(list));
        return;
    }

    setSynchronous(setup.debugMode);
    auto file = std::make_shared<FileDestination>(setup.contentDirectory / kLogFileName);
    file->setMaxFileLength(kStandardMaxFileLength);
    file->setMaxMessageLength(kStandardMaxMessageLength);
    file->setMinLevel(Level::info);
    list->push_back(std::move(file));

    // Error reports are optional: without a valid address the program runs on
    // without them, and says so once in the log.
    std::string reportsOff;
    if (setup.errorReportAddress.empty()) {
        reportsOff = "no address is configured";
    } else {
        try {
            auto client = std::make_shared<ErrorReportClient>(setup.errorReportAddress);
            list->push_back(std::make_shared<ErrorReportDestination>(std::move(client), setup.reportContext));
        } catch (const std::invalid_argument& problem) {
            reportsOff = problem.what();
        }
    }
    replaceDestinations(std::move(list));
    if (!reportsOff.empty()) {
        info("Error reports are off: " + reportsOff);
    }
}

void Logger::applyDebugMode(bool debugMode) {
    Registry& state = registry();
    const MutexLock lock(state.mutex);
    setSynchronous(debugMode || state.debuggerAttached.load());
    for (const auto& destination : *state.destinations) {
        if (dynamic_cast<FileDestination*>(destination.get()) != nullptr) {
            destination->setMinLevel(debugMode ? Level::verbose : Level::info);
        } else if (dynamic_cast<ConsoleDestination*>(destination.get()) != nullptr) {
            destination->setMinLevel(debugMode ? Level::verbose : Level::debug);
        }
    }
    lowestLevel_.store(lowestLevelOf(*state.destinations), std::memory_order_relaxed);
}

bool Logger::flush(std::int64_t seconds) { return drain(*destinations(), seconds); }

bool Logger::drain(const DestinationList& list, std::int64_t seconds) {
    if (list.empty()) {
        return true;
    }
    // The longest wait that still fits the clock's nanoseconds.
    constexpr std::int64_t kMaxSeconds = 9'223'372'036;
    const auto timeout = std::chrono::seconds(std::clamp<std::int64_t>(seconds, 0, kMaxSeconds));
    DispatchGroup group;
    for (const auto& destination : list) {
        // A destination that flushes or replaces the list from its own queue (while it
        // writes a line) would wait for itself: its queue runs nothing more until the
        // caller returns, and what it ran before is written.
        if (destination->queue().isCurrent()) {
            continue;
        }
        group.async(destination->queue(), [] {});
    }
    return group.waitFor(std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout));
}

bool Logger::isSynchronous() { return registry().synchronous.load(std::memory_order_relaxed); }

void Logger::setSynchronous(bool synchronous) { registry().synchronous.store(synchronous, std::memory_order_relaxed); }

std::string Logger::threadName() {
    const std::string name = currentThreadName();
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(name);
    if (!trimmed.empty()) {
        return std::string(trimmed);
    }
    char address[32];
    std::snprintf(address, sizeof address, "0x%" PRIxPTR, static_cast<std::uintptr_t>(pthread_self()));
    return address;
}

}  // namespace plimo
