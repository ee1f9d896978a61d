#include "Platform/Operations/BlockOperation.hpp"

#include <utility>

namespace plimo {

BlockOperation::BlockOperation(std::function<void()> block) : block_(std::move(block)) {}

void BlockOperation::start() {
    if (!isCancelled()) {
        executing_.store(true, std::memory_order_release);
        block_();
    }
    // Let go of what the block captured before the queue hears of the end.
    block_ = nullptr;
    executing_.store(false, std::memory_order_release);
    finished_.store(true, std::memory_order_release);
    notifyFinished();
}

}  // namespace plimo
