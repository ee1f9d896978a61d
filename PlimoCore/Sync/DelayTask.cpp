#include "PlimoCore/Sync/DelayTask.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"

namespace plimo {

DelayTask::DelayTask(std::string identifier, std::chrono::duration<double> delay, std::shared_ptr<DispatchQueue> queue)
    : Task(std::move(identifier)), delay_(delay), queue_(std::move(queue)) {}

void DelayTask::execute() {
    DispatchQueue& queue = queue_ ? *queue_ : DispatchQueue::main();
    const std::weak_ptr<Task> weakSelf = std::static_pointer_cast<Task>(shared_from_this());
    Clock::current()->asyncAfter(queue.weakRef(), std::chrono::duration_cast<Clock::Duration>(delay_), [weakSelf] {
        const std::shared_ptr<Task> self = weakSelf.lock();
        // A task cancelled during the delay has already ended; finishing it again
        // would only log a warning.
        if (self && self->isValid()) {
            self->finish();
        }
    });
}

}  // namespace plimo
