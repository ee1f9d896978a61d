// The download of one object's design data during a pull: asks the local API
// for the asset's file ("/v1/asset/<uuid>?type=SKETCH") and reads the file the
// reply names, when it is a regular file of the user within the size limit.
// Main thread.
#pragma once

#include <functional>
#include <memory>

#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"

namespace skp {

class SKPDataFetchOperation : public std::enable_shared_from_this<SKPDataFetchOperation> {
public:
    // `object` is held weakly (its session keeps it alive).
    explicit SKPDataFetchOperation(const std::shared_ptr<SKPSyncObject>& object) : object_(object) {}

    // Sends the request (the operation must be held by a shared_ptr); `finished` runs once when the operation ends (at
    // once when it was cancelled before). Without data the object keeps none.
    void start(const DataRequestSender& send, std::function<void()> finished);
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    bool isExecuting() const { return executing_; }
    bool isFinished() const { return finished_; }

private:
    void finish();

    std::weak_ptr<SKPSyncObject> object_;
    std::function<void()> onFinish_;
    bool cancelled_ = false;
    bool executing_ = false;
    bool finished_ = false;
};

}  // namespace skp
