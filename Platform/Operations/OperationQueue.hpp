// Runs operations as their dependencies allow, several at a time.
//
// An added operation starts (its start() runs on a thread of a shared pool) once
// every dependency has finished, or at once when it is cancelled, unless the queue
// is suspended. When more are ready than the bound lets start, those of higher
// queue priority go first, and within one priority the earlier added. The queue holds each operation until it reports
// finished. Destroying the queue drops the operations that have not started; started ones go on. Any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Operations/Operation.hpp"

namespace plimo {

class OperationQueue {
public:
    // `maxConcurrent` bounds how many of its operations run at once (0: no bound).
    explicit OperationQueue(std::string name = "OperationQueue", std::size_t maxConcurrent = 0);
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    const std::string& name() const;

    void addOperation(std::shared_ptr<Operation> operation);

    // The operations not yet finished, in the order they were added.
    std::vector<std::shared_ptr<Operation>> operations() const;
    std::size_t operationCount() const;

    // A suspended queue starts nothing; resuming starts what is ready.
    void setSuspended(bool suspended);
    bool isSuspended() const;

    // Sends cancel() to every operation the queue holds.
    void cancelAllOperations();

    // Waits until the queue holds no operation; false when `timeout` ran out first.
    bool waitUntilAllOperationsAreFinished(std::chrono::steady_clock::duration timeout) const;

private:
    struct State;
    std::shared_ptr<State> state_;  // shared with the listeners, which hold it weakly
};

}  // namespace plimo
