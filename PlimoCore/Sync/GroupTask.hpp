// A task that runs child tasks on a queue of its own and ends when all of them
// have ended: failed with the first child error when a child failed, cancelled
// when a child was cancelled (and none failed), completed otherwise.
//
// Children start when the group executes, several at a time as their own
// dependencies allow. A closing block task depends on every child; its ending ends
// the group. A failed child does not stop the others: a child that depends on it
// cancels itself. Made with std::make_shared; any thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/Sync/BlockTask.hpp"
#include "PlimoCore/Sync/TaskQueue.hpp"

namespace plimo {

class GroupTask : public Task {
public:
    explicit GroupTask(std::string identifier);
    ~GroupTask() override;

    // Adds children, in list order, to the group's queue (which observes them).
    // Requires: the group has not started executing.
    void addTasks(const std::vector<std::shared_ptr<Task>>& tasks);

    // Cancels the group at once, then every child that has not ended.
    void cancel() override;

    // The description, a line feed, then the debug descriptions of the operations
    // still in the group's queue, in square brackets.
    std::string debugDescription() const override;

protected:
    void execute() override;

private:
    class QueueDelegate;
    void taskDidEnd(Task& task, const Task::Status& status);

    const std::shared_ptr<TaskQueue> internalQueue_;
    const std::shared_ptr<BlockTask> finishOp_;
    const std::shared_ptr<QueueDelegate> delegate_;

    Mutex mutex_;
    std::optional<SyncError> error_ PLIMO_GUARDED_BY(mutex_);  // the first child error
};

}  // namespace plimo
