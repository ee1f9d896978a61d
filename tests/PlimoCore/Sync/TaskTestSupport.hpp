// Tasks and observers that record what happens to them, for the task framework's tests.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "PlimoCore/Sync/Task.hpp"
#include "PlimoCore/Sync/TaskQueue.hpp"

namespace plimo::test {

// A task whose work is a closure (finish() when none); counts its hooks.
class ProbeTask : public Task {
public:
    explicit ProbeTask(std::string identifier, std::function<void(ProbeTask&)> work = {})
        : Task(std::move(identifier)), work_(std::move(work)) {}

    std::atomic<int> prepared{0};
    std::atomic<int> executed{0};

protected:
    void prepare() override { ++prepared; }
    void execute() override {
        ++executed;
        if (work_) {
            work_(*this);
        } else {
            finish();
        }
    }

private:
    const std::function<void(ProbeTask&)> work_;
};

// Writes one line per event: "start <id>", "finish <id> <status>" (with the task's
// own state and finished flag as seen at that moment), "add", "didStart", "didFinish".
class EventLog : public TaskObserver, public TaskQueueDelegate {
public:
    static std::string name(const Task::Status& status) {
        switch (status.kind()) {
        case Task::Status::Kind::failed: return "failed";
        case Task::Status::Kind::incomplete: return "incomplete";
        case Task::Status::Kind::cancelled: return "cancelled";
        case Task::Status::Kind::completed: return "completed";
        }
        return "?";
    }

    void taskDidStart(Task& task) override { add("start " + task.identifier()); }
    void taskDidFinish(Task& task, const Task::Status& status) override {
        add("finish " + task.identifier() + " " + name(status) + " (state " + name(task.state()) +
            (task.isFinished() ? ", finished)" : ", not finished)"));
    }
    void taskQueueWillAdd(TaskQueue&, Task& task) override { add("add " + task.identifier()); }
    void taskQueueDidStart(TaskQueue&, Task& task) override { add("didStart " + task.identifier()); }
    void taskQueueDidFinish(TaskQueue&, Task& task, const Task::Status& status) override {
        add("didFinish " + task.identifier() + " " + name(status));
    }

    std::vector<std::string> events() const {
        const std::lock_guard lock(mutex_);
        return events_;
    }

private:
    void add(std::string event) {
        const std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

}  // namespace plimo::test
