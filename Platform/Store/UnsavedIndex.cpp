/*
 * Files the unsaved objects of one entity in hash buckets, with a separate bucket table for each
 * list of key slots taken from the entity's declared indexes. No list is kept at first; once one
 * is active, adding, removing or changing an object updates its buckets, and a look-up copies out
 * one bucket. Each object remembers in indexPlaces_ the hash and position it was filed under, so
 * it can be taken out after its values have changed.
 */
#include "Platform/Store/UnsavedIndex.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string_view>

#include "Platform/Store/ManagedObject.hpp"

namespace plimo {
namespace {

// At most this many key lists per entity are indexed (one bit each per slot).
constexpr std::size_t kMaxKeyLists = 32;

// Depends on order, so keys (1, 2) and (2, 1) normally get different hashes; the unsigned
// arithmetic simply wraps.
std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::uint64_t bytesHash(const void* data, std::size_t size) {
    return std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size));
}

// Equal values (as operator== sees them) hash alike: numbers of every kind by their
// value as a double, which is what equal numbers share.
std::uint64_t valueHash(const Value& value) {
    // The first argument of mix tells kinds apart. The integers 2^53 and 2^53 + 1 become the same
    // double and share a bucket, which costs only an extra candidate.
    switch (value.kind()) {
    case Value::Kind::null: return 0x6e756c6cULL;
    case Value::Kind::boolean:
    case Value::Kind::integer:
    case Value::Kind::real: {
        double number = value.toDouble();
        if (number == 0.0 || std::isnan(number)) {
            number = 0.0;  // -0 equals 0; NaN equals nothing, so any bucket will do
        }
        return mix(1, std::hash<double>{}(number));
    }
    case Value::Kind::text: return mix(2, bytesHash(value.text()->data(), value.text()->size()));
    case Value::Kind::date: return mix(3, static_cast<std::uint64_t>(value.date()->time_since_epoch().count()));
    case Value::Kind::binary: return mix(4, bytesHash(value.binary()->data(), value.binary()->size()));
    // Equal maps have equal sizes, so hashing the size alone still keeps them together.
    case Value::Kind::stringMap: return mix(5, value.stringMap()->size());
    case Value::Kind::objectID: return mix(6, std::hash<ObjectID>{}(*value.objectID()));
    }
    return 0;
}

}  // namespace

UnsavedIndex::UnsavedIndex(const EntityDescription& entity) : listsOfSlot_(entity.slotCount(), 0) {
    const auto addList = [&](std::vector<std::size_t> slots) {
        // Lists past the limit are dropped because their bit would not fit the 32-bit masks.
        if (slots.empty() || keyLists_.size() == kMaxKeyLists ||
            std::find(keyLists_.begin(), keyLists_.end(), slots) != keyLists_.end()) {
            return;
        }
        for (const std::size_t slot : slots) {
            // The size before push_back is the number the new list will get, so the bits are set
            // first.
            listsOfSlot_[slot] |= 1U << keyLists_.size();
        }
        keyLists_.push_back(std::move(slots));
    };
    for (const IndexDescription& index : entity.indexes()) {
        std::vector<std::size_t> slots;
        for (const std::string& key : index.keys) {
            const auto property = entity.property(key);
            if (!property || property->kind == EntityDescription::PropertyKind::toMany) {
                // One unknown or to-many key drops the whole index, its leading key included,
                // because addList ignores an empty list.
                slots.clear();
                break;
            }
            slots.push_back(property->index);
        }
        // The leading key of a composite index serves look-ups on that key alone, as
        // the table's index does (the versions of some kits, by kit id).
        if (slots.size() > 1) {
            // Keys at slots 3 and 5 give the lists {3} and {3, 5}; another index on slot 3 alone
            // then adds nothing.
            addList({slots.front()});
        }
        addList(std::move(slots));
    }
    buckets_.resize(keyLists_.size());
}

// Must seed and mix exactly as the overload for objects does, with values in key list order, or
// look-ups would miss matching objects.
std::uint64_t UnsavedIndex::hashOf(const std::vector<const Value*>& values) {
    std::uint64_t seed = values.size();
    for (const Value* value : values) {
        seed = mix(seed, valueHash(*value));
    }
    return seed;
}

std::uint64_t UnsavedIndex::hashOf(const ManagedObject& object, std::size_t list) const {
    std::uint64_t seed = keyLists_[list].size();
    for (const std::size_t slot : keyLists_[list]) {
        seed = mix(seed, valueHash(object.values_[slot]));
    }
    return seed;
}

