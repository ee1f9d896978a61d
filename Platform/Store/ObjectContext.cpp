/*
 * Runs the life of a context: it hands blocks to the context's queue, creates, deletes and looks
 * up objects, and carries unsaved changes through save, merge and refresh. The working data sits
 * in an ObjectContextState: the registry of held objects, the pending sets per entity, the unsaved
 * index and the untold changes not yet reported to observers. Changes collect there until
 * processPendingChanges() reports them or save() hands them to a SaveTransaction. The resulting
 * notification is what mergeChanges() applies in another context, while overwriteConflicts()
 * settles a failed save. A process-wide list of live contexts and a thread-local pointer let
 * current() answer from any thread.
 */
#include "Platform/Store/ObjectContext.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/FetchExecutor.hpp"
#include "Platform/Store/ObjectContextState.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/SaveTransaction.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {
namespace {

// The context whose perform block runs on this thread (innermost).
thread_local ObjectContext* performingContext = nullptr;

// Nests like a stack through previous_. If a block of context A calls performAndWait() on context
// B on the same thread, the pointer goes A, B and back to A, also when B's block throws.
class PerformScope {
public:
    explicit PerformScope(ObjectContext* context) : previous_(performingContext) { performingContext = context; }
    ~PerformScope() { performingContext = previous_; }
    PerformScope(const PerformScope&) = delete;
    PerformScope& operator=(const PerformScope&) = delete;

private:
    ObjectContext* previous_;
};

// Set for the length of a save's transaction, however it ends: a fetch or save
// started from inside it (a hook, an observer) is a programming error.
class SavingFlag {
public:
    // Holds a reference, so the flag must outlive this object. The destructor clears the flag and
    // does not restore an earlier value, so two of these must not overlap; save() sees to that by
    // stopping when the flag is already set.
    explicit SavingFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~SavingFlag() { flag_ = false; }
    SavingFlag(const SavingFlag&) = delete;
    SavingFlag& operator=(const SavingFlag&) = delete;

private:
    bool& flag_;
};

// Every live context, newest last, for current().
struct LiveContexts {
    Mutex mutex;
    // Raw pointers, so the list keeps no context alive. Each destructor must take its own entry
    // out.
    std::vector<ObjectContext*> contexts PLIMO_GUARDED_BY(mutex);
};

// Never destroyed: a context held by a static (a session, a queued block) may go
// after the namespace statics have, at exit, and must still find the list.
LiveContexts& live() {
    static auto* const contexts = new LiveContexts();
    return *contexts;
}

}  // namespace

ObjectContext::ObjectContext() = default;

// The context joins the live list last, once state_ is set, because current() reads the state of
// every listed context, possibly from another thread.
std::shared_ptr<ObjectContext> ObjectContext::make(std::shared_ptr<PersistentStore> store, ConcurrencyType type,
                                                   std::string label) {
    std::shared_ptr<ObjectContext> context(new ObjectContext());
    context->state_ = std::make_unique<ObjectContextState>(*context, std::move(store), type, std::move(label));
    LiveContexts& all = live();
    MutexLock lock(all.mutex);
    all.contexts.push_back(context.get());
    return context;
}

ObjectContext::~ObjectContext() {
    {
        // Leaving the list comes before anything else is torn down. current() walks the list under
        // the same mutex, so it cannot reach a context whose state is already going away.
        LiveContexts& all = live();
        MutexLock lock(all.mutex);
        std::erase(all.contexts, this);
    }
    // Possibly off the queue: the objects only lose their context, no hooks run.
    for (const IdentityTable& objects : state_->registry) {
        for (const auto& object : objects) {
            object->context_ = nullptr;
        }
    }
}

// The perform pointer wins over the queue test: inside a block of one main-queue context, a newer
// main-queue context is not returned. The list is searched only for code that runs on a queue
// outside any perform block.
ObjectContext* ObjectContext::current() {
    if (performingContext != nullptr) {
        return performingContext;
    }
    const bool onMain = isMainThread();
    DispatchQueue* running = DispatchQueue::current();
    LiveContexts& all = live();
    MutexLock lock(all.mutex);
    for (auto it = all.contexts.rbegin(); it != all.contexts.rend(); ++it) {
        const ObjectContextState& state = (*it)->state();
        // A main-queue context matches by thread, a private one by the identity of the running
        // queue. With no running queue a private context cannot match.
        if (state.type == ConcurrencyType::mainQueue ? onMain : (running != nullptr && running == state.queue)) {
            return *it;
        }
    }
    return nullptr;
}

