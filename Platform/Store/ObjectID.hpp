// The identity of one stored object: which store, which entity, which row.
//
// An ID is valid in every context of the store that made it and names nothing in
// any other store. A newly inserted object has a temporary ID (a negative key) until
// a save gives it its permanent row key; the store remembers the temporary key, so
// an ID taken before the save still finds the object afterwards.
//
// A plain value: cheap to copy, hashable, ordered, safe to hand to another thread.
// Sixteen bytes, as every to-one of every object a context holds keeps one: store
// identifiers are a count of the stores opened in this process, which stays far
// below 2^32 (PersistentStore stops the program before it would not).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace plimo {

class ObjectID {
public:
    ObjectID() = default;  // the null ID, which names nothing
    ObjectID(std::uint64_t storeIdentifier, std::uint32_t entityIndex, std::int64_t key)
        : store_(static_cast<std::uint32_t>(storeIdentifier)), entity_(entityIndex), key_(key) {}

    bool isNull() const { return store_ == 0; }
    bool isTemporaryID() const { return key_ < 0; }

    // The store that made the ID (unique within the process, never reused).
    std::uint64_t storeIdentifier() const { return store_; }
    // The position of the entity in its model.
    std::uint32_t entityIndex() const { return entity_; }
    // The row key: positive once saved, negative while temporary.
    std::int64_t key() const { return key_; }

    friend bool operator==(const ObjectID&, const ObjectID&) = default;
    friend auto operator<=>(const ObjectID&, const ObjectID&) = default;

private:
    std::uint32_t store_ = 0;
    std::uint32_t entity_ = 0;
    std::int64_t key_ = 0;
};

}  // namespace plimo

template <>
struct std::hash<plimo::ObjectID> {
    std::size_t operator()(const plimo::ObjectID& id) const noexcept {
        std::size_t seed = std::hash<std::int64_t>{}(id.key());
        seed ^= std::hash<std::uint64_t>{}((id.storeIdentifier() << 20) ^ id.entityIndex()) + 0x9e3779b97f4a7c15ULL +
                (seed << 6) + (seed >> 2);
        return seed;
    }
};
