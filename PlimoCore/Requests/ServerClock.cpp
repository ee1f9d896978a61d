#include "PlimoCore/Requests/ServerClock.hpp"

#include <atomic>
#include <cmath>
#include <string>

#include "PlimoCore/Logging/Logger.hpp"

namespace plimo {
namespace {

std::atomic<double> serverOffset{0};
std::atomic<bool> farClockLogged{false};

// A clock further from ours than this is broken, not skewed: taking it would date
// every change and every signature absurdly (and overflow the time types).
constexpr double kMaxOffsetSeconds = 10 * 366 * 24 * 3600.0;

}  // namespace

double ServerClock::offset() { return serverOffset.load(std::memory_order_relaxed); }

void ServerClock::update(double serverSeconds) {
    const double local = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const double offset = serverSeconds - local;
    if (!std::isfinite(offset) || std::fabs(offset) > kMaxOffsetSeconds) {
        if (!farClockLogged.exchange(true, std::memory_order_relaxed)) {
            log::warning("Ignoring a server clock of " + std::to_string(serverSeconds) +
                         " seconds: it is too far from the local clock");
        }
        return;
    }
    serverOffset.store(offset, std::memory_order_relaxed);
}

std::chrono::system_clock::time_point ServerClock::now() {
    const auto shift = std::chrono::duration<double>(offset());
    return std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(shift);
}

}  // namespace plimo
