// One save of a context: writes its inserted, changed and deleted objects in one
// BEGIN IMMEDIATE transaction, checking each changed or deleted row against the
// version the context read, and only after the commit updates the objects (permanent
// IDs, versions, no pending changes) and calls their didSave() hooks. Not part of the
// store's interface. Lives on the context's queue.
#pragma once

#include "Platform/Store/ContextNotification.hpp"

namespace plimo {

class ObjectContextState;

class SaveTransaction {
public:
    explicit SaveTransaction(ObjectContextState& state) : state_(state) {}

    // Returns what was written. Throws StoreError with nothing written and every
    // object as it was.
    SaveNotification run();

private:
    ObjectContextState& state_;
};

}  // namespace plimo
