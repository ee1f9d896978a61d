// The levelled logger of the whole system.
//
// Every component logs through `log`, which names this class: `log::info("Saved")`,
// `log::debug([&] { return "Fetched " + std::to_string(count); })`. A call below the
// cached lowest level returns after one integer comparison; the deferred forms build
// their text only after that check passes. The calling site is captured with
// SourceLocation.
//
// Any thread may log. Destinations and levels are set up at launch (setupLogs) and
// re-tuned when debug mode changes (applyDebugMode).
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Diagnostics/SourceLocation.hpp"

namespace plimo {

class BaseDestination;
class SyncError;

class Logger {
public:
    // Raw values order the levels and are stored in settings; they must not change.
    enum class Level : int { verbose = 0, debug = 1, info = 2, warning = 3, warningFailure = 4, error = 5 };

    using Extra = std::optional<nlohmann::json>;
    using Location = SourceLocation;

    Logger() = delete;

    template <std::invocable F>
    static void verbose(F&& message, Location location = Location::current()) {
        if (passes(Level::verbose)) {
            deliver(Level::verbose, std::string(message()), std::nullopt, location);
        }
    }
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
    static void info(std::string_view message, Extra extra = std::nullopt, Location location = Location::current()) {
        if (passes(Level::info)) {
            deliver(Level::info, std::string(message), std::move(extra), location);
        }
    }
    static void warning(std::string_view message, Extra extra = std::nullopt,
                        Location location = Location::current()) {
        if (passes(Level::warning)) {
            deliver(Level::warning, std::string(message), std::move(extra), location);
        }
    }
    static void error(std::string_view message, Extra extra = std::nullopt, Location location = Location::current()) {
        if (passes(Level::error)) {
            deliver(Level::error, std::string(message), std::move(extra), location);
        }
    }
    // Logs a failed condition at warningFailure; no early level check.
    static void warn(bool condition, std::string_view message, Location location = Location::current());
    // Logs a SyncError: a warning for quiet codes (connection failures), otherwise an error.
    static void error(const SyncError& error, Location location = Location::current());

    // Registry. addDestination and removeAllDestinations recompute the lowest level.
    static void addDestination(std::shared_ptr<BaseDestination> destination);
    static void removeAllDestinations();
    static std::size_t countDestinations();

    // Installs the standard destinations. Requires: Config is installed.
    static void setupLogs();
    static void applyDebugMode(bool debugMode);

    // Waits until every destination has written what was queued before the call;
    // false when `seconds` ran out first.
    static bool flush(std::int64_t seconds);

    static bool isSynchronous();
    static void setSynchronous(bool synchronous);

private:
    static bool passes(Level level);
    static void deliver(Level level, std::string message, Extra extra, const Location& location);
};

// `log` names the logger itself, so a call reads `log::error(...)`.
using log = Logger;

}  // namespace plimo
