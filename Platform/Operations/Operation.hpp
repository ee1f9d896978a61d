// A unit of work that an OperationQueue runs once every operation it depends on
// has finished, whatever their outcome.
//
// Operations are asynchronous: start() begins the work and may return before it
// ends; the subclass reports the end by making isFinished() true and then calling
// notifyFinished(). A cancelled operation counts as ready at once, so its queue
// starts it and it can end. Operations are owned through std::shared_ptr (the queue
// holds them until they finish). Any thread.
#pragma once

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Threading/Mutex.hpp"

namespace plimo {

// How urgently a queue starts an operation among those ready to start.
enum class QueuePriority : int { veryLow = -8, low = -4, normal = 0, high = 4, veryHigh = 8 };

class Operation : public std::enable_shared_from_this<Operation> {
public:
    Operation() = default;
    virtual ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Begins the work; called once by the queue, on one of its threads.
    virtual void start() = 0;
    // Marks the operation cancelled; its queue then starts it even if dependencies
    // are unfinished, and the subclass ends it.
    virtual void cancel();

    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
    // True once the operation gave up its place among those its queue runs at once.
    bool hasReleasedPlace() const { return placeReleased_.load(std::memory_order_acquire); }
    virtual bool isExecuting() const = 0;
    virtual bool isFinished() const = 0;
    // True when every dependency has finished.
    bool isReady() const;

    // Requires: called before the operation is added to a queue.
    void addDependency(std::shared_ptr<Operation> operation);
    std::vector<std::shared_ptr<Operation>> dependencies() const;

    // Among its ready operations a queue starts those of higher priority first, in
    // order of addition within one priority. May change while the operation waits;
    // a change tells the listeners, so the queue files the operation anew. Normal by
    // default.
    QueuePriority queuePriority() const { return priority_.load(std::memory_order_acquire); }
    void setQueuePriority(QueuePriority priority);

    virtual std::string debugDescription() const;

    // Calls `listener` (on the thread that makes the change) whenever the operation
    // is cancelled, gives up its place, changes its priority or finishes; at once
    // when it has already finished. Listeners are dropped after the finish. For queues.
    void addChangeListener(std::function<void()> listener);

protected:
    // Subclasses call this after isFinished() has become true.
    void notifyFinished();
    // For an operation whose work left until it finishes holds none of what its
    // queue's bound saves (a connection, a file, a buffer): the queue stops counting
    // it among those running and starts the next, but still holds it (and waits for
    // it) until it finishes. Once; later calls do nothing.
    void releasePlace();
    // Sets the cancelled flag without telling anyone (for subclasses that end the
    // operation themselves right after and then call notifyFinished()).
    void markCancelled() { cancelled_.store(true, std::memory_order_release); }

private:
    // Calls the listeners registered so far (not after the finish, which drops them).
    void tellListeners();

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> placeReleased_{false};
    std::atomic<QueuePriority> priority_{QueuePriority::normal};

    mutable Mutex mutex_;
    std::vector<std::shared_ptr<Operation>> dependencies_ PLIMO_GUARDED_BY(mutex_);
    std::vector<std::function<void()>> listeners_ PLIMO_GUARDED_BY(mutex_);
    bool finishNotified_ PLIMO_GUARDED_BY(mutex_) = false;
};

// Makes each operation of `operations` after the first depend on the one before it;
// a list of zero or one operation is left unchanged.
template <typename T>
requires std::derived_from<T, Operation>
void chainDependencies(const std::vector<std::shared_ptr<T>>& operations) {
    for (std::size_t i = 1; i < operations.size(); ++i) {
        operations[i]->addDependency(operations[i - 1]);
    }
}

}  // namespace plimo
