// The managed-object base that lets a view or controller watch chosen attributes of
// one catalog object and be told when they change.
//
// The registry holds each observer weakly and under its identity: an observer that
// goes away is simply no longer told, and the registry never keeps one alive.
// Lives on the main queue: observers register there, and the session's context
// stack tells them there (the background copy of an object has its own registry,
// normally empty).
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Store/ManagedObject.hpp"

namespace plimo {

class ObservableManagedObject;

class ManagedObjectObserver {
public:
    virtual ~ManagedObjectObserver() = default;
    // `changes` holds every changed attribute of the event, also those this observer
    // does not watch.
    virtual void observedObject(ObservableManagedObject& object, const ChangedValues& changes) = 0;
};

class ObservableManagedObject : public ManagedObject {
public:
    // Registers `observer` for `keys`, replacing the keys it registered before.
    void addObserver(const std::shared_ptr<ManagedObjectObserver>& observer, const std::vector<std::string>& keys);
    // Removes `observer`'s entry; nothing when it has none.
    void removeObserver(const ManagedObjectObserver& observer);
    void removeObservers();
    // Tells each live observer at most once, and only when `changes` holds one of
    // its keys.
    void notifyObservers(const ChangedValues& changes);

    // Observers still alive.
    std::size_t observerCount() const;

private:
    struct Entry {
        const ManagedObjectObserver* identity;
        std::weak_ptr<ManagedObjectObserver> observer;
        std::set<std::string> keys;
    };
    // Made at the first registration: most objects are never watched.
    std::unique_ptr<std::vector<Entry>> observers_;
};

}  // namespace plimo
