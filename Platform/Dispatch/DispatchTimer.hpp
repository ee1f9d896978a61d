// A one-shot or repeating timer whose handler runs on a queue. The timer is
// cancelled when cancel() is called or the object is destroyed; after either
// returns, the handler is never started again (a run already started finishes).
// Time is that of the Clock installed when the timer is made.
#pragma once

#include <chrono>
#include <memory>

#include "Platform/Dispatch/DispatchQueue.hpp"

namespace plimo {

class DispatchTimer {
public:
    using Duration = std::chrono::steady_clock::duration;

    // Fires once after `delay` on `queue`. The timer holds the queue weakly: a
    // queue destroyed first simply never runs the handler.
    static std::unique_ptr<DispatchTimer> once(Duration delay, DispatchQueue& queue, DispatchQueue::Block handler);
    // Fires every `interval`, the first time after `interval`.
    static std::unique_ptr<DispatchTimer> repeating(Duration interval, DispatchQueue& queue,
                                                    DispatchQueue::Block handler);

    ~DispatchTimer();
    DispatchTimer(const DispatchTimer&) = delete;
    DispatchTimer& operator=(const DispatchTimer&) = delete;

    void cancel();
    [[nodiscard]] bool isCancelled() const;

private:
    struct State;
    explicit DispatchTimer(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace plimo
