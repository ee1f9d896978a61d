// A piece of asynchronous sync work with an identifier, observers and an explicit
// outcome.
//
// A task is ended by exactly one of finish(), finishWith() or cancel(); the first
// call wins and any later one only logs a warning. A task whose dependency did not
// complete never prepares or executes, and ends as cancelled. Observers hear of
// every start and of the outcome before the task's own state changes, so an
// observer takes the outcome from its argument, not from the task.
//
// Tasks are made with std::make_shared and run on a TaskQueue. start() runs on a
// queue thread; finish(), finishWith() and cancel() may run on any thread, and the
// observers run synchronously on that thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Operations/Operation.hpp"
#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/Errors/SyncError.hpp"

namespace plimo {

class TaskObserver;
class TaskQueue;

class Task : public Operation {
public:
    // The outcome of a task. Two statuses are equal when they are the same case,
    // whatever the errors of two failures.
    class Status {
    public:
        enum class Kind { failed, incomplete, cancelled, completed };

        static Status failed(SyncError error) { return Status(Kind::failed, std::move(error)); }
        static Status incomplete() { return Status(Kind::incomplete, std::nullopt); }
        static Status cancelled() { return Status(Kind::cancelled, std::nullopt); }
        static Status completed() { return Status(Kind::completed, std::nullopt); }

        Kind kind() const { return kind_; }
        // The error of a failure, none otherwise.
        const std::optional<SyncError>& error() const { return error_; }
        bool isCompleted() const { return kind_ == Kind::completed; }
        bool isCancelled() const { return kind_ == Kind::cancelled; }
        bool isFailed() const { return kind_ == Kind::failed; }

        bool operator==(const Status& other) const { return kind_ == other.kind_; }

    private:
        Status(Kind kind, std::optional<SyncError> error) : kind_(kind), error_(std::move(error)) {}
        Kind kind_;
        std::optional<SyncError> error_;
    };

    explicit Task(std::string identifier);
    ~Task() override;

    const std::string& identifier() const { return identifier_; }
    Status state() const;

    // Observers are held strongly and never removed; append them before the task runs.
    void addObserver(std::shared_ptr<TaskObserver> observer);

    // Called by the queue when every dependency has finished: checks the
    // dependencies, prepares, tells the observers, then executes.
    void start() final;

    // Ends the task as cancelled, at once, whether it has started or not.
    void cancel() override;
    // Ends the task as completed. Overrides do their own work, then call this.
    virtual void finish();
    // Ends the task as failed with `error`. Overrides do their own work, then call this.
    virtual void finishWith(SyncError error);

    // True while the task is neither cancelled nor finished.
    bool isValid() const { return !isCancelled() && !isFinished(); }

    bool isExecuting() const override;
    bool isFinished() const override;

    // "<SyncOperation ID: <identifier> isExecting: <b> isFinished: <b> isCancelled: <b>>".
    std::string description() const;
    std::string debugDescription() const override { return description(); }

    // Hooks. willEnqueue() runs first when a queue adds the task; prepare() runs in
    // start() after the dependency check (it may cancel the task); execute() is the
    // work, and must end in finish(), finishWith() or cancel().
    virtual void willEnqueue(TaskQueue& queue);
    virtual void prepare();
    virtual void execute();

protected:
    // Where start() runs its steps (the dependency check, prepare(), execute()):
    // here, on the queue's thread, unless a task overrides it to run them where its
    // preparation works anyway, saving a thread that waits for it. An override runs
    // `steps` once, or ends the task.
    virtual void beginStart(std::function<void()> steps);

private:
    void runStart();

    // Claims the one ending of the task; false (after logging `warning`) when
    // another call has already claimed it.
    bool claimEnding(const std::string& warning);
    void end(Status status);

    const std::string identifier_;
    std::atomic<bool> ending_{false};

    mutable Mutex mutex_;
    Status state_ PLIMO_GUARDED_BY(mutex_) = Status::incomplete();
    bool executing_ PLIMO_GUARDED_BY(mutex_) = false;
    bool finished_ PLIMO_GUARDED_BY(mutex_) = false;
    std::vector<std::shared_ptr<TaskObserver>> observers_ PLIMO_GUARDED_BY(mutex_);
};

// Is told when a task starts executing and when its outcome changes. Called on the
// thread that starts or ends the task, before the task's own state changes.
class TaskObserver {
public:
    virtual ~TaskObserver() = default;
    // The task is about to execute.
    virtual void taskDidStart(Task& task) = 0;
    // The task's outcome changes to `status` (completed, failed or cancelled).
    virtual void taskDidFinish(Task& task, const Task::Status& status) = 0;
};

}  // namespace plimo
