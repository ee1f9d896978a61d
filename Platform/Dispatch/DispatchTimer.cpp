#include "Platform/Dispatch/DispatchTimer.hpp"

#include <utility>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {

// Each firing is one delayed block on the timer's queue; a repeating timer arms the
// next one after its handler returns, so the handler never overlaps itself, even on
// a concurrent queue.
struct DispatchTimer::State {
    using Time = Clock::SteadyTime;

    State(DispatchQueue::WeakRef queue, Duration interval, bool repeats, DispatchQueue::Block handler)
        : clock(Clock::current()),
          queue(std::move(queue)),
          interval(interval),
          repeats(repeats),
          handler(std::make_shared<DispatchQueue::Block>(std::move(handler))) {}

    // Schedules the firing due at `due`. The delayed block holds the state weakly:
    // a destroyed timer leaves only a block that does nothing.
    static void arm(const std::shared_ptr<State>& state, Time due) {
        state->clock->asyncAfter(state->queue, due - state->clock->steadyNow(),
                                 [weak = std::weak_ptr<State>(state), due] {
                                     if (const std::shared_ptr<State> live = weak.lock()) {
                                         fire(live, due);
                                     }
                                 });
    }

    static void fire(const std::shared_ptr<State>& state, Time due) {
        std::shared_ptr<DispatchQueue::Block> running;
        {
            // Checked under the lock that cancel() takes: once cancel() returns,
            // no run starts.
            MutexLock lock(state->mutex);
            if (state->cancelled || !state->handler) {
                return;
            }
            running = state->handler;
            if (!state->repeats) {
                state->handler.reset();  // a one-shot timer lets its captures go after its run
            }
        }
        (*running)();
        if (!state->repeats) {
            return;
        }
        // Firings that a busy queue made us miss are merged into one, and the
        // schedule stays on the original grid instead of drifting by handler time.
        Time next = due + state->interval;
        const Time now = state->clock->steadyNow();
        if (next <= now) {
            next += ((now - next) / state->interval + 1) * state->interval;
        }
        arm(state, next);
    }

    const std::shared_ptr<Clock> clock;  // the clock it was armed on, for every firing
    const DispatchQueue::WeakRef queue;  // a destroyed queue drops the firings
    const Duration interval;
    const bool repeats;

    mutable Mutex mutex;
    bool cancelled PLIMO_GUARDED_BY(mutex) = false;
    // Shared so that a run in progress keeps it while cancel() lets go of it.
    std::shared_ptr<DispatchQueue::Block> handler PLIMO_GUARDED_BY(mutex);
};

DispatchTimer::DispatchTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<DispatchTimer> DispatchTimer::once(Duration delay, DispatchQueue& queue, DispatchQueue::Block handler) {
    if (!handler) {
        fatal("DispatchTimer::once() with an empty handler");
    }
    auto state = std::make_shared<State>(queue.weakRef(), delay, false, std::move(handler));
    State::arm(state, state->clock->steadyNow() + delay);
    return std::unique_ptr<DispatchTimer>(new DispatchTimer(std::move(state)));
}

std::unique_ptr<DispatchTimer> DispatchTimer::repeating(Duration interval, DispatchQueue& queue,
                                                        DispatchQueue::Block handler) {
    if (!handler) {
        fatal("DispatchTimer::repeating() with an empty handler");
    }
    if (interval <= Duration::zero()) {
        fatal("DispatchTimer::repeating() needs a positive interval");
    }
    auto state = std::make_shared<State>(queue.weakRef(), interval, true, std::move(handler));
    State::arm(state, state->clock->steadyNow() + interval);
    return std::unique_ptr<DispatchTimer>(new DispatchTimer(std::move(state)));
}

DispatchTimer::~DispatchTimer() { cancel(); }

void DispatchTimer::cancel() {
    std::shared_ptr<DispatchQueue::Block> handler;
    {
        MutexLock lock(state_->mutex);
        state_->cancelled = true;
        handler.swap(state_->handler);
    }
    // `handler` goes out of scope here, outside the lock: its captures may do anything.
}

bool DispatchTimer::isCancelled() const {
    MutexLock lock(state_->mutex);
    return state_->cancelled;
}

}  // namespace plimo