PersistentStore& ObjectContext::store() const { return *state_->store; }
const std::shared_ptr<PersistentStore>& ObjectContext::sharedStore() const { return state_->store; }
DispatchQueue& ObjectContext::queue() const { return *state_->queue; }
ObjectContext::ConcurrencyType ObjectContext::concurrencyType() const { return state_->type; }

// Both tests are needed. When a block of this context calls into another context on the same
// thread, performingContext names the other one, and the queue test still answers for this one.
// Code on the main thread outside any block also relies on the queue test.
bool ObjectContext::isOnQueue() const { return performingContext == this || state_->queue->isCurrent(); }

void ObjectContext::perform(std::function<void()> block) {
    // Set before the block is queued, so hasRunBlocks() cannot miss a block that is already under
    // way. The release store pairs with the acquire load there.
    blocksHanded_.store(true, std::memory_order_release);
    state_->queue->async([weak = weak_from_this(), block = std::move(block)] {
        // The strong reference lasts until the block returns, so the context cannot vanish halfway
        // through. It may be the last one, in which case the context is destroyed right here,
        // after the scope has restored the thread's pointer.
        if (const auto context = weak.lock()) {
            PerformScope scope(context.get());
            block();
        }
    });
}

void ObjectContext::performAndWait(const std::function<void()>& block) {
    blocksHanded_.store(true, std::memory_order_release);
    // A caller already on the queue must not wait for the queue it occupies, so the block runs in
    // place. The scope is still opened, since the caller may be inside another context's block and
    // current() has to name this one.
    if (isOnQueue()) {
        PerformScope scope(this);
        block();
        return;
    }
    state_->queue->sync([&] {
        PerformScope scope(this);
        block();
    });
}

bool ObjectContext::performAndWaitIfIdle(const std::function<void()>& block) {
    if (isOnQueue()) {
        performAndWait(block);
        return true;
    }
    return state_->queue->syncIfIdle([&] {
        // Set inside the block, unlike in performAndWait(): when the queue refuses the block, the
        // context has still run nothing and hasRunBlocks() must not claim otherwise.
        blocksHanded_.store(true, std::memory_order_release);
        PerformScope scope(this);
        block();
    });
}

std::shared_ptr<ManagedObject> ObjectContext::insertNewObject(std::string_view entityName) {
    state_->assertOnQueue();
    const EntityDescription& entity = state_->model.entityNamed(entityName);
    std::shared_ptr<ManagedObject> object = entity.makeObject();
    object->entity_ = &entity;
    object->context_ = this;
    object->id_ = ObjectID(state_->store->identifier(), entity.index(), state_->store->nextTemporaryKey());
    // Slots hold the attributes first and the to-one relationships after them. With 3 attributes
    // and 2 to-ones, slots 0 to 2 get defaults here, and slots 3 and 4 are left out.
    object->values_.assignFrom(entity.attributes().size(), [&](std::size_t slot) -> const Value& {
        return entity.attributes()[slot].defaultValue;
    });
    // A new object has no members yet, and every later change of membership in this
    // context keeps a loaded cache in step; a save or merge (new generation) reloads
    // it. So its to-manys need no fetch to start with.
    for (std::size_t i = 0; i < entity.toManys().size(); ++i) {
        ManagedObject::ToManyCache& cache = object->toManyCache(i);
        cache.loaded = true;
        cache.generation = state_->generation(entity.toManys()[i].destinationIndex);
    }
    object->inserted_ = true;
    state_->registerObject(object);
    state_->pending[entity.index()].inserted.insert(object.get());
    state_->unsaved[entity.index()].add(*object);
    state_->addUntold(&ObjectContextState::Untold::inserted, *object);
    // The hook comes last, when the object has its ID, is registered and stands in the pending
    // set, so values it sets land on a complete object.
    object->awakeFromInsert();
    return object;
}

