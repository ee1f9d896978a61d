// An operation queue that accepts only tasks, watches each task it is given and
// reports additions, starts and outcomes to one delegate.
//
// Made with TaskQueue::make() and shared. The delegate is held weakly; a queue
// without a delegate does not observe its tasks. Any thread; the delegate is called
// on the thread that adds, starts or ends the task.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Operations/OperationQueue.hpp"
#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/Sync/Task.hpp"

namespace plimo {

class TaskQueue;

class TaskQueueDelegate {
public:
    virtual ~TaskQueueDelegate() = default;
    virtual void taskQueueWillAdd(TaskQueue& queue, Task& task) = 0;
    virtual void taskQueueDidStart(TaskQueue& queue, Task& task) = 0;
    virtual void taskQueueDidFinish(TaskQueue& queue, Task& task, const Task::Status& status) = 0;
};

class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
public:
    // A running queue without a delegate that runs at most `maxConcurrent` of its
    // tasks at once (0: no bound). A task counts from its start until it finishes,
    // so a task that waits for an answer holds its place meanwhile.
    static std::shared_ptr<TaskQueue> make(std::string name = "TaskQueue", std::size_t maxConcurrent = 0);

    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    std::shared_ptr<TaskQueueDelegate> delegate() const;
    void setDelegate(std::weak_ptr<TaskQueueDelegate> delegate);

    // Calls the task's willEnqueue(); tells the delegate (when there is one) that the
    // task will be added and appends the queue to the task's observers; then queues it.
    void addOperation(const std::shared_ptr<Task>& task);
    // addOperation() for each task, in list order.
    void addOperations(const std::vector<std::shared_ptr<Task>>& tasks);

    // The tasks not yet finished, in the order they were added.
    std::vector<std::shared_ptr<Task>> operations() const;
    std::size_t operationCount() const { return queue_.operationCount(); }

    void setSuspended(bool suspended) { queue_.setSuspended(suspended); }
    bool isSuspended() const { return queue_.isSuspended(); }
    // Cancels every task the queue holds.
    void cancelAllOperations() { queue_.cancelAllOperations(); }
    // Waits until the queue holds no task; false when `timeout` ran out first.
    bool waitUntilAllOperationsAreFinished(std::chrono::steady_clock::duration timeout) const {
        return queue_.waitUntilAllOperationsAreFinished(timeout);
    }

private:
    class Forwarder;
    TaskQueue(std::string name, std::size_t maxConcurrent);

    OperationQueue queue_;

    mutable Mutex mutex_;
    std::weak_ptr<TaskQueueDelegate> delegate_ PLIMO_GUARDED_BY(mutex_);
};

}  // namespace plimo
