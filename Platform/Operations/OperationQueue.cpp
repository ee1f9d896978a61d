#include "Platform/Operations/OperationQueue.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <utility>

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
        // Each priority is read once per pick, so a change while sorting cannot
        // break the ordering; within one priority the earlier added goes first.
        struct Candidate {
            QueuePriority priority;
            std::size_t position;
        };
        std::vector<Candidate> ranked;
        for (std::size_t position = 0; position < entries.size(); ++position) {
            const Entry& entry = entries[position];
            if (entry.started || entry.operation->isFinished()) {
                continue;
            }
            if (entry.operation->isCancelled() || entry.operation->isReady()) {
                ranked.push_back({entry.operation->queuePriority(), position});
            }
        }
        // Only the `room` best are ordered: a bounded queue with many waiting pays a
        // pass over them, not a sort of them all, at every change.
        const std::size_t picked = std::min(room, ranked.size());
        std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(picked), ranked.end(),
                          [](const Candidate& a, const Candidate& b) {
                              return a.priority != b.priority ? a.priority > b.priority : a.position < b.position;
                          });
        for (std::size_t index = 0; index < picked; ++index) {
            Entry& entry = entries[ranked[index].position];
            entry.started = true;
            ++running;
            toStart.push_back(entry.operation);
        }
    }
    for (std::shared_ptr<Operation>& operation : toStart) {
        startPool().async([operation = std::move(operation)] { operation->start(); });
    }
}

void OperationQueue::State::operationChanged(const Operation* operation) {
    if (operation->isFinished()) {
        const MutexLock lock(mutex);
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const Entry& entry) { return entry.operation.get() == operation; });
        if (found != entries.end()) {
            if (found->started) {
                --running;
            }
            entries.erase(found);
            if (entries.empty()) {
                emptied.notify_all();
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
