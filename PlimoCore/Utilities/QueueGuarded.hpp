// A value that lives on a serial queue of its own: every access to it is one
// block on that queue, so threads share it without a lock and see their own
// earlier writes. The queue-guarded collections are built on it.
//
// Any thread may call any member. A read or an update waits for the blocks
// submitted before it; updateLater() only queues its block. Called from a block
// that already runs on this value's queue (a transform reading its own
// collection, say), a waiting call runs at once instead of waiting for itself.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"

namespace plimo {

template <typename T>
class QueueGuarded {
public:
    QueueGuarded(std::string label, T initial)
        : value_(std::make_shared<T>(std::move(initial))), queue_(DispatchQueue::make(std::move(label))) {}

    QueueGuarded(const QueueGuarded&) = delete;
    QueueGuarded& operator=(const QueueGuarded&) = delete;

    // Runs `function` on the queue with the value and returns its result, or
    // rethrows what it threw. `function` must not keep a reference to the value.
    template <typename F>
    auto read(F&& function) const -> std::invoke_result_t<F, const T&> {
        const T& value = *value_;
        return queue_->syncResult([&]() -> decltype(auto) { return function(value); });
    }

    // As read(), with the value open to change.
    template <typename F>
    auto update(F&& function) -> std::invoke_result_t<F, T&> {
        T& value = *value_;
        return queue_->syncResult([&]() -> decltype(auto) { return function(value); });
    }

    // Queues `function` to change the value and returns at once. The block owns
    // `function` and whatever it captured (capture by value), and keeps the value
    // alive until it has run.
    template <typename F>
    void updateLater(F&& function) {
        // The barrier keeps writes exclusive should the queue ever become concurrent.
        queue_->asyncBarrier([value = value_, function = std::forward<F>(function)]() mutable { function(*value); });
    }

private:
    const std::shared_ptr<T> value_;  // shared with the blocks in flight
    const std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace plimo