void ObjectContext::deleteObject(ManagedObject& object) {
    state_->assertOnQueue();
    if (object.context_ != this) {
        fatal("An object was deleted from a context that does not hold it");
    }
    if (object.deleted_) {
        return;
    }
    // Runs before any relationship is touched, so the hook still sees the object's members and
    // to-one targets.
    object.prepareForDeletion();
    const EntityDescription& entity = object.entity();
    for (const RelationshipDescription& relationship : entity.toManys()) {
        for (const auto& member : object.objects(relationship.name)) {
            if (relationship.deleteRule == DeleteRule::cascade) {
                deleteObject(*member);
            } else {
                // Cleared only while it still points at this object. A member that was given
                // another target in the meantime keeps it.
                const Value& back = member->valueAt(relationship.inverseSlot);
                if (back.objectID() && *back.objectID() == object.id_) {
                    member->setValueAt(relationship.inverseSlot, Value());
                }
            }
        }
    }
    // Reports each set to-one as going from its target to null, so the other side loses this
    // object as a member. The object's own slots keep their values, and the snapshot taken below
    // therefore still contains the targets.
    for (std::size_t slot = entity.attributes().size(); slot < entity.slotCount(); ++slot) {
        if (!object.values_[slot].isNull()) {
            state_->toOneChanged(object, entity.toOneAt(slot), object.values_[slot], Value());
        }
    }
    auto& pending = state_->pending[entity.index()];
    object.deleted_ = true;
    if (object.inserted_) {
        // Never saved: nothing to delete in the store, the object simply goes.
        object.willTurnIntoFault();
        state_->detach(object);
        return;
    }
    // An object that was changed before its deletion already has a snapshot, and that one is kept
    // because it holds the earlier values. refresh() can fall back on it when the row can no
    // longer be read.
    if (!object.snapshot_) {
        object.snapshot_ = std::make_unique<std::vector<Value>>(object.values_.dense(entity.slotCount()));
    }
    state_->objectBecameClean(object);
    pending.deleted.insert(&object);
    state_->addUntold(&ObjectContextState::Untold::deleted, object);
}

std::shared_ptr<ManagedObject> ObjectContext::existingObject(const ObjectID& id) {
    state_->assertOnQueue();
    if (auto object = state_->registered(id)) {
        return object;
    }
    // An ID that is still temporary after resolving has no row to look for, so the store is not
    // asked and the call ends in objectNotFound.
    const ObjectID resolved = state_->resolve(id);
    auto object = resolved.isTemporaryID() ? nullptr : state_->load(resolved);
    if (!object) {
        throw StoreError(StoreError::Code::objectNotFound, "No object for the ID");
    }
    return object;
}

std::shared_ptr<ManagedObject> ObjectContext::registeredObject(const ObjectID& id) const {
    state_->assertOnQueue();
    return state_->registered(id);
}

std::vector<std::shared_ptr<ManagedObject>> ObjectContext::registeredObjects() const {
    state_->assertOnQueue();
    std::vector<std::shared_ptr<ManagedObject>> all;
    for (const IdentityTable& objects : state_->registry) {
        all.insert(all.end(), objects.begin(), objects.end());
    }
    return all;
}

bool ObjectContext::hasChanges() const {
    state_->assertOnQueue();
    return state_->hasChanges();
}

namespace {

// Copies one pending set, chosen by the member pointer, into strong references. Callers can then
// run hooks that add to or remove from the set without upsetting the loop or losing an object
// halfway.
std::vector<std::shared_ptr<ManagedObject>> collect(const ObjectContextState& state,
                                                    PointerSet<ManagedObject> ObjectContextState::Pending::*set) {
    std::vector<std::shared_ptr<ManagedObject>> objects;
    for (const auto& pending : state.pending) {
        for (ManagedObject* object : pending.*set) {
            objects.push_back(object->shared_from_this());
        }
    }
    return objects;
}

}  // namespace

std::vector<std::shared_ptr<ManagedObject>> ObjectContext::insertedObjects() const {
    state_->assertOnQueue();
    return collect(*state_, &ObjectContextState::Pending::inserted);
}

