/*
 * Writes a context's pending objects to the store in one SQLite transaction, then brings the
 * objects in memory into line with what was committed. Lists of inserted, updated and deleted
 * objects are gathered first; new objects get row keys, and the SQL writes use those keys wherever
 * a slot still holds a temporary ID. Each update or delete checks the row version, and mismatches
 * are collected as conflicts that undo the whole save. Object state changes only after COMMIT, so
 * a failed save leaves IDs, versions and change marks as they were. The gathered lists and key map
 * are members that no step empties, so one transaction object serves one run.
 */
#include "Platform/Store/SaveTransaction.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/ObjectContextState.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/SlotFlags.hpp"

namespace plimo {
namespace {

// One character per slot, in slot order: with slots 0 and 2 of four changed the result is "1010".
std::string dirtyKey(const SlotFlags& dirty, std::size_t slots) {
    std::string key;
    key.reserve(slots);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        key += dirty[slot] ? '1' : '0';
    }
    return key;
}

}  // namespace

SaveTransaction::SaveTransaction(ObjectContextState& state) : state_(state), store_(*state.store), db_(state.db()) {}

// The steps after the commit depend on their order. recordChanges reads the change marks that
// clearChanges wipes, and the first two steps fill saved_, which the later ones walk. didSave
// comes last, so it finds objects without pending changes, and deleted ones already detached.
SaveNotification SaveTransaction::run() {
    collectPending();
    {
        MutexLock saveLock(store_.saveMutex());
        // Counted before the transaction begins and after it ends, committed or not.
        struct SaveCounting {
            explicit SaveCounting(PersistentStore& store) : store(store) { store.countSave(); }
            // Locals are destroyed in reverse order, so this second count also happens when an
            // exception leaves the block, and while the save lock is still held.
            ~SaveCounting() { store.countSave(); }
            SaveCounting(const SaveCounting&) = delete;
            SaveCounting& operator=(const SaveCounting&) = delete;
            PersistentStore& store;
        } counting(store_);
        // Empty for a store on file. For one in memory it is taken after the save lock and held
        // until the transaction has ended.
        std::optional<MutexLock> memoryLock;
        if (store_.isInMemory()) {
            memoryLock.emplace(store_.memoryAccessMutex());
        }
        // IMMEDIATE takes SQLite's write lock at once, so no other connection can write between
        // reading the highest keys, checking the versions and committing. It stands outside the
        // try block because a failed BEGIN leaves nothing to roll back.
        db_.executeCached("BEGIN IMMEDIATE");
        try {
            assignKeys();
            // Deletes first, then updates: a row that replaces a deleted one, or
            // takes a key another row gave up, then never meets a unique key still held.
            writeDeletes();
            writeUpdates();
            writeInserts();
            // Thrown only after all writes have been tried, so the error lists every conflict of
            // the save and not just the first. The throw passes through the handler below, which
            // undoes the writes that did succeed.
            if (!conflicts_.empty()) {
                // The message first: the list moves into the error.
                std::string message =
                    std::to_string(conflicts_.size()) + " objects changed in the store since they were read";
                throw StoreError(StoreError::Code::conflict, std::move(message), 0, std::move(conflicts_));
            }
            db_.executeCached("COMMIT");
        } catch (...) {
            // SQLite ends the transaction itself on some errors, such as a full disk; ROLLBACK
            // would then fail for want of one.
            if (db_.inTransaction()) {
                try {
                    db_.execute("ROLLBACK");
                } catch (const StoreError&) {
                    // The connection ends the transaction by itself when ROLLBACK fails.
                }
            }
            throw;
        }
    }

    // Committed: now the objects may change.
    store_.recordPermanentKeys(keyPairs_);
    SaveNotification notification;
    notification.storeIdentifier = store_.identifier();
    adoptPermanentIDs(notification);
    recordChanges(notification);
    rewriteTemporaryReferences();
    clearChanges();
    for (const auto& object : saved_) {
        object->didSave();
    }
    return notification;
}

