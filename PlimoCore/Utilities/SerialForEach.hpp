// A walk over an array that runs an asynchronous body for one element at a time:
// each body receives a continuation and calls it once, when its work is done, with
// true to go on or false to stop. No queue, no lock: the next body runs on the
// thread that called the continuation.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {

using SerialContinuation = std::function<void(bool goOn)>;

namespace detail {

template <typename T>
class SerialWalk : public std::enable_shared_from_this<SerialWalk<T>> {
public:
    using Body = std::function<void(const T&, SerialContinuation)>;
    using Completion = std::function<void(bool finished)>;

    SerialWalk(std::vector<T> array, Body body, Completion completion)
        : array_(std::move(array)), body_(std::move(body)), completion_(std::move(completion)) {}

    // Runs the bodies from `index` on as long as each continues before its body
    // returns. Continuing in this loop, not by recursion, keeps the stack flat when
    // bodies call their continuation at once.
    void run(std::size_t index) {
        while (true) {
            if (index >= array_.size()) {
                completion_(true);
                return;
            }
            const auto step = std::make_shared<Step>();
            body_(array_[index], continuation(step, index));
            if (step->handoff.exchange(kBodyReturned) != kGoOnRequested) {
                return;  // the continuation, when it comes, carries the walk on
            }
            ++index;
        }
    }

private:
    static constexpr int kBodyRunning = 0;
    static constexpr int kBodyReturned = 1;
    static constexpr int kGoOnRequested = 2;

    // Who carries the walk on after one body: its own loop when the continuation
    // came before the body returned, else the continuation.
    struct Step {
        std::atomic<int> handoff{kBodyRunning};
        std::atomic<bool> called{false};
    };

    SerialContinuation continuation(std::shared_ptr<Step> step, std::size_t index) {
        return [walk = this->shared_from_this(), step = std::move(step), index](bool goOn) {
            if (step->called.exchange(true)) {
                fatal("serialForEach: a body called its continuation twice");
            }
            if (!goOn) {
                walk->completion_(false);
                return;
            }
            if (step->handoff.exchange(kGoOnRequested) == kBodyReturned) {
                walk->run(index + 1);
            }
        };
    }

    const std::vector<T> array_;
    const Body body_;
    const Completion completion_;
};

}  // namespace detail

// Calls `body` with each element of `array` in order, the next one only after the
// previous body called its continuation with true. Then `completion` runs once:
// with true after the last element (at once for an empty array), or with false as
// soon as a body passes false, and no further body runs.
// Requires: each body calls its continuation exactly once.
template <typename T>
void serialForEach(std::vector<T> array, std::type_identity_t<std::function<void(const T&, SerialContinuation)>> body,
                   std::function<void(bool finished)> completion) {
    std::make_shared<detail::SerialWalk<T>>(std::move(array), std::move(body), std::move(completion))->run(0);
}

}  // namespace plimo
