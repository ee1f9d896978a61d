// The cloud service's clock as this process knows it: the offset between the
// service's time and the local clock, taken from the service's answers.
//
// The response handler sets it; OAuth signing and the update rules read it, so a
// machine with a skewed clock still signs acceptably and dates its changes in the
// service's time. One per process. Any thread: the offset is an atomic.
#pragma once

#include <chrono>

namespace plimo {

class ServerClock {
public:
    ServerClock() = delete;

    // The service's clock minus the local clock, in seconds (positive when the
    // service is ahead); 0 until an answer carries a clock.
    static double offset();
    // Takes the service's time `serverSeconds` (seconds since 1970) as the clock,
    // unless it is not finite or lies more than ten years from the local clock
    // (ignored, logged once).
    static void update(double serverSeconds);
    // The local time shifted by the offset.
    static std::chrono::system_clock::time_point now();
};

}  // namespace plimo
