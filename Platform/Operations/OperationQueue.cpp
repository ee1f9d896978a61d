#include "Platform/Operations/OperationQueue.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {
namespace {

// The threads on which start() runs, shared by every queue. start() normally
// returns quickly (the work goes on elsewhere); the pool is wide enough that a few
// start() calls that block for a moment do not hold up the others.
DispatchQueue& startPool() {
    static const std::shared_ptr<DispatchQueue> pool =
        DispatchQueue::make("OperationQueue", DispatchQueue::Kind::concurrent, 8);
    return *pool;
}

}  // namespace

struct OperationQueue::State : std::enable_shared_from_this<State> {
    // One operation the queue holds, from its addition until it finishes.
    struct Entry {
        std::shared_ptr<Operation> operation;
        QueuePriority filedPriority = QueuePriority::normal;  // its place among the ready, while `ready`
        bool ready = false;                                   // among the ready: may start, not started
        bool started = false;
        bool counted = false;  // among the `running`: started and holding its place
    };
    // The ready entries, highest priority first and within one priority the earlier
    // added: (minus the priority, the order of addition).
    using ReadyKey = std::pair<int, std::uint64_t>;

    State(std::string queueName, std::size_t limit) : name(std::move(queueName)), maxConcurrent(limit) {}

    void schedule();
    void operationChanged(const Operation* operation);
    void dependencyChanged(const Operation* dependant);

    // The entry of `operation` and its order of addition; null when the queue does not hold it.
    std::pair<Entry*, std::uint64_t> find(const Operation* operation) PLIMO_REQUIRES(mutex);
    // Files a waiting entry among the ready once it may start (every dependency
    // finished, or cancelled), or again under its priority when that changed. Only
    // this entry is looked at, so a change costs the same however many wait.
    void refile(Entry& entry, std::uint64_t order) PLIMO_REQUIRES(mutex);

    const std::string name;
    const std::size_t maxConcurrent;

    mutable Mutex mutex;
    mutable std::condition_variable emptied;
    std::uint64_t nextOrder PLIMO_GUARDED_BY(mutex) = 0;
    std::map<std::uint64_t, Entry> entries PLIMO_GUARDED_BY(mutex);  // by order of addition
    std::unordered_map<const Operation*, std::uint64_t> orders PLIMO_GUARDED_BY(mutex);
    std::set<ReadyKey> ready PLIMO_GUARDED_BY(mutex);
    std::size_t running PLIMO_GUARDED_BY(mutex) = 0;
    bool suspended PLIMO_GUARDED_BY(mutex) = false;
};

std::pair<OperationQueue::State::Entry*, std::uint64_t> OperationQueue::State::find(const Operation* operation) {
    const auto order = orders.find(operation);
    if (order == orders.end()) {
        return {nullptr, 0};
    }
    return {&entries.at(order->second), order->second};
}

void OperationQueue::State::refile(Entry& entry, std::uint64_t order) {
    if (entry.started) {
        return;
    }
    const Operation& operation = *entry.operation;
    if (entry.ready) {
        // Ready stays ready (finished dependencies and a cancellation last); only the
        // priority may have moved.
        const QueuePriority priority = operation.queuePriority();
        if (priority != entry.filedPriority) {
            ready.erase({-static_cast<int>(entry.filedPriority), order});
            ready.insert({-static_cast<int>(priority), order});
            entry.filedPriority = priority;
        }
        return;
    }
    // The priority is read before the readiness: a change after this read tells the
    // queue again, and finds the entry filed.
    const QueuePriority priority = operation.queuePriority();
    if (!operation.isFinished() && (operation.isCancelled() || operation.isReady())) {
        ready.insert({-static_cast<int>(priority), order});
        entry.filedPriority = priority;
        entry.ready = true;
    }
}

void OperationQueue::State::schedule() {
    std::vector<std::shared_ptr<Operation>> toStart;
    {
        const MutexLock lock(mutex);
        if (suspended) {
            return;
        }
        std::size_t room = maxConcurrent == 0 ? ready.size() : maxConcurrent - std::min(running, maxConcurrent);
        // Only the entries about to start are looked at: a bounded queue with
        // thousands waiting pays the same at every change as one with a few.
        while (room > 0 && !ready.empty()) {
            const auto first = ready.begin();
            Entry& entry = entries.at(first->second);
            ready.erase(first);
            entry.ready = false;
            if (entry.operation->isFinished()) {
                continue;  // ended before it started; its own notice takes it out
            }
            entry.started = true;
            entry.counted = true;
            ++running;
            --room;
            toStart.push_back(entry.operation);
        }
    }
    for (std::shared_ptr<Operation>& operation : toStart) {
        startPool().async([operation = std::move(operation)] { operation->start(); });
    }
}

