// The time that timers, delays and "how long ago" checks go by: steady time for
// waiting, wall time for dates that are kept. The process runs on the real clock;
// a test installs a ManualClock and moves it forward by hand, so waits of seconds
// or hours pass at once and in a known order.
//
// Any thread. Clock::current() answers the clock installed at the time of the call:
// a timer keeps the clock it was armed on.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {

class Clock {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;

    virtual SteadyTime steadyNow() const = 0;
    virtual WallTime wallNow() const = 0;
    // Submits `block` to `queue` once `delay` has passed on this clock; dropped when
    // the queue is gone by then.
    virtual void asyncAfter(const DispatchQueue::WeakRef& queue, Duration delay, DispatchQueue::Block block) = 0;

    // The installed clock: the real one unless a test installed another.
    static std::shared_ptr<Clock> current();
    // Installs `clock`; nullptr puts the real clock back.
    static void setCurrent(std::shared_ptr<Clock> clock);
};

// A clock that stands still until advance() moves it. Blocks come due in the order
// of their due times (the order of submission among equal ones) and are submitted to
// their queues by advance(), on the calling thread.
class ManualClock : public Clock {
public:
    ManualClock();

    SteadyTime steadyNow() const override;
    WallTime wallNow() const override;
    void asyncAfter(const DispatchQueue::WeakRef& queue, Duration delay, DispatchQueue::Block block) override;

    // Moves both times forward by `by`, submitting every block that comes due on
    // the way (also those that the submitted blocks arm, when they run meanwhile on
    // another thread and fall within the step).
    void advance(Duration by);
    // Blocks not yet due.
    std::size_t pendingCount() const;
    // Blocks handed to asyncAfter() so far, due or not: a test waits for it to grow
    // to know that work on another thread has armed its wait.
    std::size_t scheduledCount() const;

private:
    struct Pending {
        SteadyTime due;
        std::size_t order = 0;
        DispatchQueue::WeakRef queue;
        DispatchQueue::Block block;
    };

    mutable Mutex mutex_;
    SteadyTime steady_ PLIMO_GUARDED_BY(mutex_);
    WallTime wall_ PLIMO_GUARDED_BY(mutex_);
    std::size_t submitted_ PLIMO_GUARDED_BY(mutex_) = 0;
    std::vector<Pending> pending_ PLIMO_GUARDED_BY(mutex_);
};

// Installs a clock for the lifetime of the object, then puts the real one back.
class ScopedClock {
public:
    explicit ScopedClock(std::shared_ptr<Clock> clock) { Clock::setCurrent(std::move(clock)); }
    ~ScopedClock() { Clock::setCurrent(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace plimo
