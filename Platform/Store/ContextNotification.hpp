// What contexts tell their observers: that objects changed, that a save is about to
// run, and what a save wrote.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Store/ObjectID.hpp"
#include "Platform/Store/Value.hpp"

namespace plimo {

class ManagedObject;
class ObjectContext;

// Attribute or to-one name → new value (to-ones as ObjectIDs, null when cleared).
using ChangedValues = std::map<std::string, Value>;

struct SavedChange {
    ObjectID objectID;
    ChangedValues changes;
    std::int64_t rowVersion = 0;  // the row's version after the save
};

// What one save wrote. Only IDs and values, with permanent IDs throughout, so it can
// be handed to another context's queue and merged there. Intentionally copyable.
struct SaveNotification {
    std::uint64_t storeIdentifier = 0;
    std::vector<ObjectID> inserted;
    std::vector<SavedChange> updated;
    std::vector<ObjectID> deleted;
};

// Objects of one context that changed since it last told its observers: made,
// changed, or deleted in this context, or refreshed from another context's save.
// `updated` also holds unsaved objects changed after their insertion was told; an
// object is in one list at most. Only valid on the context's queue, during the call.
struct ObjectsChangedNotification {
    ObjectContext* context = nullptr;
    std::vector<std::shared_ptr<ManagedObject>> inserted;
    std::vector<std::shared_ptr<ManagedObject>> updated;
    std::vector<std::shared_ptr<ManagedObject>> deleted;
    std::vector<std::shared_ptr<ManagedObject>> refreshed;
};

}  // namespace plimo