std::vector<std::shared_ptr<ManagedObject>> ObjectContext::updatedObjects() const {
    state_->assertOnQueue();
    return collect(*state_, &ObjectContextState::Pending::updated);
}

std::vector<std::shared_ptr<ManagedObject>> ObjectContext::deletedObjects() const {
    state_->assertOnQueue();
    return collect(*state_, &ObjectContextState::Pending::deleted);
}

std::vector<std::shared_ptr<ManagedObject>> ObjectContext::fetch(const FetchRequest& request) {
    return FetchExecutor(*state_).fetch(request);
}

std::size_t ObjectContext::count(const FetchRequest& request) { return FetchExecutor(*state_).count(request); }

std::vector<Dictionary> ObjectContext::fetchDictionaries(const FetchRequest& request) {
    return FetchExecutor(*state_).dictionaries(request);
}

// Observers hear of earlier changes first, then will-save observers and the objects' hooks may
// make further ones, and only then does the transaction run. If it throws, the saving flag is
// cleared, but the untold changes stay and no did-save observer is called.
void ObjectContext::save() {
    state_->assertOnQueue();
    if (state_->readDepth > 0 || state_->saving) {
        fatal("A context was saved from inside one of its own fetches or saves");
    }
    if (!state_->hasChanges()) {
        return;
    }
    processPendingChanges();
    state_->willSaveObservers.notify(*this);
    using PendingSet = PointerSet<ManagedObject> ObjectContextState::Pending::*;
    for (const PendingSet set : {&ObjectContextState::Pending::inserted, &ObjectContextState::Pending::updated,
                                 &ObjectContextState::Pending::deleted}) {
        // Each set is collected when its turn comes. If the hook of an inserted object changes a
        // saved one, that object is in the updated set by the time it is copied and gets its own
        // willSave(). An object added to a set already copied gets no call in this save.
        for (const auto& object : collect(*state_, set)) {
            object->willSave();
        }
    }
    // The observers and hooks may have undone the last change, so the question is asked again
    // before a transaction is opened.
    if (!state_->hasChanges()) {
        return;
    }
    SaveNotification notification;
    {
        // The inner block ends the flag before did-save observers run, so the flag does not stop
        // them from fetching or saving again.
        SavingFlag saving(state_->saving);
        notification = SaveTransaction(*state_).run();
    }
    // Whatever the will-save observers and hooks changed went into this save.
    state_->takeUntold();
    state_->didSaveObservers.notify(notification);
}

// Suppose this context read title "a" and count 1, then changed the title to "b", while another
// saved "c" and 2. The dirty title is skipped and stays "b", count becomes 2, and the snapshot
// becomes "c" and 2. With the row's current version taken over, the next save's version check
// passes unless the row changes again.
void ObjectContext::overwriteConflicts(const std::vector<SaveConflict>& conflicts) {
    state_->assertOnQueue();
    for (const SaveConflict& conflict : conflicts) {
        ManagedObject* object = conflict.object.get();
        // The list may be older than the context's present state: objects that have left since the
        // failed save are passed over.
        if (object == nullptr || object->context_ != this) {
            continue;
        }
        if (!conflict.storeValues) {
            // Another context deleted the row: the deletion stands.
            object->willTurnIntoFault();
            object->deleted_ = true;
            state_->detach(*object);
            continue;
        }
        const EntityDescription& entity = object->entity();
        object->rowVersion_ = conflict.storeVersion;
        for (std::size_t slot = 0; slot < entity.slotCount(); ++slot) {
            if (object->dirty_[slot]) {
                continue;
            }
            const Value& stored = (*conflict.storeValues)[slot];
            if (entity.isToOneSlot(slot) && !(object->values_[slot] == stored)) {
                // A copy, because set() overwrites the slot and toOneChanged() needs both the old
                // target and the new one.
                const Value old = object->values_[slot];
                object->values_.set(slot, stored);
                state_->toOneChanged(*object, entity.toOneAt(slot), old, stored);
            } else {
                object->values_.set(slot, stored);
            }
        }
        object->snapshot_ = std::make_unique<std::vector<Value>>(*conflict.storeValues);
        state_->unsaved[entity.index()].refile(*object);
    }
}

