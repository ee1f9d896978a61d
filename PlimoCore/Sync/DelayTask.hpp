// A task that finishes a fixed delay after it starts executing, on the main queue
// (or the queue given, so tests need not wait on the main loop). The session puts
// one in front of every push and pull. The delay runs on the installed Clock.
#pragma once

#include <chrono>
#include <memory>

#include "PlimoCore/Sync/Task.hpp"

namespace plimo {

class DispatchQueue;

class DelayTask : public Task {
public:
    // `queue` null: the main queue.
    DelayTask(std::string identifier, std::chrono::duration<double> delay,
              std::shared_ptr<DispatchQueue> queue = nullptr);

    std::chrono::duration<double> delay() const { return delay_; }

protected:
    void execute() override;

private:
    const std::chrono::duration<double> delay_;
    const std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace plimo
