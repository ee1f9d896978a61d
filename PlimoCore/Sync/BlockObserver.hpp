// A task observer made of two optional closures, so a caller can attach a
// completion to a task it did not create (several callers waiting for one kit
// version fetch are all answered this way).
#pragma once

#include <functional>

#include "PlimoCore/Sync/Task.hpp"

namespace plimo {

class BlockObserver : public TaskObserver {
public:
    using ExecutionHandler = std::function<void(Task&)>;
    using FinishHandler = std::function<void(Task&, const Task::Status&)>;

    explicit BlockObserver(ExecutionHandler executionHandler = {}, FinishHandler finishHandler = {})
        : executionHandler_(std::move(executionHandler)), finishHandler_(std::move(finishHandler)) {}

    void taskDidStart(Task& task) override {
        if (executionHandler_) {
            executionHandler_(task);
        }
    }
    void taskDidFinish(Task& task, const Task::Status& status) override {
        if (finishHandler_) {
            finishHandler_(task, status);
        }
    }

private:
    const ExecutionHandler executionHandler_;
    const FinishHandler finishHandler_;
};

}  // namespace plimo
