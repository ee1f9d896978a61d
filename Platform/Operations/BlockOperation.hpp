// An operation that runs one block when its queue starts it and finishes when the
// block returns. A block cancelled before it starts never runs; the operation
// finishes at once. Any thread.
#pragma once

#include <atomic>
#include <functional>

#include "Platform/Operations/Operation.hpp"

namespace plimo {

class BlockOperation : public Operation {
public:
    explicit BlockOperation(std::function<void()> block);

    void start() override;
    bool isExecuting() const override { return executing_.load(std::memory_order_acquire); }
    bool isFinished() const override { return finished_.load(std::memory_order_acquire); }

private:
    std::function<void()> block_;  // touched only by start(), which runs once
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
};

}  // namespace plimo
