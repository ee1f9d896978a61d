/*
 * Runs a task through one fixed path and lets it end once. start() hands runStart() to
 * beginStart(); runStart() checks the dependencies, prepares, tells the observers and executes.
 * The three endings meet in claimEnding(), whose atomic flag lets one caller through to end(). The
 * mutex guards the state, the flags and the observer list, but is released before observers are
 * called, so they may call back into the task.
 */
#include "PlimoCore/Sync/Task.hpp"

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Logging/Logger.hpp"

namespace plimo {

Task::Task(std::string identifier) : identifier_(std::move(identifier)) {}

Task::~Task() = default;

Task::Status Task::state() const {
    const MutexLock lock(mutex_);
    return state_;
}

void Task::addObserver(std::shared_ptr<TaskObserver> observer) {
    const MutexLock lock(mutex_);
    observers_.push_back(std::move(observer));
}

bool Task::isExecuting() const {
    const MutexLock lock(mutex_);
    return executing_;
}

bool Task::isFinished() const {
    const MutexLock lock(mutex_);
    return finished_;
}

void Task::start() {
    if (isCancelled()) {
        return;
    }
    // An override that runs the steps later keeps the task alive until then.
    beginStart([this] { runStart(); });
}

void Task::beginStart(std::function<void()> steps) { steps(); }

// Repeats the cancellation check of start(), because an overridden beginStart() may run these
// steps later and the task may be cancelled in between.
void Task::runStart() {
    if (isCancelled()) {
        return;
    }
    for (const std::shared_ptr<Operation>& dependency : dependencies()) {
        // A failed task is finished but not cancelled, so for tasks the recorded state decides;
        // for other operations only cancellation can be asked.
        const auto* task = dynamic_cast<const Task*>(dependency.get());
        const bool incomplete = task != nullptr ? !task->state().isCompleted() : dependency->isCancelled();
        if (incomplete) {
            log::verbose([&] { return "Cancelling action due to incomplete dependencies: " + description(); });
            cancel();
            return;
        }
    }
    prepare();
    // prepare() may have ended the task; going on would report a start after its outcome.
    if (isCancelled() || isFinished()) {
        return;
    }
    std::vector<std::shared_ptr<TaskObserver>> observers;
    {
        const MutexLock lock(mutex_);
        observers = observers_;
    }
    for (const std::shared_ptr<TaskObserver>& observer : observers) {
        observer->taskDidStart(*this);
    }
    {
        const MutexLock lock(mutex_);
        executing_ = true;
    }
    execute();
}

bool Task::claimEnding(const std::string& warning) {
    // When finish() and cancel() race, the first exchange returns false and wins; the second gets
    // true and only logs. The flag is set before observers run, so an ending called from an
    // observer is refused too.
    if (ending_.exchange(true, std::memory_order_acq_rel)) {
        log::warning(warning + description());
        return false;
    }
    return true;
}

void Task::end(Status status) {
    std::vector<std::shared_ptr<TaskObserver>> observers;
    bool tell = false;
    {
        const MutexLock lock(mutex_);
        tell = !(state_ == status);
        observers = observers_;
    }
    if (tell) {
        for (const std::shared_ptr<TaskObserver>& observer : observers) {
            observer->taskDidFinish(*this, status);
        }
    }
    if (status.isCancelled()) {
        markCancelled();
    }
    {
        const MutexLock lock(mutex_);
        state_ = std::move(status);
        finished_ = true;
        executing_ = false;
    }
    // Comes last, after the state is stored and the lock released, so whoever is notified reads
    // the final state().
    notifyFinished();
}

void Task::finish() {
    if (claimEnding("Attempt to finish operation that is already finished. isFinished: ")) {
        end(Status::completed());
    }
}

void Task::finishWith(SyncError error) {
    if (claimEnding("Attempt to finish operation that is already finished. ")) {
        end(Status::failed(std::move(error)));
    }
}

void Task::cancel() {
    if (claimEnding("Attempt to cancel operation that is already finished. ")) {
        end(Status::cancelled());
    }
}

std::string Task::description() const {
    const auto text = [](bool value) { return value ? "true" : "false"; };
    return "<SyncOperation ID: " + identifier_ + " isExecting: " + text(isExecuting()) +
           " isFinished: " + text(isFinished()) + " isCancelled: " + text(isCancelled()) + ">";
}

void Task::willEnqueue(TaskQueue&) {}

void Task::prepare() {}

void Task::execute() { fatal("Action subclass should never call super.execute(in:)"); }

}  // namespace plimo