void SaveTransaction::collectPending() {
    for (const auto& pending : state_.pending) {
        inserted_.insert(inserted_.end(), pending.inserted.begin(), pending.inserted.end());
        updated_.insert(updated_.end(), pending.updated.begin(), pending.updated.end());
        deleted_.insert(deleted_.end(), pending.deleted.begin(), pending.deleted.end());
    }
    // New rows get their keys in the order the objects were made.
    std::sort(inserted_.begin(), inserted_.end(), [](const ManagedObject* a, const ManagedObject* b) {
        // Grouping by entity lets writeInserts keep one prepared statement per entity. Within an
        // entity the larger temporary key comes first: -1, then -2, then -3.
        return a->objectID().entityIndex() != b->objectID().entityIndex()
                   ? a->objectID().entityIndex() < b->objectID().entityIndex()
                   : a->objectID().key() > b->objectID().key();
    });
}

// Runs before any row is written, so bindSlot can resolve a reference between two new objects
// whichever is inserted first. The counter is updated in the same transaction, and a rollback
// takes it back too.
void SaveTransaction::assignKeys() {
    // Keys come from a counter per entity that never goes back, so the key of a
    // deleted row is never given to a new one (an old ID must not find it).
    const Model& model = state_.model;
    std::vector<std::size_t> insertCounts(model.entities().size(), 0);
    for (const ManagedObject* object : inserted_) {
        ++insertCounts[object->objectID().entityIndex()];
    }
    for (std::uint32_t entity = 0; entity < insertCounts.size(); ++entity) {
        if (insertCounts[entity] == 0) {
            continue;
        }
        const std::string& name = model.entity(entity).name();
        std::int64_t last = 0;
        {
            // The larger of the stored counter and the highest key in the table wins; a missing
            // counter row or an empty table counts as 0. With a counter of 7, a highest key of 5
            // and three new objects, the keys are 8, 9 and 10, and 10 is stored.
            auto statement = db_.prepare(
                "SELECT max(coalesce((SELECT \"max_key\" FROM \"key_counter\" WHERE \"entity\" = ?1), 0), "
                "coalesce((SELECT max(\"pk\") FROM " +
                store_.sql(entity).table + "), 0))");
            statement.bindText(1, name);
            if (statement.step()) {
                last = statement.int64(0);
            }
        }
        for (const ManagedObject* object : inserted_) {
            if (object->objectID().entityIndex() == entity) {
                // The map is keyed by the temporary key alone, without the entity, so temporary
                // keys must be distinct across entities.
                permanentKeys_.emplace(object->objectID().key(), ++last);
                keyPairs_.emplace_back(object->objectID().key(), last);
            }
        }
        auto statement = db_.prepare("INSERT OR REPLACE INTO \"key_counter\" (\"entity\", \"max_key\") VALUES (?, ?)");
        statement.bindText(1, name);
        statement.bindInt64(2, last);
        statement.run();
    }
}

void SaveTransaction::writeInserts() {
    std::optional<SqliteConnection::Statement> insert;
    std::uint32_t insertEntity = 0;
    for (const ManagedObject* object : inserted_) {
        const EntityDescription& entity = object->entity();
        if (!insert || insertEntity != entity.index()) {
            // This empties the optional and so drops the previous entity's statement; the call at
            // the end of the loop rewinds the statement for its next row.
            insert.reset();
            insert.emplace(db_.prepare(store_.sql(entity.index()).insert));
            insertEntity = entity.index();
        }
        insert->bindInt64(1, permanentKeys_.at(object->objectID().key()));
        // New rows start at version 1, the number adoptPermanentIDs later gives the object.
        insert->bindInt64(2, 1);
        for (std::size_t slot = 0; slot < entity.slotCount(); ++slot) {
            // Parameters 1 and 2 are taken, so slot 0 goes to parameter 3, slot 1 to 4 and so on.
            // The entity's insert text must list its columns in slot order.
            bindSlot(*insert, static_cast<int>(slot + 3), *object, slot);
        }
        insert->run();
        insert->reset();
    }
}