void UnsavedIndex::file(ManagedObject& object, std::size_t list, std::uint64_t hash) {
    std::vector<ManagedObject*>& bucket = buckets_[list][hash];
    object.indexPlaces_[list] = {hash, static_cast<std::uint32_t>(bucket.size())};
    bucket.push_back(&object);
}

void UnsavedIndex::unfile(ManagedObject& object, std::size_t list) {
    // Uses the stored hash, as the object's values may already be the new ones. The object must be
    // filed in this list.
    const ManagedObject::IndexPlace place = object.indexPlaces_[list];
    auto found = buckets_[list].find(place.hash);
    std::vector<ManagedObject*>& bucket = found->second;
    // Swap with the last one, so a removal costs the same in a bucket of any size.
    ManagedObject* last = bucket.back();
    // Taking A out of [A, B, C] leaves [C, B], with C's position now 0.
    bucket[place.position] = last;
    last->indexPlaces_[list].position = place.position;
    bucket.pop_back();
    if (bucket.empty()) {
        buckets_[list].erase(found);
    }
}

void UnsavedIndex::fileNew(ManagedObject& object, std::size_t list) {
    // Has room for every key list, so one activated later finds its place ready.
    if (!object.indexPlaces_) {
        object.indexPlaces_ = std::make_unique<ManagedObject::IndexPlace[]>(keyLists_.size());
    }
    file(object, list, hashOf(object, list));
}

void UnsavedIndex::add(ManagedObject& object) {
    if (activeLists_ == 0 || object.indexPlaces_ != nullptr) {
        return;
    }
    // Each round clears the lowest set bit: 0b1010 visits list 1, then list 3.
    for (std::uint32_t lists = activeLists_; lists != 0; lists &= lists - 1) {
        fileNew(object, static_cast<std::size_t>(std::countr_zero(lists)));
    }
}

void UnsavedIndex::remove(ManagedObject& object) {
    if (!object.indexPlaces_) {
        return;
    }
    for (std::uint32_t lists = activeLists_; lists != 0; lists &= lists - 1) {
        unfile(object, static_cast<std::size_t>(std::countr_zero(lists)));
    }
    // A null indexPlaces_ marks the object as not filed, so add() will accept it again.
    object.indexPlaces_.reset();
}

void UnsavedIndex::slotChanged(ManagedObject& object, std::size_t slot) {
    if (!object.indexPlaces_ || slot >= listsOfSlot_.size()) {
        return;
    }
    for (std::uint32_t lists = listsOfSlot_[slot] & activeLists_; lists != 0; lists &= lists - 1) {
        const auto list = static_cast<std::size_t>(std::countr_zero(lists));
        const std::uint64_t hash = hashOf(object, list);
        // With an equal hash the object is already in the right bucket, as when 1 becomes 1.0.
        if (hash != object.indexPlaces_[list].hash) {
            unfile(object, list);
            file(object, list, hash);
        }
    }
}

void UnsavedIndex::refile(ManagedObject& object) {
    if (!object.indexPlaces_) {
        return;
    }
    for (std::uint32_t lists = activeLists_; lists != 0; lists &= lists - 1) {
        const auto list = static_cast<std::size_t>(std::countr_zero(lists));
        const std::uint64_t hash = hashOf(object, list);
        if (hash != object.indexPlaces_[list].hash) {
            unfile(object, list);
            file(object, list, hash);
        }
    }
}

// Reaches the objects through the buckets, so they must still be alive, and resets their places
// before the buckets are emptied.
void UnsavedIndex::clear() {
    if (activeLists_ == 0) {
        return;
    }
    // Every filed object is in every kept list.
    for (auto& [hash, bucket] : buckets_[static_cast<std::size_t>(std::countr_zero(activeLists_))]) {
        for (ManagedObject* object : bucket) {
            object->indexPlaces_.reset();
        }
    }
    for (auto& lists : buckets_) {
        lists = {};
    }
    activeLists_ = 0;
}

void UnsavedIndex::appendFiled(std::size_t list, std::uint64_t hash, std::vector<ManagedObject*>& out) const {
    // Finds nothing in a list that is not kept, so the list must be activated first.
    const auto found = buckets_[list].find(hash);
    if (found != buckets_[list].end()) {
        out.insert(out.end(), found->second.begin(), found->second.end());
    }
}

}  // namespace plimo
