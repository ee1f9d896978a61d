/*
 * Runs a set of tasks on a private queue and ends as one task once they have ended. Children wait
 * in the suspended queue until execute() opens it; finishOp_ depends on each of them, so its own
 * ending is the signal that taskDidEnd() turns into the group's ending. Endings arrive through the
 * queue's delegate, and the first child error is kept under a mutex until then.
 */
#include "PlimoCore/Sync/GroupTask.hpp"

namespace plimo {

// The internal queue's delegate. It learns of its group only when the group
// executes: before that, the group ignores its children's endings anyway, and a
// group under construction cannot yet be referred to weakly.
class GroupTask::QueueDelegate : public TaskQueueDelegate {
public:
    void attach(const std::shared_ptr<GroupTask>& group) {
        const MutexLock lock(mutex_);
        group_ = group;
    }

    void taskQueueWillAdd(TaskQueue&, Task&) override {}
    void taskQueueDidStart(TaskQueue&, Task&) override {}
    void taskQueueDidFinish(TaskQueue&, Task& task, const Task::Status& status) override {
        std::shared_ptr<GroupTask> group;
        {
            const MutexLock lock(mutex_);
            group = group_.lock();
        }
        // Called with the mutex released, so it is not held through whatever the group ends or
        // cancels in turn.
        if (group) {
            group->taskDidEnd(task, status);
        }
    }

private:
    Mutex mutex_;
    std::weak_ptr<GroupTask> group_ PLIMO_GUARDED_BY(mutex_);
};

GroupTask::GroupTask(std::string identifier)
    : Task(std::move(identifier)),
      internalQueue_(TaskQueue::make("GroupTask")),
      finishOp_(std::make_shared<BlockTask>("BlockTask", nullptr)),
      delegate_(std::make_shared<QueueDelegate>()) {
    internalQueue_->setSuspended(true);
    internalQueue_->setDelegate(delegate_);
}

GroupTask::~GroupTask() = default;

// Tasks must be added before finishOp_ runs, as one added later would not hold the group open.
void GroupTask::addTasks(const std::vector<std::shared_ptr<Task>>& tasks) {
    for (const std::shared_ptr<Task>& task : tasks) {
        internalQueue_->addOperation(task);
        finishOp_->addDependency(task);
    }
}

void GroupTask::execute() {
    // Attached before the queue opens, or a child that ends at once would find no group and its
    // error would be lost.
    delegate_->attach(std::static_pointer_cast<GroupTask>(shared_from_this()));
    internalQueue_->setSuspended(false);
    internalQueue_->addOperation(finishOp_);
}

void GroupTask::taskDidEnd(Task& task, const Task::Status& status) {
    if (!isExecuting()) {
        return;  // cancelled or already ended: the children's endings change nothing
    }
    if (&task != finishOp_.get()) {
        if (status.isFailed()) {
            const MutexLock lock(mutex_);
            if (!error_) {
                error_ = *status.error();
            }
        }
        return;
    }
    std::optional<SyncError> firstError;
    {
        const MutexLock lock(mutex_);
        firstError = error_;
    }
    if (firstError) {
        finishWith(std::move(*firstError));
    } else if (status.isFailed()) {
        finishWith(*status.error());
    } else if (status.isCancelled()) {
        cancel();
    } else {
        finish();
    }
}

void GroupTask::cancel() {
    // The group is cancelled first, so the endings this causes among the children find it no
    // longer executing. A group that already ended another way leaves its queue alone.
    Task::cancel();
    if (isCancelled()) {
        internalQueue_->cancelAllOperations();
    }
}

std::string GroupTask::debugDescription() const {
    std::string text = description() + "\n[";
    bool first = true;
    for (const std::shared_ptr<Task>& operation : internalQueue_->operations()) {
        text += (first ? "" : ", ") + operation->debugDescription();
        first = false;
    }
    return text + "]";
}

}  // namespace plimo