void SaveTransaction::writeUpdates() {
    // One statement per entity and set of changed slots.
    std::unordered_map<std::string, std::string> updateSql;
    for (ManagedObject* object : updated_) {
        const EntityDescription& entity = object->entity();
        const SlotFlags& dirty = object->dirty_;
        // Objects of entity 3 with slots 0 and 2 of four changed share the key "3:1010" and thus
        // one SQL text.
        const std::string key = std::to_string(entity.index()) + ":" + dirtyKey(dirty, entity.slotCount());
        auto found = updateSql.find(key);
        if (found == updateSql.end()) {
            std::string sql = "UPDATE " + store_.sql(entity.index()).table + " SET ";
            for (std::size_t slot = 0; slot < entity.slotCount(); ++slot) {
                if (dirty[slot]) {
                    sql += store_.sql(entity.index()).columns[slot] + " = ?, ";
                }
            }
            // The version test makes the update apply only to the row as this object last knew it.
            // Raising the version makes other holders of the old number fail their own test.
            sql += "\"row_version\" = \"row_version\" + 1 WHERE \"pk\" = ? AND \"row_version\" = ?";
            found = updateSql.emplace(key, std::move(sql)).first;
        }
        auto statement = db_.prepare(found->second);
        int index = 1;
        for (std::size_t slot = 0; slot < entity.slotCount(); ++slot) {
            if (dirty[slot]) {
                bindSlot(statement, index++, *object, slot);
            }
        }
        // Values were bound in the slot order used to build the text. With two changed slots they
        // take parameters 1 and 2, the row key 3 and the expected version 4.
        statement.bindInt64(index++, object->objectID().key());
        statement.bindInt64(index, object->rowVersion_);
        statement.run();
        // No row matched: it is gone or has another version. Either is a conflict for an update,
        // and the loop goes on to find the rest.
        if (db_.changes() == 0) {
            conflicts_.push_back(conflictFor(*object));
        }
    }
}

void SaveTransaction::writeDeletes() {
    for (ManagedObject* object : deleted_) {
        // An object that was never saved has no row to delete.
        if (object->objectID().isTemporaryID()) {
            continue;
        }
        auto statement = db_.prepare(store_.sql(object->entity().index()).deleteRow);
        statement.bindInt64(1, object->objectID().key());
        statement.bindInt64(2, object->rowVersion_);
        statement.run();
        if (db_.changes() == 0) {
            SaveConflict conflict = conflictFor(*object);
            if (conflict.storeValues) {  // changed meanwhile; a row already gone is no conflict
                conflicts_.push_back(std::move(conflict));
            }
        }
    }
}

// Pairs what the context believed with what the store holds now. storeValues stays empty when the
// row no longer exists, which is how writeDeletes tells a vanished row from a changed one.
SaveConflict SaveTransaction::conflictFor(ManagedObject& object) {
    SaveConflict conflict;
    conflict.object = object.shared_from_this();
    conflict.cachedVersion = object.rowVersion_;
    // Without a snapshot, the object's current values are used.
    conflict.cachedSnapshot = object.snapshot_ ? *object.snapshot_ : object.values_.dense(object.entity().slotCount());
    std::vector<Value> values;
    std::int64_t version = 0;
    if (state_.readRow(object, values, version)) {
        conflict.storeValues = std::move(values);
        conflict.storeVersion = version;
    }
    return conflict;
}

// Plain values, nulls and permanent IDs are bound as they are. A temporary ID is replaced by its
// row key, since it means nothing in the file.
void SaveTransaction::bindSlot(SqliteConnection::Statement& statement, int index, const ManagedObject& object,
                               std::size_t slot) {
    const Value& value = object.valueAt(slot);
    const ObjectID* id = value.objectID();
    if (id == nullptr || !id->isTemporaryID()) {
        statement.bind(index, value);
        return;
    }
    std::optional<std::int64_t> key;
    if (const auto found = permanentKeys_.find(id->key()); found != permanentKeys_.end()) {
        key = found->second;
    } else {
        // Not an object of this save, so the store is asked for the pairs that earlier saves
        // recorded.
        key = store_.permanentKey(id->key());
    }
    if (!key) {
        // Thrown inside the transaction, so one unresolved reference undoes the whole save.
        throw StoreError(
            StoreError::Code::objectNotFound,
            object.entity().name() + "." + object.entity().slotName(slot) + " names an object that was never saved");
    }
    statement.bindInt64(index, *key);
}