void ObjectContext::mergeChanges(const SaveNotification& notification) {
    state_->assertOnQueue();
    if (notification.storeIdentifier != state_->store->identifier()) {
        return;  // a save of another store has nothing to do with this context
    }
    ObjectsChangedNotification changed;
    changed.context = this;
    for (const SavedChange& change : notification.updated) {
        const auto object = state_->registered(change.objectID);
        if (!object) {
            continue;
        }
        const EntityDescription& entity = object->entity();
        // Asked before any value is touched, since it decides below whether awakeFromFetch() runs.
        // An object with unsaved changes of its own does not get that call.
        const bool ownChanges = object->hasChanges();
        object->willTurnIntoFault();
        for (const auto& [key, value] : change.changes) {
            const auto property = entity.property(key);
            // Keys this entity does not know are ignored, and so are to-manys, whose index is not
            // a value slot.
            if (!property || property->kind == EntityDescription::PropertyKind::toMany) {
                continue;
            }
            const std::size_t slot = property->index;
            // The snapshot takes the saved value even when the slot is dirty. With 1 read, 5 set
            // here and 3 saved elsewhere, the snapshot becomes 3 and the object keeps 5, so the
            // difference left is this context's own change.
            if (object->snapshot_) {
                (*object->snapshot_)[slot] = value;
            }
            if (object->dirty_[slot] || object->values_[slot] == value) {
                continue;
            }
            const Value old = object->values_[slot];
            object->values_.set(slot, value);
            if (entity.isToOneSlot(slot)) {
                state_->toOneChanged(*object, entity.toOneAt(slot), old, value);
            }
        }
        // The version held does not go down: with 7 held, a notification carrying 6 leaves 7.
        object->rowVersion_ = std::max(object->rowVersion_, change.rowVersion);
        state_->unsaved[entity.index()].refile(*object);
        if (!ownChanges) {
            object->awakeFromFetch();
        }
        changed.refreshed.push_back(object);
    }
    for (const ObjectID& id : notification.deleted) {
        const auto object = state_->registered(id);
        if (!object) {
            continue;
        }
        const EntityDescription& entity = object->entity();
        // The to-ones are reported as cleared while the object is still registered; detaching
        // comes after. The shared pointer from the lookup, and then the notification, keep the
        // object alive for observers.
        for (std::size_t slot = entity.attributes().size(); slot < entity.slotCount(); ++slot) {
            if (!object->values_[slot].isNull()) {
                state_->toOneChanged(*object, entity.toOneAt(slot), object->values_[slot], Value());
            }
        }
        object->willTurnIntoFault();
        object->deleted_ = true;
        state_->detach(*object);
        changed.deleted.push_back(object);
    }
    // A new generation makes to-many caches loaded under the old one read again. This happens
    // before observers are told, so one that walks a to-many sees the merged rows.
    for (const ObjectID& id : notification.inserted) {
        state_->bumpGeneration(id.entityIndex());
    }
    for (const ObjectID& id : notification.deleted) {
        state_->bumpGeneration(id.entityIndex());
    }
    // A save that only inserted rows, or touched none of the objects held here, passes without a
    // notification; its generations have moved on all the same.
    if (!changed.refreshed.empty() || !changed.deleted.empty()) {
        state_->objectsDidChangeObservers.notify(changed);
    }
}