void OperationQueue::State::operationChanged(const Operation* operation) {
    {
        const MutexLock lock(mutex);
        const auto [entry, order] = find(operation);
        if (entry != nullptr) {
            const bool finished = operation->isFinished();
            if (entry->counted && (finished || operation->hasReleasedPlace())) {
                entry->counted = false;
                --running;
            }
            if (finished) {
                if (entry->ready) {
                    ready.erase({-static_cast<int>(entry->filedPriority), order});
                }
                orders.erase(operation);
                entries.erase(order);
                if (entries.empty()) {
                    emptied.notify_all();
                }
            } else {
                refile(*entry, order);  // cancelled, or its priority changed
            }
        }
    }
    schedule();
}

void OperationQueue::State::dependencyChanged(const Operation* dependant) {
    {
        const MutexLock lock(mutex);
        const auto [entry, order] = find(dependant);
        if (entry != nullptr) {
            refile(*entry, order);
        }
    }
    schedule();
}

OperationQueue::OperationQueue(std::string name, std::size_t maxConcurrent)
    : state_(std::make_shared<State>(std::move(name), maxConcurrent)) {}

OperationQueue::~OperationQueue() = default;

const std::string& OperationQueue::name() const { return state_->name; }

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    const std::weak_ptr<State> weakState = state_;
    {
        const MutexLock lock(state_->mutex);
        if (!state_->orders.emplace(operation.get(), state_->nextOrder).second) {
            return;  // held already
        }
        state_->entries.emplace(state_->nextOrder++, State::Entry{.operation = operation});
    }
    // Held weakly both ways: the listener must keep neither the queue nor the
    // operation alive.
    const std::weak_ptr<Operation> weakOperation = operation;
    operation->addChangeListener([weakState, weakOperation] {
        const std::shared_ptr<State> state = weakState.lock();
        const std::shared_ptr<Operation> changed = weakOperation.lock();
        if (state && changed) {
            state->operationChanged(changed.get());
        }
    });
    // A dependency that has finished already calls its listener at once.
    for (const std::shared_ptr<Operation>& dependency : operation->dependencies()) {
        dependency->addChangeListener([weakState, weakOperation] {
            const std::shared_ptr<State> state = weakState.lock();
            const std::shared_ptr<Operation> dependant = weakOperation.lock();
            if (state && dependant) {
                state->dependencyChanged(dependant.get());
            }
        });
    }
    {
        const MutexLock lock(state_->mutex);
        if (const auto [entry, order] = state_->find(operation.get()); entry != nullptr) {
            state_->refile(*entry, order);
        }
    }
    state_->schedule();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    const MutexLock lock(state_->mutex);
    std::vector<std::shared_ptr<Operation>> result;
    result.reserve(state_->entries.size());
    for (const auto& [order, entry] : state_->entries) {
        result.push_back(entry.operation);
    }
    return result;
}

std::size_t OperationQueue::operationCount() const {
    const MutexLock lock(state_->mutex);
    return state_->entries.size();
}

void OperationQueue::setSuspended(bool suspended) {
    {
        const MutexLock lock(state_->mutex);
        state_->suspended = suspended;
    }
    if (!suspended) {
        state_->schedule();
    }
}

bool OperationQueue::isSuspended() const {
    const MutexLock lock(state_->mutex);
    return state_->suspended;
}

void OperationQueue::cancelAllOperations() {
    for (const std::shared_ptr<Operation>& operation : operations()) {
        operation->cancel();
    }
}

bool OperationQueue::waitUntilAllOperationsAreFinished(std::chrono::steady_clock::duration timeout) const {
    MutexLock lock(state_->mutex);
    return lock.waitUntil(state_->emptied, std::chrono::steady_clock::now() + timeout,
                          [&]() PLIMO_NO_THREAD_SAFETY_ANALYSIS { return state_->entries.empty(); });
}

}  // namespace plimo
