/*
 * Supplies the process with one replaceable clock: a real one that leaves delays to the dispatch
 * queue, and a manual one that holds blocks until it is advanced. ManualClock::asyncAfter() files
 * a block under its due time; advance() takes due blocks out one by one, moves steady and wall
 * time by the same step and submits each block to its queue. The installed clock has a mutex of
 * its own, separate from the one inside each manual clock.
 */
#include "Platform/Dispatch/Clock.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace plimo {
namespace {

class RealClock : public Clock {
public:
    SteadyTime steadyNow() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    void asyncAfter(const DispatchQueue::WeakRef& queue, Duration delay, DispatchQueue::Block block) override {
        queue.asyncAfter(delay, std::move(block));
    }
};

std::mutex installedMutex;
std::shared_ptr<Clock>& installed() {
    static std::shared_ptr<Clock> clock;  // guarded by installedMutex; null: the real one
    return clock;
}

const std::shared_ptr<Clock>& realClock() {
    static const std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
    return clock;
}

}  // namespace

// The shared pointer is copied under the lock, so the caller's clock stays alive even if
// setCurrent() replaces it right after.
std::shared_ptr<Clock> Clock::current() {
    const std::lock_guard lock(installedMutex);
    return installed() ? installed() : realClock();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    const std::lock_guard lock(installedMutex);
    installed() = std::move(clock);
}

// It starts at the real time, so dates written under it look like dates.
ManualClock::ManualClock() : steady_(std::chrono::steady_clock::now()), wall_(std::chrono::system_clock::now()) {}

Clock::SteadyTime ManualClock::steadyNow() const {
    const MutexLock lock(mutex_);
    return steady_;
}

Clock::WallTime ManualClock::wallNow() const {
    const MutexLock lock(mutex_);
    return wall_;
}

void ManualClock::asyncAfter(const DispatchQueue::WeakRef& queue, Duration delay, DispatchQueue::Block block) {
    const MutexLock lock(mutex_);
    // A negative delay counts as zero: at steady time 10 s, a delay of -2 s comes due at 10 s, not
    // 8 s.
    pending_.push_back({steady_ + std::max(delay, Duration::zero()), submitted_++, queue, std::move(block)});
}

void ManualClock::advance(Duration by) {
    SteadyTime target;
    {
        const MutexLock lock(mutex_);
        target = steady_ + by;
    }
    // Searches afresh each round, because blocks may be added while the lock is free. With blocks
    // due in 1 s and 3 s, advancing by 2 s stops at 1 s to submit the first, then ends at 2 s with
    // the second still pending.
    for (;;) {
        Pending next;
        {
            const MutexLock lock(mutex_);
            const auto earliest = std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (earliest == pending_.end() || earliest->due > target) {
                wall_ += target - steady_;
                steady_ = target;
                return;
            }
            next = std::move(*earliest);
            pending_.erase(earliest);
            if (next.due > steady_) {
                wall_ += next.due - steady_;
                steady_ = next.due;
            }
        }
        // Submitted outside the lock: the block may arm the next one at once.
        next.queue.async(std::move(next.block));
    }
}

std::size_t ManualClock::pendingCount() const {
    const MutexLock lock(mutex_);
    return pending_.size();
}

std::size_t ManualClock::scheduledCount() const {
    const MutexLock lock(mutex_);
    return submitted_;
}

}  // namespace plimo
