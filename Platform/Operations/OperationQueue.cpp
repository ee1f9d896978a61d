#include "Platform/Operations/OperationQueue.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <optional>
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
    struct Entry {
        std::shared_ptr<Operation> operation;
        bool started = false;
        bool counted = false;  // among the `running`: started and holding its place
    };

    State(std::string queueName, std::size_t limit) : name(std::move(queueName)), maxConcurrent(limit) {}

    void schedule();
    void operationChanged(const Operation* operation);

    const std::string name;
    const std::size_t maxConcurrent;

    mutable Mutex mutex;
    mutable std::condition_variable emptied;
    std::vector<Entry> entries PLIMO_GUARDED_BY(mutex);
    std::size_t running PLIMO_GUARDED_BY(mutex) = 0;
    bool suspended PLIMO_GUARDED_BY(mutex) = false;
};

void OperationQueue::State::schedule() {
    std::vector<std::shared_ptr<Operation>> toStart;
    {
        const MutexLock lock(mutex);
        if (suspended) {
            return;
        }
        const std::size_t room = maxConcurrent == 0 ? entries.size() : maxConcurrent - std::min(running, maxConcurrent);
        if (room == 0) {
            return;  // a full bounded queue: thousands may wait, none is looked at
        }
        // Each priority is read once per pick, so a change meanwhile cannot break the
        // ordering; within one priority the earlier added goes first. Only the entries
        // about to be picked are asked whether they may start (which takes their
        // locks): a bounded queue with thousands waiting pays a pass of plain reads
        // at every change, not a lock of each.
        struct Candidate {
            QueuePriority priority;
            std::size_t position;
        };
        std::vector<Candidate> waiting;
        waiting.reserve(entries.size());
        for (std::size_t position = 0; position < entries.size(); ++position) {
            if (!entries[position].started) {
                waiting.push_back({entries[position].operation->queuePriority(), position});
            }
        }
        // Priority by priority, highest first: a pass over the waiting for the level,
        // then the level's entries in the order they were added.
        std::vector<std::size_t> ranked;
        std::optional<QueuePriority> above;  // the lowest level looked at so far
        while (ranked.size() < room) {
            std::optional<QueuePriority> level;
            for (const Candidate& candidate : waiting) {
                if ((!above || candidate.priority < *above) && (!level || candidate.priority > *level)) {
                    level = candidate.priority;
                }
            }
            if (!level) {
                break;
            }
            for (const Candidate& candidate : waiting) {
                if (ranked.size() == room) {
                    break;
                }
                const Operation& operation = *entries[candidate.position].operation;
                if (candidate.priority == *level && !operation.isFinished() &&
                    (operation.isCancelled() || operation.isReady())) {
                    ranked.push_back(candidate.position);
                }
            }
            above = level;
        }
        const std::size_t picked = ranked.size();
        for (std::size_t index = 0; index < picked; ++index) {
            Entry& entry = entries[ranked[index]];
            entry.started = true;
            entry.counted = true;
            ++running;
            toStart.push_back(entry.operation);
        }
    }
    for (std::shared_ptr<Operation>& operation : toStart) {
        startPool().async([operation = std::move(operation)] { operation->start(); });
    }
}

void OperationQueue::State::operationChanged(const Operation* operation) {
    const bool finished = operation->isFinished();
    if (finished || operation->hasReleasedPlace()) {
        const MutexLock lock(mutex);
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const Entry& entry) { return entry.operation.get() == operation; });
        if (found != entries.end()) {
            if (found->counted) {
                found->counted = false;
                --running;
            }
            if (finished) {
                entries.erase(found);
                if (entries.empty()) {
                    emptied.notify_all();
                }
            }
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
        state_->entries.push_back({operation, false});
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
    for (const std::shared_ptr<Operation>& dependency : operation->dependencies()) {
        dependency->addChangeListener([weakState] {
            if (const std::shared_ptr<State> state = weakState.lock()) {
                state->schedule();
            }
        });
    }
    state_->schedule();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    const MutexLock lock(state_->mutex);
    std::vector<std::shared_ptr<Operation>> result;
    result.reserve(state_->entries.size());
    for (const State::Entry& entry : state_->entries) {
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
