// Minimal body until the destinations land: nothing is registered, so every
// level-checked call stops at the level check.
#include "PlimoCore/Logging/Logger.hpp"

#include <atomic>

namespace plimo {
namespace {

constexpr int kNoDestination = 10;
std::atomic<int> lowestLevel{kNoDestination};
std::atomic<bool> synchronous{true};

}  // namespace

bool Logger::passes(Level level) {
    return static_cast<int>(level) >= lowestLevel.load(std::memory_order_relaxed);
}

void Logger::deliver(Level, std::string, Extra, const Location&) {}
void Logger::warn(bool, std::string_view, Location) {}
void Logger::error(const SyncError&, Location) {}
void Logger::addDestination(std::shared_ptr<BaseDestination>) {}
void Logger::removeAllDestinations() {}
std::size_t Logger::countDestinations() { return 0; }
void Logger::setupLogs() {}
void Logger::applyDebugMode(bool) {}
bool Logger::flush(std::int64_t) { return true; }
bool Logger::isSynchronous() { return synchronous.load(); }
void Logger::setSynchronous(bool value) { synchronous.store(value); }

}  // namespace plimo
