// The levelled logger of the whole system.
//
// Every component logs through `log`, which names this class: `log::info("Saved")`,
// `log::debug([&] { return "Fetched " + std::to_string(count); })`. A call below the
// cached lowest level returns after one integer comparison; the deferred forms build
// their text only after that check passes. The calling site is captured with
// SourceLocation (std::source_location where the library has it).
//
// A call that passes the check becomes one LogRecord (message and extra value with
// their secrets redacted, the calling thread's name, the calling site) and goes to
// every registered destination whose minimum level it reaches: at once on the
// calling thread when the logger is synchronous, otherwise queued on the
// destination's own serial queue.
//
// Any thread may log. The destination list is an immutable snapshot replaced whole,
// and the levels and the synchronous flag are atomics, so logging never races with
// setupLogs, applyDebugMode or the registry calls.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Diagnostics/SourceLocation.hpp"

namespace plimo {

class BaseDestination;
class SyncError;
struct LogSetup;

class Logger {
public:
    // Raw values order the levels and are stored in settings; they must not change.
    enum class Level : int { verbose = 0, debug = 1, info = 2, warning = 3, warningFailure = 4, error = 5 };

    using Extra = std::optional<nlohmann::json>;
    using Location = SourceLocation;
    using DestinationList = std::vector<std::shared_ptr<BaseDestination>>;

    // `lowestLevel()` while no destination is registered: above every level.
    static constexpr int kNoDestinationLevel = 10;

    Logger() = delete;

    template <std::invocable F>
    static void verbose(F&& message, Location location = Location::current()) {
        if (passes(Level::verbose)) {
            deliver(Level::verbose, std::string(message()), std::nullopt, location);
        }
    }
    // The condition is evaluated only after the level check passes.
    template <std::invocable F, std::invocable C>
    static void verbose(C&& condition, F&& message, Location location = Location::current()) {
        if (passes(Level::verbose) && condition()) {
            deliver(Level::verbose, std::string(message()), std::nullopt, location);
        }
    }
    template <std::invocable F>
    static void debug(F&& message, Location location = Location::current()) {
        if (passes(Level::debug)) {
            deliver(Level::debug, std::string(message()), std::nullopt, location);
        }
    }
    static void debug(std::string_view message, Location location = Location::current()) {
        if (passes(Level::debug)) {
            deliver(Level::debug, std::string(message), std::nullopt, location);
        }
    }
    static void info(std::string_view message, const Extra& extra = std::nullopt,
                     Location location = Location::current()) {
        if (passes(Level::info)) {
            deliver(Level::info, std::string(message), extra, location);
        }
    }
    static void warning(std::string_view message, const Extra& extra = std::nullopt,
                        Location location = Location::current()) {
        if (passes(Level::warning)) {
            deliver(Level::warning, std::string(message), extra, location);
        }
    }
    static void error(std::string_view message, const Extra& extra = std::nullopt,
                      Location location = Location::current()) {
        if (passes(Level::error)) {
            deliver(Level::error, std::string(message), extra, location);
        }
    }
    // Logs `message` unchanged at warningFailure when `condition` is true. There is
    // no early level check: only each destination's minimum level filters it.
    static void warn(bool condition, std::string_view message, Location location = Location::current());
    // Logs "SyncError [<code name>] <message>" with the error's info as extra value:
    // a warning for quiet codes (connectionFailed), otherwise an error. No early check.
    static void error(const SyncError& error, Location location = Location::current());

    // The label that starts every line of `level`, e.g. "ERROR ❌".
    static std::string_view label(Level level);
    // The level of a raw value, or none outside 0...5.
    static std::optional<Level> levelFromRawValue(int rawValue);

    // Registry. Both changes recompute the lowest level from the destinations'
    // minimum levels as they are at that moment; setting a registered destination's
    // minimum level directly does not, until the next change or applyDebugMode.
    static void addDestination(std::shared_ptr<BaseDestination> destination);
    static void removeAllDestinations();
    static std::size_t countDestinations();
    // The registered destinations, in registration order, as one consistent snapshot.
    static std::shared_ptr<const DestinationList> destinations();
    // The smallest minimum level raw value over the destinations, kNoDestinationLevel
    // when there is none; calls below it return at once.
    static int lowestLevel() { return lowestLevel_.load(std::memory_order_relaxed); }

    // Replaces the destinations by the standard ones and installs a fatal-error
    // handler that writes the fatal line to them before the program stops.
    // With a debugger attached: synchronous, one console destination at debug.
    // Otherwise: synchronous only in debug mode; the file "log" in the content
    // directory at info (capped at 5,000,000 bytes); and, when the error-report
    // address is a valid one, the error-report destination at error. A missing or
    // invalid address leaves that destination out and logs one line about it.
    // The debugger choice also holds for later applyDebugMode calls.
    static void setupLogs(const LogSetup& setup);

    // Re-tunes the logger for debug mode on or off: synchronous when on (or with a
    // debugger attached); file destinations at verbose or info, console destinations
    // at verbose or debug; others keep their level. Then recomputes the lowest level.
    static void applyDebugMode(bool debugMode);

    // Waits until every destination's queue has run what was queued before the call,
    // for at most `seconds` (negative counts as 0); false when the time ran out.
    // Deliveries made synchronously are complete already. Called on a destination's
    // own queue, it does not wait for that queue, which cannot run on meanwhile.
    static bool flush(std::int64_t seconds);

    static bool isSynchronous();
    static void setSynchronous(bool synchronous);

    // The calling thread's name as lines show it: "main" on the main thread, the
    // running queue's label on a queue, otherwise the thread's own name, trimmed;
    // a thread without one gives its id in hexadecimal.
    static std::string threadName();

private:
    static bool passes(Level level) { return static_cast<int>(level) >= lowestLevel(); }
    static void deliver(Level level, std::string message, const Extra& extra, const Location& location);
    // Swaps in `next`, recomputes the lowest level from it, and waits (bounded) for
    // what the previous destinations still had queued.
    static void replaceDestinations(std::shared_ptr<const DestinationList> next);
    // Waits until each of `list`'s queues but the caller's own has run what was
    // queued before the call, for at most `seconds`; false when the time ran out.
    static bool drain(const DestinationList& list, std::int64_t seconds);
    // A replaced destination that is still writing after this long is left to finish alone.
    static constexpr std::int64_t kReplacedDrainSeconds = 10;

    static inline std::atomic<int> lowestLevel_{kNoDestinationLevel};
};

// `log` names the logger itself, so a call reads `log::error(...)`.
using log = Logger;

}  // namespace plimo
