/*
 * Holds an operation's dependencies and the listeners through which a queue learns of its changes.
 * Listeners are called from a list taken under mutex_, with the lock already released. Until the
 * finish that list is a copy; notifyFinished() takes the list itself, which ends the
 * registrations.
 */
#include "Platform/Operations/Operation.hpp"

#include <utility>

namespace plimo {

Operation::~Operation() = default;

void Operation::cancel() {
    markCancelled();
    tellListeners();
}

void Operation::setQueuePriority(QueuePriority priority) {
    if (priority_.exchange(priority, std::memory_order_acq_rel) != priority) {
        tellListeners();
    }
}

void Operation::releasePlace() {
    if (!placeReleased_.exchange(true, std::memory_order_acq_rel)) {
        tellListeners();
    }
}

void Operation::tellListeners() {
    std::vector<std::function<void()>> listeners;
    {
        const MutexLock lock(mutex_);
        listeners = listeners_;
    }
    // Called unlocked, since a listener may ask isReady(), which takes mutex_ again. A copy made
    // just before the finish can still be in use after it, so listeners must bear a late call.
    for (const auto& listener : listeners) {
        listener();
    }
}

bool Operation::isReady() const {
    for (const std::shared_ptr<Operation>& dependency : dependencies()) {
        if (!dependency->isFinished()) {
            return false;
        }
    }
    return true;
}

void Operation::addDependency(std::shared_ptr<Operation> operation) {
    const MutexLock lock(mutex_);
    dependencies_.push_back(std::move(operation));
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
    const MutexLock lock(mutex_);
    return dependencies_;
}

std::string Operation::debugDescription() const {
    return std::string("<Operation isExecuting: ") + (isExecuting() ? "true" : "false") +
           " isFinished: " + (isFinished() ? "true" : "false") + " isCancelled: " + (isCancelled() ? "true" : "false") +
           ">";
}

void Operation::addChangeListener(std::function<void()> listener) {
    {
        const MutexLock lock(mutex_);
        // Checked under the lock that notifyFinished() takes, so a listener is either in the list
        // swapped out there or called below, never lost between.
        if (!finishNotified_) {
            listeners_.push_back(std::move(listener));
            return;
        }
    }
    listener();
}

void Operation::notifyFinished() {
    std::vector<std::function<void()>> listeners;
    {
        const MutexLock lock(mutex_);
        if (finishNotified_) {
            return;
        }
        finishNotified_ = true;
        listeners.swap(listeners_);
    }
    for (const auto& listener : listeners) {
        listener();
    }
}

}  // namespace plimo
