/*
 * Wraps an operation queue so that only tasks enter it, and passes their starts and outcomes to a
 * delegate. addOperation() attaches a Forwarder to the task; the Forwarder finds its way back
 * through a weak queue pointer and asks for the delegate at the time of the event. The mutex
 * guards only the delegate pointer and is not held while the delegate is called.
 */
#include "PlimoCore/Sync/TaskQueue.hpp"

namespace plimo {

// The observer that a queue appends to its tasks. It holds the queue weakly: a task
// that outlives its queue reports to nobody.
class TaskQueue::Forwarder : public TaskObserver {
public:
    explicit Forwarder(std::weak_ptr<TaskQueue> queue) : queue_(std::move(queue)) {}

    void taskDidStart(Task& task) override {
        const std::shared_ptr<TaskQueue> queue = queue_.lock();
        if (!queue) {
            return;
        }
        // Looked up per event, so a delegate that replaces another also hears of tasks added
        // before the change.
        if (const std::shared_ptr<TaskQueueDelegate> delegate = queue->delegate()) {
            delegate->taskQueueDidStart(*queue, task);
        }
    }

    void taskDidFinish(Task& task, const Task::Status& status) override {
        const std::shared_ptr<TaskQueue> queue = queue_.lock();
        if (!queue) {
            return;
        }
        if (const std::shared_ptr<TaskQueueDelegate> delegate = queue->delegate()) {
            delegate->taskQueueDidFinish(*queue, task, status);
        }
    }

private:
    const std::weak_ptr<TaskQueue> queue_;
};

std::shared_ptr<TaskQueue> TaskQueue::make(std::string name, std::size_t maxConcurrent) {
    return std::shared_ptr<TaskQueue>(new TaskQueue(std::move(name), maxConcurrent));
}

TaskQueue::TaskQueue(std::string name, std::size_t maxConcurrent) : queue_(std::move(name), maxConcurrent) {}

std::shared_ptr<TaskQueueDelegate> TaskQueue::delegate() const {
    const MutexLock lock(mutex_);
    return delegate_.lock();
}

void TaskQueue::setDelegate(std::weak_ptr<TaskQueueDelegate> delegate) {
    const MutexLock lock(mutex_);
    delegate_ = std::move(delegate);
}

void TaskQueue::addOperation(const std::shared_ptr<Task>& task) {
    task->willEnqueue(*this);
    // Without a delegate at this moment no Forwarder is attached, and one set later hears nothing
    // of this task. Attaching must come before the task is queued, since it may then start on
    // another thread at once.
    if (const std::shared_ptr<TaskQueueDelegate> owner = delegate()) {
        owner->taskQueueWillAdd(*this, *task);
        task->addObserver(std::make_shared<Forwarder>(weak_from_this()));
    }
    queue_.addOperation(task);
}

void TaskQueue::addOperations(const std::vector<std::shared_ptr<Task>>& tasks) {
    for (const std::shared_ptr<Task>& task : tasks) {
        addOperation(task);
    }
}

std::vector<std::shared_ptr<Task>> TaskQueue::operations() const {
    std::vector<std::shared_ptr<Task>> tasks;
    for (const std::shared_ptr<Operation>& operation : queue_.operations()) {
        // Only tasks ever enter the queue.
        tasks.push_back(std::static_pointer_cast<Task>(operation));
    }
    return tasks;
}

}  // namespace plimo
