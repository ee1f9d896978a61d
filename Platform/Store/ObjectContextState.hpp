// The inside of an ObjectContext, shared by the store's own classes (objects, fetch,
// save). Not part of the store's interface. Lives on the context's queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Store/ContextNotification.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/OpenTable.hpp"
#include "Platform/Store/SqliteConnection.hpp"
#include "Platform/Store/UnsavedIndex.hpp"
#include "Platform/Threading/ObserverList.hpp"

namespace plimo {

class DispatchQueue;
class PersistentStore;

// The identity map of one entity: its registered objects by row key (a temporary
// key until the object's first save).
struct ObjectRowKey {
    std::uint64_t operator()(const std::shared_ptr<ManagedObject>& object) const {
        return static_cast<std::uint64_t>(object->objectID().key());
    }
};
using IdentityTable = OpenTable<std::shared_ptr<ManagedObject>, ObjectRowKey>;

class ObjectContextState {
public:
    // The objects of one entity with unsaved changes. Every one is registered, so
    // plain pointers stay valid while they are listed here.
    struct Pending {
        PointerSet<ManagedObject> inserted;
        PointerSet<ManagedObject> updated;
        PointerSet<ManagedObject> deleted;
        bool empty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
    };

    // Keeps one read transaction (and, for an in-memory store, the store's access
    // lock) open across the statements of one fetch, so they see one state of the
    // store. Nests.
    class ReadScope {
    public:
        explicit ReadScope(ObjectContextState& state);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        ObjectContextState& state_;
        bool began_ = false;  // this scope opened the transaction (a save may hold one already)
    };

    ObjectContextState(ObjectContext& owner, std::shared_ptr<PersistentStore> store,
                       ObjectContext::ConcurrencyType type, std::string label);
    ~ObjectContextState();

    void assertOnQueue() const;

    // Registration.
    std::shared_ptr<ManagedObject> registered(const ObjectID& id) const;
    void registerObject(const std::shared_ptr<ManagedObject>& object);
    // Removes the object from the context: no longer registered or pending, no context.
    void detach(ManagedObject& object);
    // Calls willTurnIntoFault() on every object and detaches them all.
    void detachAll();

    // The ID to look up for `id`: permanent once a temporary ID's object was saved.
    // Throws StoreError(foreignObject) for an ID of another store.
    ObjectID resolve(const ObjectID& id) const;
    // The registered object, or the row read from the store; nullptr when the row is gone.
    std::shared_ptr<ManagedObject> load(const ObjectID& id);
    // The object of the current row of `statement`, whose columns are the entity's
    // selectColumns: the registered instance (left as it is) or a new one.
    std::shared_ptr<ManagedObject> materialize(const EntityDescription& entity, const SqliteConnection::Statement& row);
    // Reads the row of `object` into slot values and its version; false when the row is gone.
    bool readRow(const ManagedObject& object, std::vector<Value>& values, std::int64_t& version);

    // Change tracking, called by the objects.
    void objectBecameDirty(ManagedObject& object);
    // A change to `object` that its observers have yet to hear of, at the next processing.
    void objectChanged(ManagedObject& object);
    // After a saved object stopped being changed here (its values are the store's again).
    void objectBecameClean(ManagedObject& object);
    // Empties `pending` and the unsaved index (after a save).
    void clearPending();
    // Texts and to-one IDs repeat from one object to the next (the items of one kit or
    // section, set or read one after another): a short text or an ID equal to the last
    // one that went into the same slot of the entity takes that one's shared storage.
    void shareRepeated(std::uint32_t entityIndex, std::size_t slot, Value& value);
    void toOneChanged(ManagedObject& object, const RelationshipDescription& relationship, const Value& oldTarget,
                      const Value& newTarget);
    std::size_t pendingCount(std::uint32_t entityIndex) const;
    void scheduleProcessing();
    bool hasChanges() const;

    std::uint64_t generation(std::uint32_t entityIndex) const { return generations[entityIndex]; }
    void bumpGeneration(std::uint32_t entityIndex) { ++generations[entityIndex]; }
    // Whether `object` holds the members of its to-many at `position`, still current.
    bool holdsToMany(const ManagedObject& object, std::size_t position) const;
    // Gives `object` the members `keys` (row keys of the destination) of its to-many
    // at `position`, as its own first load would, current as of now.
    void setToManyMembers(const ManagedObject& object, std::size_t position, std::vector<std::int64_t> keys);

    ObjectContext& owner;
    const std::shared_ptr<PersistentStore> store;
    const Model& model;
    const ObjectContext::ConcurrencyType type;
    std::shared_ptr<DispatchQueue> ownQueue;  // the private queue; none for the main queue
    DispatchQueue* queue = nullptr;
    // The context's connection, opened at its first use: a private-queue context then
    // opens it on its own queue, and one never used opens none.
    SqliteConnection& db();
    std::unique_ptr<SqliteConnection> connection;  // through db()

    std::vector<IdentityTable> registry;  // by entity
    std::vector<Pending> pending;         // by entity
    // By entity: the inserted and changed objects of `pending` by their key values.
    std::vector<UnsavedIndex> unsaved;
    std::vector<std::uint64_t> generations;      // by entity: bumped when cached to-manys onto it may be stale
    std::vector<std::vector<Value>> lastShared;  // by entity and slot: see shareRepeated()

    // Changes not yet told to objects-did-change observers. An object is listed once
    // (ManagedObject::untold_) until they are told: one whose insertion waits there is
    // told as inserted only, with the values it has by then.
    struct Untold {
        std::vector<std::shared_ptr<ManagedObject>> inserted;
        std::vector<std::shared_ptr<ManagedObject>> updated;
        std::vector<std::shared_ptr<ManagedObject>> deleted;
        bool empty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
    };
    Untold untold;
    // Lists `object` under `list` of `untold` and schedules the telling.
    void addUntold(std::vector<std::shared_ptr<ManagedObject>> Untold::*list, ManagedObject& object);
    // Hands over the untold changes and empties their lists.
    Untold takeUntold();
    bool processingScheduled = false;

    ObserverList<const ObjectsChangedNotification&> objectsDidChangeObservers;
    ObserverList<ObjectContext&> willSaveObservers;
    ObserverList<const SaveNotification&> didSaveObservers;

    int readDepth = 0;
    bool saving = false;
    // The store's save count at the last resetIfStale() that reset (none before any):
    // the objects held were read since.
    std::uint64_t savesSeen = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace plimo