// Looks only at the keys assigned in this save; any other value, including a temporary ID not
// among them, comes back unchanged.
Value SaveTransaction::permanent(const Value& value) const {
    const ObjectID* id = value.objectID();
    if (id != nullptr && id->isTemporaryID()) {
        if (const auto found = permanentKeys_.find(id->key()); found != permanentKeys_.end()) {
            return ObjectID(id->storeIdentifier(), id->entityIndex(), found->second);
        }
    }
    return value;
}

void SaveTransaction::adoptPermanentIDs(SaveNotification& notification) {
    for (ManagedObject* object : inserted_) {
        const std::uint32_t entity = object->objectID().entityIndex();
        const std::int64_t key = permanentKeys_.at(object->objectID().key());
        // Out under the temporary key, in under the permanent one: the table reads
        // an object's key from its ID.
        auto owned = object->shared_from_this();
        state_.registry[entity].erase(static_cast<std::uint64_t>(object->objectID().key()));
        object->id_ = ObjectID(store_.identifier(), entity, key);
        state_.registry[entity].insert(owned);
        object->rowVersion_ = 1;
        object->inserted_ = false;
        notification.inserted.push_back(object->id_);
        saved_.push_back(std::move(owned));
    }
}

void SaveTransaction::recordChanges(SaveNotification& notification) {
    for (ManagedObject* object : updated_) {
        SavedChange change;
        change.objectID = object->id_;
        for (std::size_t slot = 0; slot < object->entity().slotCount(); ++slot) {
            if (object->dirty_[slot]) {
                // The slots are rewritten only in a later step, so temporary IDs are translated
                // here for the notification.
                change.changes.emplace(object->entity().slotName(slot), permanent(object->values_[slot]));
            }
        }
        // Mirrors the increment made by the UPDATE. If the two differed, this object's next save
        // would report a conflict.
        change.rowVersion = ++object->rowVersion_;
        notification.updated.push_back(std::move(change));
        saved_.push_back(object->shared_from_this());
    }
    for (ManagedObject* object : deleted_) {
        notification.deleted.push_back(object->id_);
        saved_.push_back(object->shared_from_this());
    }
}

void SaveTransaction::rewriteTemporaryReferences() {
    // Slots that named a new object by its temporary ID now name its row. Only an
    // object saved here can hold one: a temporary ID reaches a slot through a tracked
    // setter alone, which makes the object pending, and every pending object is in
    // this save. The rest of the context (often tens of thousands of objects) is
    // not walked.
    if (permanentKeys_.empty()) {
        return;
    }
    for (const auto& object : saved_) {
        const EntityDescription& entity = object->entity();
        // Slots hold the attributes first and then the to-one relationships, so the attributes,
        // which name no object, are passed over. With 5 attributes and 8 slots this visits 5, 6
        // and 7.
        for (std::size_t slot = entity.attributes().size(); slot < entity.slotCount(); ++slot) {
            if (const ObjectID* id = object->values_[slot].objectID(); id != nullptr && id->isTemporaryID()) {
                object->values_.set(slot, permanent(object->values_[slot]));
            }
            if (object->snapshot_) {
                (*object->snapshot_)[slot] = permanent((*object->snapshot_)[slot]);
            }
        }
    }
    for (std::uint32_t entity = 0; entity < state_.generations.size(); ++entity) {
        state_.bumpGeneration(entity);  // cached to-manys may hold temporary IDs
    }
}

// Must follow the steps that read the change marks.
void SaveTransaction::clearChanges() {
    for (const auto& object : saved_) {
        object->dirty_.clear();
        object->dirtyCount_ = 0;
        object->snapshot_.reset();
    }
    // The transaction's own lists are copies, so deleted_ can still be walked after the context's
    // lists are emptied.
    state_.clearPending();
    for (ManagedObject* object : deleted_) {
        state_.detach(*object);  // the object stays alive through `saved_`
    }
}

}  // namespace plimo
