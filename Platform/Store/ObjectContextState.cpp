/*
 * Holds the inner state of one store context: which objects it knows, which of them have unsaved
 * changes, and which changes observers have yet to hear of. A lookup goes from registered() to
 * resolve() and then to a row read inside a ReadScope, which materialize() turns into the one
 * registered instance of that row. A change goes from objectBecameDirty() into pending, unsaved
 * and untold, and one queued block then processes what has gathered. The per-entity vectors run in
 * parallel, all subscripted by the entity's index. No lock guards them, so the calls have to come
 * on the context's queue.
 */
#include "Platform/Store/ObjectContextState.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/PersistentStore.hpp"

namespace plimo {

ObjectContextState::ReadScope::ReadScope(ObjectContextState& state) : state_(state) {
    // The connection first: opening it may fail (its folder gone), and a read that
    // never began must leave no depth behind, or every later save would be refused
    // as one made from inside a fetch.
    SqliteConnection& db = state_.db();
    // The depth rises inside the test, so it is counted on the early return too and the destructor
    // can lower it in every case. With one scope open the depth is 1, and a nested scope finds 1 >
    // 0 and begins nothing.
    if (state_.readDepth++ > 0 || db.inTransaction()) {
        return;  // inside an outer read, or inside the save's own transaction and locks
    }
    began_ = true;
    // Taken before BEGIN and given up after COMMIT, so the lock spans the whole transaction.
    // Nested scopes have returned by now and do not lock it again.
    if (state_.store->isInMemory()) {
        state_.store->memoryAccessMutex().lock();
    }
    try {
        db.executeCached("BEGIN");
    } catch (...) {
        // A constructor that throws gets no destructor call, so the lock and the depth are undone
        // by hand.
        if (state_.store->isInMemory()) {
            state_.store->memoryAccessMutex().unlock();
        }
        --state_.readDepth;
        throw;
    }
}

ObjectContextState::ReadScope::~ReadScope() {
    // Lowered for nested scopes as well; only the scope that began the transaction goes on to end
    // it.
    --state_.readDepth;
    if (!began_) {
        return;
    }
    try {
        state_.db().executeCached("COMMIT");
    } catch (const StoreError&) {
        // A read transaction has nothing to lose: end it however SQLite lets us.
        if (state_.db().inTransaction()) {
            // An exception leaving a destructor would end the process, so a failed rollback is
            // dropped.
            try {
                state_.db().execute("ROLLBACK");
            } catch (const StoreError&) {
            }
        }
    }
    if (state_.store->isInMemory()) {
        state_.store->memoryAccessMutex().unlock();
    }
}

// The parameter `store` has been moved from by the time `model` is set, which is why the member is
// read through this->store. `store` must stay declared before `model` in the class for that.
ObjectContextState::ObjectContextState(ObjectContext& owner, std::shared_ptr<PersistentStore> store,
                                       ObjectContext::ConcurrencyType type, std::string label)
    : owner(owner), store(std::move(store)), model(this->store->model()), type(type) {
    if (type == ObjectContext::ConcurrencyType::mainQueue) {
        queue = &DispatchQueue::main();
    } else {
        ownQueue = DispatchQueue::make(std::move(label));
        queue = ownQueue.get();
    }
    // The main context reads at once, and takes over the connection that opened the
    // store; a private one waits for its first block.
    if (type == ObjectContext::ConcurrencyType::mainQueue) {
        connection = this->store->connectionForContext();
    }
    // Each per-entity vector gets its full length here, because later code subscripts most of them
    // by entity index without a check.
    const std::size_t entities = model.entities().size();
    registry.resize(entities);
    pending.resize(entities);
    unsaved.reserve(entities);
    for (const auto& entity : model.entities()) {
        unsaved.emplace_back(*entity);
    }
    generations.assign(entities, 1);
    lastShared.reserve(entities);
    for (const auto& entity : model.entities()) {
        lastShared.emplace_back(entity->slotCount());
    }
}

ObjectContextState::~ObjectContextState() = default;

// When opening throws, `connection` stays empty and the next call tries again.
SqliteConnection& ObjectContextState::db() {
    if (!connection) {
        connection = store->connectionForContext();
    }
    return *connection;
}

// Checked in debug builds only: with NDEBUG defined the body is empty.
void ObjectContextState::assertOnQueue() const {
#ifndef NDEBUG
    if (!owner.isOnQueue()) {
        fatal("A context was used off its queue");
    }
#endif
}

std::shared_ptr<ManagedObject> ObjectContextState::registered(const ObjectID& id) const {
    // The same three cases make resolve() throw; here they only mean that the object is not
    // registered. The range test also keeps the subscript below within the registry.
    if (id.isNull() || id.storeIdentifier() != store->identifier() || id.entityIndex() >= registry.size()) {
        return nullptr;
    }
    const IdentityTable& objects = registry[id.entityIndex()];
    const auto* found = objects.find(static_cast<std::uint64_t>(id.key()));
    // A caller may still hold the temporary ID of an object that has since been registered under
    // its permanent key, so a miss is tried again with the key the store has for it.
    if (found == nullptr && id.isTemporaryID()) {
        if (const auto permanent = store->permanentKey(id.key())) {
            found = objects.find(static_cast<std::uint64_t>(*permanent));
        }
    }
    return found == nullptr ? nullptr : *found;
}

// The table takes its key from the object's own ID, so id_ has to be set before this call.
void ObjectContextState::registerObject(const std::shared_ptr<ManagedObject>& object) {
    registry[object->id_.entityIndex()].insert(object);
}

// An entry in `untold` is left alone and keeps the object alive at least until the next
// takeUntold().
void ObjectContextState::detach(ManagedObject& object) {
    const std::uint32_t entity = object.id_.entityIndex();
    Pending& entityPending = pending[entity];
    unsaved[entity].remove(object);
    entityPending.inserted.erase(&object);
    entityPending.updated.erase(&object);
    entityPending.deleted.erase(&object);
    object.context_ = nullptr;
    // Last: the registry may hold the last reference to the object.
    registry[entity].erase(static_cast<std::uint64_t>(object.id_.key()));
}

void ObjectContextState::detachAll() {
    // These copies keep every object alive to the end of the function and let the loops run
    // undisturbed if a willTurnIntoFault() changes the registry. The context pointers go in a
    // second loop, so that each object still has its context while any of those calls runs.
    std::vector<std::shared_ptr<ManagedObject>> all;
    for (const IdentityTable& objects : registry) {
        all.insert(all.end(), objects.begin(), objects.end());
    }
    for (const auto& object : all) {
        object->willTurnIntoFault();
    }
    for (const auto& object : all) {
        object->context_ = nullptr;
    }
    for (auto& objects : registry) {
        objects.clear();
    }
    // `pending` holds plain pointers, so it is emptied before `all` lets go of the objects.
    clearPending();
    // To-many caches filled earlier carry the old number and no longer count as current.
    for (auto& generation : generations) {
        ++generation;
    }
    // The result is dropped: the untold_ flags are cleared and the references released, but nobody
    // is told.
    takeUntold();
}

ObjectID ObjectContextState::resolve(const ObjectID& id) const {
    if (id.isNull() || id.storeIdentifier() != store->identifier() || id.entityIndex() >= registry.size()) {
        throw StoreError(StoreError::Code::foreignObject, "The object ID belongs to another store");
    }
    if (id.isTemporaryID()) {
        if (const auto permanent = store->permanentKey(id.key())) {
            return ObjectID(id.storeIdentifier(), id.entityIndex(), *permanent);
        }
    }
    // A temporary ID without a permanent key comes back as it is; load() tests for that.
    return id;
}

std::shared_ptr<ManagedObject> ObjectContextState::load(const ObjectID& id) {
    if (auto object = registered(id)) {
        return object;
    }
    const ObjectID resolved = resolve(id);
    if (resolved.isTemporaryID()) {
        return nullptr;  // an unsaved object of another context: no row to read
    }
    const EntityDescription& entity = model.entity(resolved.entityIndex());
    // Declared before the statement, so the statement is destroyed first and the transaction ends
    // after it.
    ReadScope scope(*this);
    auto statement = db().prepare(store->sql(entity.index()).selectRow);
    statement.bindInt64(1, resolved.key());
    if (!statement.step()) {
        return nullptr;
    }
    return materialize(entity, statement);
}

std::shared_ptr<ManagedObject> ObjectContextState::materialize(const EntityDescription& entity,
                                                               const SqliteConnection::Statement& row) {
    // Column 0 is the row key, column 1 the row version, and slot n is in column n + 2.
    const std::int64_t key = row.int64(0);
    IdentityTable& objects = registry[entity.index()];
    // The registered instance is returned without looking at the row's values, so unsaved changes
    // in it are not overwritten.
    if (const auto* found = objects.find(static_cast<std::uint64_t>(key))) {
        return *found;
    }
    std::shared_ptr<ManagedObject> object = entity.makeObject();
    object->entity_ = &entity;
    object->context_ = &owner;
    object->id_ = ObjectID(store->identifier(), entity.index(), key);
    object->rowVersion_ = row.int64(1);
    const std::size_t slots = entity.slotCount();
    const std::size_t attributes = entity.attributes().size();
    // One bit for each slot that is not null: values in slots 0 and 2 with a null in slot 1 give
    // binary 101, or 5. The mask has 64 bits, so an entity must not have more slots than that.
    std::uint64_t present = 0;
    for (std::size_t slot = 0; slot < slots; ++slot) {
        if (!row.isNull(static_cast<int>(slot + 2))) {
            present |= std::uint64_t{1} << slot;
        }
    }
    std::vector<Value>& last = lastShared[entity.index()];
    // Each value is made in its slot's place: no array of values between, none moved.
    object->values_.assignPresent(present, [&](std::size_t slot) -> Value {
        const int column = static_cast<int>(slot + 2);
        // Attributes fill the first slots and to-ones follow: with 3 attributes, slot 3 is the
        // first to-one and is read from column 5.
        if (slot >= attributes) {
            const ObjectID target(store->identifier(), entity.toOneAt(slot).destinationIndex, row.int64(column));
            if (const ObjectID* lastTarget = last[slot].objectID(); lastTarget != nullptr && *lastTarget == target) {
                return last[slot];
            }
            Value value = target;
            shareRepeated(entity.index(), slot, value);
            return value;
        }
        const AttributeType type = entity.attributes()[slot].type;
        std::string_view text;
        if (type == AttributeType::text) {
            text = row.text(column);
            if (const std::string* lastText = last[slot].text(); lastText != nullptr && text == *lastText) {
                return last[slot];  // read without making the text again
            }
        }
        Value value = type == AttributeType::text ? Value(text) : row.presentValue(column, type);
        shareRepeated(entity.index(), slot, value);
        return value;
    });
    // Registered before awakeFromFetch(), so that a lookup from inside that call finds this
    // instance instead of making a second one for the same row.
    objects.insert(object);
    object->awakeFromFetch();
    return object;
}

bool ObjectContextState::readRow(const ManagedObject& object, std::vector<Value>& values, std::int64_t& version) {
    if (object.id_.isTemporaryID()) {
        return false;
    }
    const EntityDescription& entity = *object.entity_;
    ReadScope scope(*this);
    auto row = db().prepare(store->sql(entity.index()).selectRow);
    row.bindInt64(1, object.id_.key());
    if (!row.step()) {
        return false;
    }
    version = row.int64(1);
    // Starts every slot from an empty Value, which a null to-one column then leaves in place. When
    // the row is gone, neither `values` nor `version` has been touched.
    values.assign(entity.slotCount(), Value());
    for (std::size_t slot = 0; slot < entity.slotCount(); ++slot) {
        const int column = static_cast<int>(slot + 2);
        if (entity.isToOneSlot(slot)) {
            if (!row.isNull(column)) {
                values[slot] = ObjectID(store->identifier(), entity.toOneAt(slot).destinationIndex, row.int64(column));
            }
        } else {
            values[slot] = row.value(column, entity.attributes()[slot].type);
        }
    }
    return true;
}

void ObjectContextState::objectBecameDirty(ManagedObject& object) {
    if (object.deleted_) {
        return;  // pending as a delete: its values are no longer told
    }
    // An inserted object is pending as an insert already, but its changes are still told.
    if (!object.inserted_ && pending[object.id_.entityIndex()].updated.insert(&object)) {
        unsaved[object.id_.entityIndex()].add(object);
    }
    objectChanged(object);
}

void ObjectContextState::objectChanged(ManagedObject& object) {
    if (!object.untold_ && !object.deleted_) {
        addUntold(&Untold::updated, object);
    }
}

// The pointer to member lets one function serve all three lists: &Untold::updated appends to
// untold.updated. The object must already be owned by a shared_ptr, or shared_from_this() throws.
void ObjectContextState::addUntold(std::vector<std::shared_ptr<ManagedObject>> Untold::*list, ManagedObject& object) {
    object.untold_ = true;
    (untold.*list).push_back(object.shared_from_this());
    scheduleProcessing();
}

ObjectContextState::Untold ObjectContextState::takeUntold() {
    // The flags are cleared along with the lists, so a change made while these are being told is
    // listed afresh.
    Untold taken = std::exchange(untold, {});
    for (const auto* list : {&taken.inserted, &taken.updated, &taken.deleted}) {
        for (const auto& object : *list) {
            object->untold_ = false;
        }
    }
    return taken;
}

void ObjectContextState::objectBecameClean(ManagedObject& object) {
    pending[object.id_.entityIndex()].updated.erase(&object);
    unsaved[object.id_.entityIndex()].remove(object);
}

void ObjectContextState::clearPending() {
    for (auto& index : unsaved) {
        index.clear();
    }
    for (auto& entityPending : pending) {
        entityPending = {};
    }
}

void ObjectContextState::shareRepeated(std::uint32_t entityIndex, std::size_t slot, Value& value) {
    // Longer texts (notes, contents) seldom repeat, and the last one is kept alive here.
    constexpr std::size_t kLongestShared = 64;
    const std::string* text = value.text();
    // Only to-one IDs and texts of up to 64 bytes go on: a text of 64 is shared, one of 65 is left
    // as it is, and so are numbers and nulls.
    if ((text == nullptr || text->size() > kLongestShared) && value.objectID() == nullptr) {
        return;
    }
    Value& last = lastShared[entityIndex][slot];
    // For "red", "red", "blue" the first is remembered, the second takes its storage, and the
    // third replaces it as the one remembered.
    if (last.kind() == value.kind() && last == value) {
        value = last;
    } else {
        last = value;
    }
}

void ObjectContextState::toOneChanged(ManagedObject& object, const RelationshipDescription& relationship,
                                      const Value& oldTarget, const Value& newTarget) {
    // Keep the cached to-many of the old and the new target in step, when loaded.
    auto adjust = [&](const Value& target, bool add) {
        const ObjectID* id = target.objectID();
        if (id == nullptr) {
            return;
        }
        const auto owner = registered(*id);
        if (!owner) {
            return;
        }
        if (!owner->toManyCaches_) {
            return;  // none of its to-manys was loaded
        }
        ManagedObject::ToManyCache& cache = owner->toManyCaches_[relationship.inverseSlot];
        // A cache of an older generation is not repaired, since it no longer counts as current.
        // The generation is that of the changed object's entity, whose row keys the cache lists.
        if (!cache.loaded || cache.generation != generations[object.id_.entityIndex()]) {
            return;
        }
        if (add) {
            cache.add(object.id_.key());
        } else {
            cache.remove(object.id_.key());
        }
    };
    // Removal comes first, so that an unchanged target ends with the key still in its cache.
    adjust(oldTarget, false);
    adjust(newTarget, true);
}

std::size_t ObjectContextState::pendingCount(std::uint32_t entityIndex) const {
    const Pending& entityPending = pending[entityIndex];
    return entityPending.inserted.size() + entityPending.updated.size() + entityPending.deleted.size();
}

void ObjectContextState::scheduleProcessing() {
    // Ten changes in a row cost one queued block, as the flag is set by the first.
    if (processingScheduled) {
        return;
    }
    processingScheduled = true;
    // The weak pointer keeps a waiting block from holding the context alive; if the context is
    // gone by then, the block does nothing.
    queue->async([weak = std::weak_ptr<ObjectContext>(owner.weak_from_this())] {
        if (const auto context = weak.lock()) {
            context->performAndWait([&] { context->processPendingChanges(); });
        }
    });
}

// Looks at `pending` and not at `untold`: a change that observers have heard of still counts until
// it is saved.
bool ObjectContextState::hasChanges() const {
    for (const Pending& entityPending : pending) {
        if (!entityPending.empty()) {
            return true;
        }
    }
    return false;
}

bool ObjectContextState::holdsToMany(const ManagedObject& object, std::size_t position) const {
    const ManagedObject::ToManyCache& cache = object.toManyCache(position);
    // A cache loaded at generation 3 stops being current once bumpGeneration() makes it 4; nothing
    // has to visit the cache itself.
    return cache.loaded && cache.generation == generation(object.entity().toManys()[position].destinationIndex);
}

void ObjectContextState::setToManyMembers(const ManagedObject& object, std::size_t position,
                                          std::vector<std::int64_t> keys) {
    ManagedObject::ToManyCache& cache = object.toManyCache(position);
    cache.assign(std::move(keys));
    cache.loaded = true;
    cache.generation = generation(object.entity().toManys()[position].destinationIndex);
}

}  // namespace plimo