void ObjectContext::refresh(ManagedObject& object, bool mergeChanges) {
    state_->assertOnQueue();
    if (object.context_ != this) {
        fatal("An object was refreshed in a context that does not hold it");
    }
    if (object.inserted_) {
        return;  // nothing stored to refresh from
    }
    std::vector<Value> values;
    std::int64_t version = 0;
    const bool found = state_->readRow(object, values, version);
    if (!found) {
        // The row is gone. Without merging, the snapshot stands in for it, so unsaved changes or a
        // deletion can still be undone. When changes are to be kept, or there is no snapshot, the
        // object is left exactly as it was.
        if (!mergeChanges && object.snapshot_) {
            values = *object.snapshot_;
            version = object.rowVersion_;
        } else {
            return;
        }
    }
    const EntityDescription& entity = object.entity();
    object.willTurnIntoFault();
    auto& pending = state_->pending[entity.index()];
    for (std::size_t slot = 0; slot < entity.slotCount(); ++slot) {
        // With merging, a dirty slot keeps its value and only the snapshot moves. Without it every
        // slot takes the stored value, so the dirty marks cleared further down no longer stand for
        // anything.
        if (mergeChanges && object.dirty_[slot]) {
            continue;
        }
        if (entity.isToOneSlot(slot) && !(object.values_[slot] == values[slot])) {
            const Value old = object.values_[slot];
            object.values_.set(slot, values[slot]);
            state_->toOneChanged(object, entity.toOneAt(slot), old, values[slot]);
        } else {
            object.values_.set(slot, values[slot]);
        }
    }
    object.rowVersion_ = version;
    if (mergeChanges) {
        if (object.snapshot_) {
            *object.snapshot_ = values;
        }
        state_->unsaved[entity.index()].refile(object);
    } else {
        object.dirty_.clear();
        object.dirtyCount_ = 0;
        object.snapshot_.reset();
        state_->objectBecameClean(object);
        // Dropping the unsaved changes includes a pending deletion: the object counts as live
        // again and the next save will not delete its row.
        if (object.deleted_) {
            object.deleted_ = false;
            pending.deleted.erase(&object);
        }
    }
    // Runs in both modes, even when unsaved changes were kept, unlike in mergeChanges().
    object.awakeFromFetch();
}

void ObjectContext::reset() {
    state_->assertOnQueue();
    state_->detachAll();
}

void ObjectContext::resetIfStale(std::size_t maxKept) {
    state_->assertOnQueue();
    // Read before the objects are dropped. A save that is counted during the reset then differs
    // from savesSeen at the next call and causes another reset, instead of being missed.
    const std::uint64_t saves = state_->store->saveCount();
    std::size_t held = 0;
    for (const IdentityTable& objects : state_->registry) {
        held += objects.size();
    }
    // The limit is inclusive: with maxKept 500, holding 500 objects keeps them and 501 drops them
    // all. Unsaved changes are themselves a reason to reset and are lost, so a context that means
    // to save must not call this.
    if (saves != state_->savesSeen || held > maxKept || state_->hasChanges()) {
        state_->detachAll();
        state_->savesSeen = saves;
    }
}

void ObjectContext::processPendingChanges() {
    state_->assertOnQueue();
    // Cleared ahead of the early return and of the observers, so a change made by an observer can
    // schedule a run of its own.
    state_->processingScheduled = false;
    if (state_->untold.empty()) {
        return;
    }
    // Taken out as a whole before anyone is told. What observers change during the call collects
    // in a fresh set for the next round, and the strong references keep objects that have left the
    // context alive for the checks below.
    ObjectContextState::Untold untold = state_->takeUntold();
    ObjectsChangedNotification changed;
    changed.context = this;
    for (auto& object : untold.inserted) {
        // Judged by the state now, not when the change was noted. An object inserted and dropped
        // again before this run is reported nowhere.
        if (object->context_ == this && object->isInserted()) {
            changed.inserted.push_back(std::move(object));
        }
    }
    // Also inserted objects changed after their insertion was told.
    for (auto& object : untold.updated) {
        if (object->context_ == this && (object->isUpdated() || object->isInserted())) {
            changed.updated.push_back(std::move(object));
        }
    }
    for (auto& object : untold.deleted) {
        if (object->context_ == this && object->isDeleted()) {
            changed.deleted.push_back(std::move(object));
        }
    }
    if (!changed.inserted.empty() || !changed.updated.empty() || !changed.deleted.empty()) {
        state_->objectsDidChangeObservers.notify(changed);
    }
}

ObservationToken ObjectContext::onObjectsDidChange(std::function<void(const ObjectsChangedNotification&)> callback) {
    return state_->objectsDidChangeObservers.add(std::move(callback));
}

ObservationToken ObjectContext::onWillSave(std::function<void(ObjectContext&)> callback) {
    return state_->willSaveObservers.add(std::move(callback));
}

ObservationToken ObjectContext::onDidSave(std::function<void(const SaveNotification&)> callback) {
    return state_->didSaveObservers.add(std::move(callback));
}

}  // namespace plimo
