#include "PlimoCore/Requests/ServerClock.hpp"

#include <atomic>

namespace plimo {
namespace {

std::atomic<double> serverOffset{0};

}  // namespace

double ServerClock::offset() { return serverOffset.load(std::memory_order_relaxed); }

void ServerClock::update(double serverSeconds) {
    const double local = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    serverOffset.store(serverSeconds - local, std::memory_order_relaxed);
}

std::chrono::system_clock::time_point ServerClock::now() {
    const auto shift = std::chrono::duration<double>(offset());
    return std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(shift);
}

}  // namespace plimo
