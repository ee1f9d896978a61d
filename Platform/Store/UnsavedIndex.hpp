// One context's inserted and changed objects of one entity, found by the values of
// the keys the model declares as indexes of that entity. A fetch or count whose
// predicate fixes every key of such a list takes its unsaved candidates from here
// instead of testing every unsaved object. Not part of the store's interface.
// Lives on the context's queue.
//
// The index holds plain pointers to objects that the context keeps registered; the
// context takes an object out before it lets it go. Objects are filed under a hash of
// their values, so a look-up may return objects that do not match (the caller tests
// them) but never misses one that does.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Platform/Store/Model.hpp"

namespace plimo {

class ManagedObject;

class UnsavedIndex {
public:
    explicit UnsavedIndex(const EntityDescription& entity);

    // The declared key lists of the entity and the leading key of each composite one,
    // as slots (attributes and to-ones only).
    const std::vector<std::vector<std::size_t>>& keyLists() const { return keyLists_; }

    // A key list is kept only from its first look-up on (until the next clear()), so
    // that objects of entities, and keys, that nobody looks up cost nothing to file.
    bool isActive(std::size_t list) const { return (activeLists_ >> list) & 1U; }
    // Starts keeping `list`, filing every one of `objects` (the entity's inserted and
    // changed objects) in it.
    template <typename... Sets>
    void activate(std::size_t list, const Sets&... objects) {
        activeLists_ |= 1U << list;
        (fileAll(list, objects), ...);
    }

    // Files `object` under its current values in the kept lists; nothing when it is
    // already filed.
    void add(ManagedObject& object);
    void remove(ManagedObject& object);
    // After the value of `slot` of `object` changed (out under the old, in under the new).
    void slotChanged(ManagedObject& object, std::size_t slot);
    // After any number of values of `object` changed at once.
    void refile(ManagedObject& object);
    // Forgets every object and stops keeping every list (after a save, or when the
    // context lets go of them all).
    void clear();

    // The hash that an object whose values at keyLists()[list] are `values` is filed under.
    static std::uint64_t hashOf(const std::vector<const Value*>& values);
    // Appends the objects filed under `hash` in key list `list`.
    void appendFiled(std::size_t list, std::uint64_t hash, std::vector<ManagedObject*>& out) const;

private:
    std::uint64_t hashOf(const ManagedObject& object, std::size_t list) const;
    void file(ManagedObject& object, std::size_t list, std::uint64_t hash);
    void unfile(ManagedObject& object, std::size_t list);
    template <typename Set>
    void fileAll(std::size_t list, const Set& objects) {
        for (ManagedObject* object : objects) {
            fileNew(*object, list);
        }
    }
    void fileNew(ManagedObject& object, std::size_t list);

    std::vector<std::vector<std::size_t>> keyLists_;
    std::vector<std::uint32_t> listsOfSlot_;  // by slot: bit i set when key list i holds it
    std::uint32_t activeLists_ = 0;           // bit i set while key list i is kept
    // By key list: hash of the key values -> the objects filed there.
    std::vector<std::unordered_map<std::uint64_t, std::vector<ManagedObject*>>> buckets_;
};

}  // namespace plimo
