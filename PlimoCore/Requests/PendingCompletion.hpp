// A caller's completion that must run exactly once although the work meant to call
// it may be dropped on the way: a block queued on a context that goes away, a reply
// step that finds its object gone. Whoever gets to the completion take()s it; when
// the last owner lets go of a completion nobody took, it is called with the
// `dropped` error on the main queue, so a waiting screen always ends.
//
// Shared between the threads a request's reply passes through; take() is atomic.
#pragma once

#include <atomic>
#include <functional>

#include "PlimoCore/Errors/SyncError.hpp"

namespace plimo {

class PendingCompletion {
public:
    using Fail = std::function<void(const SyncError&)>;

    PendingCompletion(Fail fail, SyncError dropped);
    ~PendingCompletion();
    PendingCompletion(const PendingCompletion&) = delete;
    PendingCompletion& operator=(const PendingCompletion&) = delete;

    // True for the first caller, who then answers the completion itself; false after.
    [[nodiscard]] bool take() { return !taken_.exchange(true); }

private:
    Fail fail_;
    SyncError dropped_;
    std::atomic<bool> taken_{false};
};

}  // namespace plimo
