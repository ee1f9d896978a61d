#include "Platform/Store/Prefetch.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/ObjectContextState.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/Predicate.hpp"

namespace plimo {
namespace {

// "SELECT <the entity's columns> FROM <its table> t0 WHERE t0.pk IN (?, …)" with
// kPrefetchBatch places: one statement text, so the connection prepares it once.
std::string batchSelect(const PersistentStore& store, std::uint32_t entity) {
    std::string sql =
        "SELECT " + store.sql(entity).selectColumns + " FROM " + store.sql(entity).table + " t0 WHERE t0.\"pk\" IN (";
    for (std::size_t place = 0; place < kPrefetchBatch; ++place) {
        sql += place == 0 ? "?" : ", ?";
    }
    return sql + ")";
}

// Reads the rows `keys` of `entity` into the context, a batch per statement run;
// a short last batch repeats its first key in the free places.
std::size_t readRows(ObjectContextState& state, const EntityDescription& entity,
                     const std::vector<std::int64_t>& keys) {
    const std::string sql = batchSelect(*state.store, entity.index());
    std::size_t read = 0;
    for (std::size_t begin = 0; begin < keys.size(); begin += kPrefetchBatch) {
        auto statement = state.db().prepare(sql);
        for (std::size_t place = 0; place < kPrefetchBatch; ++place) {
            const std::size_t at = begin + place < keys.size() ? begin + place : begin;
            statement.bindInt64(static_cast<int>(place + 1), keys[at]);
        }
        while (statement.step()) {
            state.materialize(entity, statement);
            ++read;
        }
    }
    return read;
}

}  // namespace

std::size_t prefetchToOne(ObjectContext& context, std::span<const std::shared_ptr<ManagedObject>> objects,
                          std::string_view key) {
    ObjectContextState& state = context.state();
    state.assertOnQueue();
    // The rows to read, by destination entity (objects of several entities may share
    // the key), each key once.
    struct Rows {
        std::vector<std::int64_t> keys;
        std::unordered_set<std::int64_t> seen;
    };
    std::map<std::uint32_t, Rows> wanted;
    // The lists are mostly of one entity: its slot of `key` is looked up once.
    const EntityDescription* lastEntity = nullptr;
    std::size_t slot = 0;
    for (const std::shared_ptr<ManagedObject>& object : objects) {
        if (!object || object->managedObjectContext() == nullptr) {
            continue;  // no object, or one that left its context: nothing to follow
        }
        if (object->managedObjectContext() != &context) {
            fatal("Prefetch of " + std::string(key) + " for an object of another context");
        }
        if (&object->entity() != lastEntity) {
            lastEntity = &object->entity();
            slot = lastEntity->slot(key);
            if (!lastEntity->isToOneSlot(slot)) {
                fatal(lastEntity->name() + "." + std::string(key) + " is not a to-one relationship");
            }
        }
        const ObjectID* target = object->valueAt(slot).objectID();
        if (target == nullptr || state.registered(*target)) {
            continue;
        }
        const ObjectID resolved = state.resolve(*target);
        if (resolved.isTemporaryID()) {
            continue;  // an unsaved object of another context: no row to read
        }
        Rows& rows = wanted[resolved.entityIndex()];
        if (rows.seen.insert(resolved.key()).second) {
            rows.keys.push_back(resolved.key());
        }
    }
    if (wanted.empty()) {
        return 0;
    }
    ObjectContextState::ReadScope scope(state);
    std::size_t read = 0;
    for (const auto& [entity, rows] : wanted) {
        read += readRows(state, state.model.entity(entity), rows.keys);
    }
    return read;
}

std::size_t prefetchToMany(ObjectContext& context, std::span<const std::shared_ptr<ManagedObject>> objects,
                           std::string_view key) {
    ObjectContextState& state = context.state();
    state.assertOnQueue();
    // The owners to load, by their entity (objects of several entities may share the
    // key), each row once.
    std::map<const EntityDescription*, std::vector<std::shared_ptr<ManagedObject>>> wanted;
    std::unordered_set<const ManagedObject*> seen;
    for (const std::shared_ptr<ManagedObject>& object : objects) {
        if (!object || object->managedObjectContext() == nullptr || object->hasTemporaryID()) {
            continue;
        }
        if (object->managedObjectContext() != &context) {
            fatal("Prefetch of " + std::string(key) + " for an object of another context");
        }
        const auto property = object->entity().property(key);
        if (!property || property->kind != EntityDescription::PropertyKind::toMany) {
            fatal(object->entity().name() + "." + std::string(key) + " is not a to-many relationship");
        }
        if (state.holdsToMany(*object, property->index) || !seen.insert(object.get()).second) {
            continue;
        }
        wanted[&object->entity()].push_back(object);
    }
    std::size_t read = 0;
    for (const auto& [entity, owners] : wanted) {
        const std::size_t position = entity->property(key)->index;
        const RelationshipDescription& relationship = entity->toManys()[position];
        const EntityDescription& destination = state.model.entity(relationship.destinationIndex);
        for (std::size_t begin = 0; begin < owners.size(); begin += kPrefetchBatch) {
            const std::size_t end = std::min(owners.size(), begin + kPrefetchBatch);
            std::vector<Value> ids;
            std::map<std::int64_t, std::vector<std::int64_t>> members;  // by owner row, in fetch order
            for (std::size_t at = begin; at < end; ++at) {
                ids.emplace_back(owners[at]->objectID());
                members[owners[at]->objectID().key()];
            }
            const auto fetched = context.fetch(FetchRequest(destination.name(), isIn(relationship.inverse, ids)));
            for (const std::shared_ptr<ManagedObject>& member : fetched) {
                const ObjectID* owner = member->valueAt(relationship.inverseSlot).objectID();
                if (owner == nullptr) {
                    continue;
                }
                if (const auto list = members.find(state.resolve(*owner).key()); list != members.end()) {
                    list->second.push_back(member->objectID().key());
                }
            }
            read += fetched.size();
            for (std::size_t at = begin; at < end; ++at) {
                state.setToManyMembers(*owners[at], position, std::move(members[owners[at]->objectID().key()]));
            }
        }
    }
    return read;
}

}  // namespace plimo
