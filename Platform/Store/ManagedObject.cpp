/*
 * Holds one row's attributes and to-one IDs as values by slot, and records which slots were
 * written since the last save. The public setters meet in setSlot(), which coerces and compares
 * the value and passes a real change to assign(); that keeps a snapshot, raises the dirty flag and
 * informs the context before the value is stored. A to-many has no slot: it is derived from the
 * to-one on its members' side, so addObject() and removeObject() write to the member, and
 * objects() answers from row keys cached after a fetch. Objects, caches and the unsaved index
 * share the context's state, so an object without a context resolves no relationships.
 */
#include "Platform/Store/ManagedObject.hpp"

#include <algorithm>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/ObjectContextState.hpp"
#include "Platform/Store/PersistentStore.hpp"

namespace plimo {
namespace {

// To-many lists shorter than this are searched; longer ones keep a hash set beside them.
constexpr std::size_t kToManyLookupThreshold = 16;

// Brings `value` to the form the attribute stores, in place, so that values set in
// memory and values read from the store compare alike. A value of the wrong kind is
// a programming error.
void coerce(const EntityDescription& entity, std::size_t slot, Value& value) {
    // Null is accepted for each slot, whatever its type; no check for required values happens
    // here.
    if (value.isNull()) {
        return;
    }
    if (entity.isToOneSlot(slot)) {
        // The entity index must equal the relationship's destination exactly. Anything but null or
        // such an ID stops the program.
        const RelationshipDescription& relationship = entity.toOneAt(slot);
        const ObjectID* id = value.objectID();
        if (id == nullptr || id->entityIndex() != relationship.destinationIndex) {
            fatal("Relationship " + entity.name() + "." + relationship.name + " set to " + value.description());
        }
        return;
    }
    const AttributeDescription& attribute = entity.attributes()[slot];
    // A value of the right kind stays as it is, not copied: texts, bytes and maps are
    // held behind a pointer that a copy would allocate again.
    bool fits = false;
    // Stays null for the types that are not numeric, which makes the conversion below skip them;
    // those types get no conversion and must match already.
    Value::Kind number = Value::Kind::null;
    switch (attribute.type) {
    case AttributeType::text: fits = value.text() != nullptr; break;
    case AttributeType::integer: number = Value::Kind::integer; break;
    case AttributeType::real: number = Value::Kind::real; break;
    case AttributeType::boolean: number = Value::Kind::boolean; break;
    case AttributeType::date: fits = value.date() != nullptr; break;
    case AttributeType::binary: fits = value.binary() != nullptr; break;
    case AttributeType::stringMap: fits = value.stringMap() != nullptr; break;
    }
    if (number != Value::Kind::null && value.isNumber()) {
        fits = true;
        // Numbers convert between kinds instead of being refused: an integer 3 set on a real
        // attribute becomes 3.0, and an integer 5 set on a boolean attribute becomes true. The
        // default case is reached for booleans alone, as the switch above sets no fourth kind.
        if (value.kind() != number) {
            switch (number) {
            case Value::Kind::integer: value = Value(value.toInt64()); break;
            case Value::Kind::real: value = Value(value.toDouble()); break;
            default: value = Value(value.toInt64() != 0); break;
            }
        }
    }
    if (!fits) {
        fatal("Attribute " + entity.name() + "." + attribute.name + " set to " + value.description());
    }
}

// The same kind and contents: 1 and true are equal values, but writing true over 1
// must still be a change of representation we can skip only when the kinds agree.
bool sameValue(const Value& a, const Value& b) { return a.kind() == b.kind() && a == b; }

}  // namespace

ManagedObject::ManagedObject() = default;
ManagedObject::~ManagedObject() = default;

void ManagedObject::checkAccess() const {
#ifndef NDEBUG
    // Checked only while a context holds the object: without one there is no queue to compare
    // with.
    if (context_ != nullptr && !context_->isOnQueue()) {
        fatal("A " + entity_->name() + " object was used off its context's queue");
    }
#endif
}

ChangedValues ManagedObject::changedValues() const {
    checkAccess();
    ChangedValues changes;
    // Spares the walk over the slots for an object without changes.
    if (dirtyCount_ == 0) {
        return changes;
    }
    for (std::size_t slot = 0; slot < entity_->slotCount(); ++slot) {
        if (dirty_[slot]) {
            changes.emplace(entity_->slotName(slot), values_[slot]);
        }
    }
    return changes;
}

Value ManagedObject::value(std::string_view key) const { return valueAt(entity_->slot(key)); }

void ManagedObject::setValue(std::string_view key, Value value) { setSlot(entity_->slot(key), value); }

const Value& ManagedObject::valueAt(std::size_t slot) const {
    checkAccess();
    if (slot >= entity_->slotCount()) {
        fatal("Slot out of range on " + entity_->name());
    }
    return values_[slot];
}

void ManagedObject::setValueAt(std::size_t slot, Value value) { setSlot(slot, value); }

// Goes to assign() directly, because setSlot() would return early on finding the value unchanged.
// To-ones are left out, as is an object that was deleted and saved.
void ManagedObject::markChanged(std::string_view key) {
    checkAccess();
    const std::size_t slot = entity_->slot(key);
    if ((deleted_ && context_ == nullptr) || entity_->isToOneSlot(slot)) {
        return;
    }
    // A copy, because assign() moves its argument into the very slot the value comes from.
    Value same = values_[slot];
    assign(slot, std::move(same), true);
}

void ManagedObject::setSlot(std::size_t slot, Value& value) {
    checkAccess();
    if (slot >= entity_->slotCount()) {
        fatal("Slot out of range on " + entity_->name());
    }
    if (deleted_ && context_ == nullptr) {
        return;  // a deleted and saved object is a tombstone
    }
    // Must come before the comparison, which also looks at the kind: an integer 1 written to a
    // boolean slot that holds true becomes true first and so counts as no change.
    coerce(*entity_, slot, value);
    if (sameValue(values_[slot], value)) {
        return;
    }
    if (context_ != nullptr) {
        context_->state().shareRepeated(entity_->index(), slot, value);
    }
    if (entity_->isToOneSlot(slot) && context_ != nullptr) {
        // Copied before the write, since a reference into the values does not outlast it. The
        // context is told only after the new value is in place, and gets both ends so that the old
        // and the new target can follow; either may be null.
        const Value old = values_[slot];
        assign(slot, std::move(value), true);
        context_->state().toOneChanged(*this, entity_->toOneAt(slot), old, values_[slot]);
        return;
    }
    assign(slot, std::move(value), true);
}

// With `tracked` false, the value is stored and the unsaved index kept up to date, but the
// snapshot, the dirty flags and the context's change notices stay untouched.
void ManagedObject::assign(std::size_t slot, Value&& value, bool tracked) {
    if (tracked) {
        // Has to run before the slot is overwritten, or the snapshot would hold the new value. It
        // is taken once, at the first tracked change; an inserted object has no saved values to
        // keep.
        if (!inserted_ && !snapshot_) {
            snapshot_ = std::make_unique<std::vector<Value>>(values_.dense(entity_->slotCount()));
        }
        // Keeps dirtyCount_ equal to the number of raised flags: setting one slot from 1 to 2 and
        // back to 1 counts once, and the slot stays dirty although it holds its old value again.
        if (!dirty_[slot]) {
            dirty_.set(slot);
            ++dirtyCount_;
            if (context_ != nullptr) {
                context_->state().objectBecameDirty(*this);
            }
        } else if (context_ != nullptr) {
            // A slot changed again: observers hear of it too.
            context_->state().objectChanged(*this);
        }
    }
    values_.set(slot, std::move(value));
    // After the store, so that the index finds the new value in the object. Without places the
    // object is not in the index and nothing needs moving.
    if (indexPlaces_ && context_ != nullptr) {
        context_->state().unsaved[entity_->index()].slotChanged(*this, slot);
    }
}

namespace {

std::unique_ptr<KeySet> lookupOf(const std::vector<std::int64_t>& members) {
    auto lookup = std::make_unique<KeySet>();
    for (const std::int64_t key : members) {
        lookup->insert(key);
    }
    return lookup;
}

}  // namespace

// Replaces the members as given, without looking for duplicates; `loaded` and `generation` are
// left to the caller. A list of 16 keys gets no hash set, one of 17 does.
void ManagedObject::ToManyCache::assign(std::vector<std::int64_t> keys) {
    members = std::move(keys);
    lookup.reset();
    if (members.size() > kToManyLookupThreshold) {
        lookup = lookupOf(members);
    }
}

void ManagedObject::ToManyCache::add(std::int64_t key) {
    if (lookup) {
        // The insert tells whether the key is new, so the set and the list take it together or not
        // at all.
        if (lookup->insert(key)) {
            members.push_back(key);
        }
        return;
    }
    if (std::find(members.begin(), members.end(), key) != members.end()) {
        return;
    }
    members.push_back(key);
    // Adding the 17th member builds the set from the whole list; from then on the branch above
    // handles additions.
    if (members.size() > kToManyLookupThreshold) {
        lookup = lookupOf(members);
    }
}

void ManagedObject::ToManyCache::remove(std::int64_t key) {
    // A key missing from the set is missing from the list too, which saves the linear search. The
    // set stays in use even when removals shorten the list below the threshold.
    if (lookup && !lookup->erase(key)) {
        return;
    }
    if (const auto position = std::find(members.begin(), members.end(), key); position != members.end()) {
        members.erase(position);
    }
}

// Callable from const readers because the caches are mutable. `position` is not checked here: it
// must come from the entity's own to-many property. The array is never resized, so the returned
// reference stays good while more caches fill.
ManagedObject::ToManyCache& ManagedObject::toManyCache(std::size_t position) const {
    if (!toManyCaches_) {
        toManyCaches_ = std::make_unique<ToManyCache[]>(entity_->toManys().size());
    }
    return toManyCaches_[position];
}

std::string ManagedObject::string(std::string_view key) const {
    const Value& value = valueAt(entity_->slot(key));
    return value.text() ? *value.text() : std::string();
}

std::optional<std::string> ManagedObject::optionalString(std::string_view key) const {
    const Value& value = valueAt(entity_->slot(key));
    return value.text() ? std::optional<std::string>(*value.text()) : std::nullopt;
}

std::int64_t ManagedObject::integer(std::string_view key) const { return valueAt(entity_->slot(key)).toInt64(); }

std::optional<std::int64_t> ManagedObject::optionalInteger(std::string_view key) const {
    const Value& value = valueAt(entity_->slot(key));
    return value.isNumber() ? std::optional<std::int64_t>(value.toInt64()) : std::nullopt;
}

double ManagedObject::real(std::string_view key) const { return valueAt(entity_->slot(key)).toDouble(); }

std::optional<double> ManagedObject::optionalReal(std::string_view key) const {
    const Value& value = valueAt(entity_->slot(key));
    return value.isNumber() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

bool ManagedObject::boolean(std::string_view key) const { return valueAt(entity_->slot(key)).toInt64() != 0; }

std::optional<Date> ManagedObject::dateValue(std::string_view key) const {
    const Value& value = valueAt(entity_->slot(key));
    return value.date() ? std::optional<Date>(*value.date()) : std::nullopt;
}

std::optional<Binary> ManagedObject::binary(std::string_view key) const {
    const Value& value = valueAt(entity_->slot(key));
    return value.binary() ? std::optional<Binary>(*value.binary()) : std::nullopt;
}

std::optional<StringMap> ManagedObject::stringMap(std::string_view key) const {
    const Value& value = valueAt(entity_->slot(key));
    return value.stringMap() ? std::optional<StringMap>(*value.stringMap()) : std::nullopt;
}

std::shared_ptr<ManagedObject> ManagedObject::object(std::string_view key) const {
    const std::size_t slot = entity_->slot(key);
    if (!entity_->isToOneSlot(slot)) {
        fatal(entity_->name() + "." + std::string(key) + " is not a to-one relationship");
    }
    const Value& value = valueAt(slot);
    // Without a context the stored ID cannot be turned into an object, so the answer is nullptr
    // even where value() still gives an ID.
    if (value.isNull() || context_ == nullptr) {
        return nullptr;
    }
    return context_->state().load(*value.objectID());
}

void ManagedObject::setObject(std::string_view key, const std::shared_ptr<ManagedObject>& target) {
    const std::size_t slot = entity_->slot(key);
    if (!entity_->isToOneSlot(slot)) {
        fatal(entity_->name() + "." + std::string(key) + " is not a to-one relationship");
    }
    if (target && target->context_ != context_) {
        fatal("Relationship " + entity_->name() + "." + std::string(key) + " set to an object of another context");
    }
    // Stores the target's ID, not a pointer, so the relationship does not keep the target alive.
    setValueAt(slot, target ? Value(target->id_) : Value());
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::objects(std::string_view key) const {
    checkAccess();
    const auto property = entity_->property(key);
    if (!property || property->kind != EntityDescription::PropertyKind::toMany) {
        fatal(entity_->name() + "." + std::string(key) + " is not a to-many relationship");
    }
    if (context_ == nullptr) {
        return {};
    }
    ObjectContextState& state = context_->state();
    const RelationshipDescription& relationship = entity_->toManys()[property->index];
    ToManyCache& cache = toManyCache(property->index);
    // A cache is good only for the generation it was filled at: filled at 3 while the state now
    // says 4, it is fetched again.
    if (!cache.loaded || cache.generation != state.generation(relationship.destinationIndex)) {
        const EntityDescription& destination = state.model.entity(relationship.destinationIndex);
        // Finds the members from their side: the objects whose inverse to-one names this object.
        FetchRequest request(destination.name(), equal(relationship.inverse, Value(id_)));
        const auto members = context_->fetch(request);
        std::vector<std::int64_t> keys;
        keys.reserve(members.size());
        for (const auto& member : members) {
            keys.push_back(member->id_.key());
        }
        cache.assign(std::move(keys));
        cache.loaded = true;
        cache.generation = state.generation(relationship.destinationIndex);
        return members;
    }
    std::vector<std::shared_ptr<ManagedObject>> members;
    members.reserve(cache.members.size());
    // The cache holds bare row keys; this object's store and the relationship's destination entity
    // complete them to full IDs.
    const std::uint64_t store = id_.storeIdentifier();
    for (const std::int64_t key : cache.members) {
        // Keys that no longer load are skipped, so the result can be shorter than the cached list.
        if (auto member = state.load(ObjectID(store, relationship.destinationIndex, key))) {
            members.push_back(std::move(member));
        }
    }
    return members;
}

void ManagedObject::addObject(std::string_view key, const std::shared_ptr<ManagedObject>& member) {
    const auto property = entity_->property(key);
    if (!property || property->kind != EntityDescription::PropertyKind::toMany || !member) {
        fatal(entity_->name() + "." + std::string(key) + " is not a to-many relationship");
    }
    const RelationshipDescription& relationship = entity_->toManys()[property->index];
    // A to-one holds a single target, so adding a member that belonged to another object moves it
    // here. shared_from_this() requires that a std::shared_ptr already owns this object.
    member->setObject(relationship.inverse, shared_from_this());
}

void ManagedObject::removeObject(std::string_view key, const std::shared_ptr<ManagedObject>& member) {
    const auto property = entity_->property(key);
    if (!property || property->kind != EntityDescription::PropertyKind::toMany || !member) {
        fatal(entity_->name() + "." + std::string(key) + " is not a to-many relationship");
    }
    const RelationshipDescription& relationship = entity_->toManys()[property->index];
    const Value& current = member->valueAt(relationship.inverseSlot);
    // A member that points elsewhere by now keeps its target; removing it from this object then
    // does nothing.
    if (current.objectID() && *current.objectID() == id_) {
        member->setObject(relationship.inverse, nullptr);
    }
}

}  // namespace plimo
