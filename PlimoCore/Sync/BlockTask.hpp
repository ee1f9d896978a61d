// A task that runs a closure and then finishes, synchronously within start(), on
// the thread of the queue that starts it.
#pragma once

#include <functional>

#include "PlimoCore/Sync/Task.hpp"

namespace plimo {

class BlockTask : public Task {
public:
    BlockTask(std::string identifier, std::function<void()> block)
        : Task(std::move(identifier)), block_(std::move(block)) {}

protected:
    void execute() override {
        if (block_) {
            block_();
        }
        finish();
    }

private:
    const std::function<void()> block_;
};

}  // namespace plimo
