// Tracks a set of blocks or tasks and lets a caller wait for all of them, or be
// told when they are done. Any thread.
#pragma once

#include <chrono>
#include <memory>

#include "Platform/Dispatch/DispatchQueue.hpp"

namespace plimo {

class DispatchGroup {
public:
    DispatchGroup();
    ~DispatchGroup();
    DispatchGroup(const DispatchGroup&) = delete;
    DispatchGroup& operator=(const DispatchGroup&) = delete;

    // Every enter() must be balanced by one leave(); a leave() without an enter()
    // is a programming error and stops the program.
    void enter();
    void leave();

    // Submits `block` to `queue` inside this group.
    void async(DispatchQueue& queue, DispatchQueue::Block block);

    // Waits until the group is empty. With a timeout: false when it ran out first.
    void wait();
    [[nodiscard]] bool waitFor(std::chrono::steady_clock::duration timeout);

    // Submits `block` to `queue` once the group is empty (at once when it is now).
    // The queue is held weakly: destroyed before then, it never gets the block.
    void notify(DispatchQueue& queue, DispatchQueue::Block block);

private:
    struct State;
    std::shared_ptr<State> state_;  // shared with blocks in flight
};

}  // namespace plimo
