// The small asynchronous operation base of the image store's fetches and the SVG
// converter: no identifier, observers or outcome, only the two flags.
//
// A subclass overrides start(), sets executing when its work begins and finished
// (which clears executing) when it ends; setting finished tells the queue. A
// subclass started after being cancelled should end at once. Any thread.
#pragma once

#include <atomic>

#include "Platform/Operations/Operation.hpp"

namespace plimo {

class AsyncOperation : public Operation {
public:
    bool isExecuting() const override { return executing_.load(std::memory_order_acquire); }
    bool isFinished() const override { return finished_.load(std::memory_order_acquire); }

protected:
    void setExecuting(bool executing) { executing_.store(executing, std::memory_order_release); }
    // Finishing is final: later calls change nothing.
    void setFinished() {
        executing_.store(false, std::memory_order_release);
        if (!finished_.exchange(true, std::memory_order_acq_rel)) {
            notifyFinished();
        }
    }

private:
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
};

}  // namespace plimo
