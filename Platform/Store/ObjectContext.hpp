// A context: a scratch pad of objects over one store, with its own SQLite
// connection and its own queue.
//
// Objects are fetched into the context, changed there and written back by save().
// Fetches and counts see the context's unsaved changes: the store's rows, then this
// context's inserted, changed and deleted objects applied with the same predicate,
// then sort, offset and limit. A save writes in one transaction, checks every row it
// changes against the version it read (optimistic locking) and tells observers what
// it wrote, so another context of the store can merge it.
//
// Lives on its queue: the main queue for a main-queue context, a serial queue of
// its own otherwise. Everything but perform()/performAndWait() must run there
// (debug builds stop the program otherwise).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Store/ContextNotification.hpp"
#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/StoreError.hpp"
#include "Platform/Threading/ObserverList.hpp"

namespace plimo {

class DispatchQueue;
class ObjectContextState;
class PersistentStore;

class ObjectContext : public std::enable_shared_from_this<ObjectContext> {
public:
    enum class ConcurrencyType { mainQueue, privateQueue };

    // A context on `store`. A private-queue context gets a serial queue named `label`.
    // Throws StoreError when its connection cannot be opened.
    static std::shared_ptr<ObjectContext> make(std::shared_ptr<PersistentStore> store, ConcurrencyType type,
                                               std::string label = "ObjectContext");
    // Destroying a context leaves its objects without a context, as reset() does.
    ~ObjectContext();
    ObjectContext(const ObjectContext&) = delete;
    ObjectContext& operator=(const ObjectContext&) = delete;

    // The context whose queue the calling thread is running on: the innermost one in
    // perform()/performAndWait(), else the context bound to the running queue (on the
    // main thread: the newest main-queue context); nullptr when there is none.
    static ObjectContext* current();

    PersistentStore& store() const;
    const std::shared_ptr<PersistentStore>& sharedStore() const;
    DispatchQueue& queue() const;
    ConcurrencyType concurrencyType() const;
    // True when the calling thread may use this context now.
    bool isOnQueue() const;

    // Runs `block` on the context's queue later. The block does not keep the context
    // alive; it is dropped when the context is gone by then.
    void perform(std::function<void()> block);
    // Runs `block` on the context's queue and waits for it; at once when the caller
    // already runs there. An exception from the block reaches the caller.
    void performAndWait(const std::function<void()>& block);
    // performAndWait() when the context's queue could start `block` at once, run on
    // the calling thread as the queue's own block (DispatchQueue::syncIfIdle()): no
    // thread hands it over and back. False, with `block` not run, while the queue
    // has other work first.
    bool performAndWaitIfIdle(const std::function<void()>& block);
    // Whether a block was ever handed to perform()/performAndWait(). A private-queue
    // context that never ran one holds no objects, so a merge or a reset has nothing
    // to do there, and skipping them spares its queue a thread.
    bool hasRunBlocks() const { return blocksHanded_.load(std::memory_order_acquire); }

    // --- Objects

    // A new object of `entityName`, with a temporary ID and its attributes' defaults.
    std::shared_ptr<ManagedObject> insertNewObject(std::string_view entityName);
    template <typename T>
    std::shared_ptr<T> insertNewObject(std::string_view entityName) {
        return std::dynamic_pointer_cast<T>(insertNewObject(entityName));
    }
    // Marks `object` deleted (an unsaved object is simply dropped) and applies the
    // delete rules: cascading to-manys delete their members, the others clear the
    // members' to-one. Requires: `object` belongs to this context.
    void deleteObject(ManagedObject& object);

    // The object with `id`: the registered one, or read from the store. A temporary ID
    // whose object was saved meanwhile finds the saved object. Throws StoreError:
    // foreignObject for an ID of another store, objectNotFound when there is no row.
    std::shared_ptr<ManagedObject> existingObject(const ObjectID& id);
    // The object with `id` when this context holds it, else nullptr; never reads.
    std::shared_ptr<ManagedObject> registeredObject(const ObjectID& id) const;
    std::vector<std::shared_ptr<ManagedObject>> registeredObjects() const;

    bool hasChanges() const;
    std::vector<std::shared_ptr<ManagedObject>> insertedObjects() const;
    std::vector<std::shared_ptr<ManagedObject>> updatedObjects() const;
    std::vector<std::shared_ptr<ManagedObject>> deletedObjects() const;

    // --- Fetching (all see this context's unsaved changes)

    // Throws StoreError when SQLite fails, or foreignObject when the predicate names
    // an object of another store. A key path the entity does not have, or a value of
    // the wrong type for its attribute, is a programming error that stops the program.
    std::vector<std::shared_ptr<ManagedObject>> fetch(const FetchRequest& request);
    std::size_t count(const FetchRequest& request);
    // One dictionary per match with the request's propertiesToFetch as keys.
    std::vector<Dictionary> fetchDictionaries(const FetchRequest& request);

    // --- Saving and merging

    // Writes every change in one transaction, then gives inserted objects their
    // permanent IDs and tells did-save observers. Does nothing without changes.
    // Throws StoreError: conflict (with the conflict list) when a row changed or
    // vanished since this context read it, constraint, busy or sqlite. On failure
    // nothing is written and every change stays pending, ready for another save.
    void save();
    // Settles a conflict list of a failed save so the next save wins: each object
    // takes the row's current version, keeps the values this context changed and
    // takes the store's values for the others. An update whose row another context
    // deleted is dropped: the deletion stands and the object leaves this context.
    void overwriteConflicts(const std::vector<SaveConflict>& conflicts);

    // Applies another context's save: changed registered objects take the saved
    // values (their own unsaved changes stay on top, and the merged values are not
    // changes of this context), deleted ones leave the context, inserted rows become
    // fetchable. Tells objects-did-change observers about the refreshed objects.
    void mergeChanges(const SaveNotification& notification);

    // Reloads `object` from the store. Without `mergeChanges` its unsaved changes are
    // dropped; with it they are kept on top of the store's values.
    void refresh(ManagedObject& object, bool mergeChanges);
    // Forgets every object and every unsaved change; objects held elsewhere lose
    // their context.
    void reset();
    // For a context that only reads, before each piece of its work: resets it when a
    // context of the store has saved since the last call here (or was saving then),
    // when it holds changes, or when it holds more than `maxKept` objects. Otherwise
    // the objects read before stay, and the work finds them in memory.
    void resetIfStale(std::size_t maxKept);

    // Tells objects-did-change observers about the changes made since the last time.
    // Runs by itself on the context's queue after changes, and before every save.
    void processPendingChanges();

    // --- Observation: callbacks run on the context's queue, while the token lives.

    ObservationToken onObjectsDidChange(std::function<void(const ObjectsChangedNotification&)> callback);
    ObservationToken onWillSave(std::function<void(ObjectContext&)> callback);
    ObservationToken onDidSave(std::function<void(const SaveNotification&)> callback);

    // For the store's own classes.
    ObjectContextState& state() const { return *state_; }

private:
    ObjectContext();
    std::unique_ptr<ObjectContextState> state_;
    std::atomic<bool> blocksHanded_{false};
};

}  // namespace plimo
