#include "Platform/Store/SaveTransaction.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/ObjectContextState.hpp"
#include "Platform/Store/PersistentStore.hpp"

namespace plimo {
namespace {

std::string dirtyKey(const std::vector<bool>& dirty) {
    std::string key;
    key.reserve(dirty.size());
    for (const bool bit : dirty) {
        key += bit ? '1' : '0';
    }
    return key;
}

}  // namespace

SaveNotification SaveTransaction::run() {
    ObjectContextState& state = state_;
    PersistentStore& store = *state.store;
    const Model& model = state.model;
    SqliteConnection& db = *state.connection;

    std::vector<ManagedObject*> inserted;
    std::vector<ManagedObject*> updated;
    std::vector<ManagedObject*> deleted;
    for (const auto& pending : state.pending) {
        inserted.insert(inserted.end(), pending.inserted.begin(), pending.inserted.end());
        updated.insert(updated.end(), pending.updated.begin(), pending.updated.end());
        deleted.insert(deleted.end(), pending.deleted.begin(), pending.deleted.end());
    }
    // New rows get their keys in the order the objects were made.
    std::sort(inserted.begin(), inserted.end(), [](const ManagedObject* a, const ManagedObject* b) {
        return a->objectID().entityIndex() != b->objectID().entityIndex()
                   ? a->objectID().entityIndex() < b->objectID().entityIndex()
                   : a->objectID().key() > b->objectID().key();
    });

    std::unordered_map<std::int64_t, std::int64_t> permanentKeys;
    std::vector<std::pair<std::int64_t, std::int64_t>> keyPairs;
    std::vector<SaveConflict> conflicts;

    // Reads a row's current values for the conflict list; none when it is gone.
    auto storeRow = [&](const ManagedObject& object, SaveConflict& conflict) {
        std::vector<Value> values;
        std::int64_t version = 0;
        if (state.readRow(object, values, version)) {
            conflict.storeValues = std::move(values);
            conflict.storeVersion = version;
        }
    };
    auto bindSlot = [&](SqliteConnection::Statement& statement, int index, const ManagedObject& object,
                        std::size_t slot) {
        const Value& value = object.valueAt(slot);
        const ObjectID* id = value.objectID();
        if (id == nullptr || !id->isTemporaryID()) {
            statement.bind(index, value);
            return;
        }
        std::optional<std::int64_t> key;
        if (const auto found = permanentKeys.find(id->key()); found != permanentKeys.end()) {
            key = found->second;
        } else {
            key = store.permanentKey(id->key());
        }
        if (!key) {
            throw StoreError(StoreError::Code::objectNotFound,
                             object.entity().name() + "." + object.entity().slotName(slot) +
                                 " names an object that was never saved");
        }
        statement.bindInt64(index, *key);
    };

    {
        MutexLock saveLock(store.saveMutex());
        std::optional<MutexLock> memoryLock;
        if (store.isInMemory()) {
            memoryLock.emplace(store.memoryAccessMutex());
        }
        db.execute("BEGIN IMMEDIATE");
        try {
            // Keys come from a counter per entity that never goes back, so the key of a
            // deleted row is never given to a new one (an old ID must not find it).
            std::vector<std::size_t> insertCounts(model.entities().size(), 0);
            for (const ManagedObject* object : inserted) {
                ++insertCounts[object->objectID().entityIndex()];
            }
            for (std::uint32_t entity = 0; entity < insertCounts.size(); ++entity) {
                if (insertCounts[entity] == 0) {
                    continue;
                }
                const std::string& name = model.entity(entity).name();
                std::int64_t last = 0;
                {
                    auto statement = db.prepare(
                        "SELECT max(coalesce((SELECT \"Z_MAX\" FROM \"Z_PRIMARYKEY\" WHERE \"Z_ENTITY\" = ?1), 0), "
                        "coalesce((SELECT max(\"Z_PK\") FROM " +
                        store.sql(entity).table + "), 0))");
                    statement.bindText(1, name);
                    if (statement.step()) {
                        last = statement.int64(0);
                    }
                }
                for (const ManagedObject* object : inserted) {
                    if (object->objectID().entityIndex() == entity) {
                        permanentKeys.emplace(object->objectID().key(), ++last);
                        keyPairs.emplace_back(object->objectID().key(), last);
                    }
                }
                auto statement = db.prepare(
                    "INSERT OR REPLACE INTO \"Z_PRIMARYKEY\" (\"Z_ENTITY\", \"Z_MAX\") VALUES (?, ?)");
                statement.bindText(1, name);
                statement.bindInt64(2, last);
                statement.run();
            }

            std::optional<SqliteConnection::Statement> insert;
            std::uint32_t insertEntity = 0;
            for (const ManagedObject* object : inserted) {
                const EntityDescription& entity = object->entity();
                if (!insert || insertEntity != entity.index()) {
                    insert.reset();
                    insert.emplace(db.prepare(store.sql(entity.index()).insert));
                    insertEntity = entity.index();
                }
                insert->bindInt64(1, permanentKeys.at(object->objectID().key()));
                insert->bindInt64(2, 1);
                for (std::size_t slot = 0; slot < entity.slotCount(); ++slot) {
                    bindSlot(*insert, static_cast<int>(slot + 3), *object, slot);
                }
                insert->run();
                insert->reset();
            }
            insert.reset();

            std::unordered_map<std::string, std::string> updateSql;
            for (ManagedObject* object : updated) {
                const EntityDescription& entity = object->entity();
                const std::vector<bool>& dirty = object->dirty_;
                const std::string key = std::to_string(entity.index()) + ":" + dirtyKey(dirty);
                auto found = updateSql.find(key);
                if (found == updateSql.end()) {
                    std::string sql = "UPDATE " + store.sql(entity.index()).table + " SET ";
                    for (std::size_t slot = 0; slot < dirty.size(); ++slot) {
                        if (dirty[slot]) {
                            sql += store.sql(entity.index()).columns[slot] + " = ?, ";
                        }
                    }
                    sql += "\"Z_OPT\" = \"Z_OPT\" + 1 WHERE \"Z_PK\" = ? AND \"Z_OPT\" = ?";
                    found = updateSql.emplace(key, std::move(sql)).first;
                }
                auto statement = db.prepare(found->second);
                int index = 1;
                for (std::size_t slot = 0; slot < dirty.size(); ++slot) {
                    if (dirty[slot]) {
                        bindSlot(statement, index++, *object, slot);
                    }
                }
                statement.bindInt64(index++, object->objectID().key());
                statement.bindInt64(index, object->rowVersion_);
                statement.run();
                if (db.changes() == 0) {
                    SaveConflict conflict;
                    conflict.object = object->shared_from_this();
                    conflict.cachedVersion = object->rowVersion_;
                    conflict.cachedSnapshot = object->snapshot_ ? *object->snapshot_ : object->values_;
                    storeRow(*object, conflict);
                    conflicts.push_back(std::move(conflict));
                }
            }

            for (ManagedObject* object : deleted) {
                if (object->objectID().isTemporaryID()) {
                    continue;
                }
                auto statement = db.prepare(store.sql(object->entity().index()).deleteRow);
                statement.bindInt64(1, object->objectID().key());
                statement.bindInt64(2, object->rowVersion_);
                statement.run();
                if (db.changes() == 0) {
                    SaveConflict conflict;
                    storeRow(*object, conflict);
                    if (conflict.storeValues) {  // changed meanwhile; a row already gone is no conflict
                        conflict.object = object->shared_from_this();
                        conflict.cachedVersion = object->rowVersion_;
                        conflict.cachedSnapshot = object->snapshot_ ? *object->snapshot_ : object->values_;
                        conflicts.push_back(std::move(conflict));
                    }
                }
            }

            if (!conflicts.empty()) {
                throw StoreError(StoreError::Code::conflict,
                                 std::to_string(conflicts.size()) + " objects changed in the store since they were read",
                                 0, std::move(conflicts));
            }
            db.execute("COMMIT");
        } catch (...) {
            if (db.inTransaction()) {
                try {
                    db.execute("ROLLBACK");
                } catch (const StoreError&) {
                    // The connection ends the transaction by itself when ROLLBACK fails.
                }
            }
            throw;
        }
    }

    // Committed: now the objects may change.
    store.recordPermanentKeys(keyPairs);
    SaveNotification notification;
    notification.storeIdentifier = store.identifier();
    auto permanent = [&](const Value& value) -> Value {
        const ObjectID* id = value.objectID();
        if (id != nullptr && id->isTemporaryID()) {
            if (const auto found = permanentKeys.find(id->key()); found != permanentKeys.end()) {
                return ObjectID(id->storeIdentifier(), id->entityIndex(), found->second);
            }
        }
        return value;
    };

    std::vector<std::shared_ptr<ManagedObject>> saved;
    for (ManagedObject* object : inserted) {
        const std::uint32_t entity = object->objectID().entityIndex();
        const std::int64_t key = permanentKeys.at(object->objectID().key());
        auto owned = object->shared_from_this();
        // Re-key the identity map entry in place, without a new allocation per object.
        auto entry = state.registry[entity].extract(object->objectID().key());
        entry.key() = key;
        state.registry[entity].insert(std::move(entry));
        object->id_ = ObjectID(store.identifier(), entity, key);
        object->rowVersion_ = 1;
        object->inserted_ = false;
        notification.inserted.push_back(object->id_);
        saved.push_back(std::move(owned));
    }
    for (ManagedObject* object : updated) {
        SavedChange change;
        change.objectID = object->id_;
        for (std::size_t slot = 0; slot < object->dirty_.size(); ++slot) {
            if (object->dirty_[slot]) {
                change.changes.emplace(object->entity().slotName(slot), permanent(object->values_[slot]));
            }
        }
        change.rowVersion = ++object->rowVersion_;
        notification.updated.push_back(std::move(change));
        saved.push_back(object->shared_from_this());
    }
    for (ManagedObject* object : deleted) {
        notification.deleted.push_back(object->id_);
        saved.push_back(object->shared_from_this());
    }

    // Slots that named a new object by its temporary ID now name its row.
    if (!permanentKeys.empty()) {
        for (auto& objects : state.registry) {
            for (auto& [key, object] : objects) {
                const EntityDescription& entity = object->entity();
                for (std::size_t slot = entity.attributes().size(); slot < entity.slotCount(); ++slot) {
                    object->values_[slot] = permanent(object->values_[slot]);
                    if (object->snapshot_) {
                        (*object->snapshot_)[slot] = permanent((*object->snapshot_)[slot]);
                    }
                }
            }
        }
        for (std::uint32_t entity = 0; entity < state.generations.size(); ++entity) {
            state.bumpGeneration(entity);  // cached to-manys may hold temporary IDs
        }
    }
    for (const auto& object : saved) {
        object->dirty_.assign(object->dirty_.size(), false);
        object->dirtyCount_ = 0;
        object->snapshot_.reset();
    }
    for (auto& pending : state.pending) {
        pending = {};
    }
    for (ManagedObject* object : deleted) {
        state.detach(*object);  // the object stays alive through `saved`
    }
    for (const auto& object : saved) {
        object->didSave();
    }
    return notification;
}

}  // namespace plimo
