/*
 * Guarantees the dropped-error call when a completion dies untaken.
 */
#include "PlimoCore/Requests/PendingCompletion.hpp"

#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"

namespace plimo {

PendingCompletion::PendingCompletion(Fail fail, SyncError dropped)
    : fail_(std::move(fail)), dropped_(std::move(dropped)) {}

PendingCompletion::~PendingCompletion() {
    if (!taken_.exchange(true) && fail_) {
        // The block owns both values, because this object is gone when the queue runs it.
        DispatchQueue::main().async([fail = std::move(fail_), error = std::move(dropped_)] { fail(error); });
    }
}

}  // namespace plimo
