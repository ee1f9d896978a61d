// The description of what a store holds: entities with typed attributes, to-one and
// to-many relationships between them, indexes, and the model's version number.
//
// A model is built once, finalised, and then shared read-only by every store and
// context that uses it (any thread). Every to-many relationship has a to-one inverse
// on the other side: the row of the "many" side holds the key of its owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Store/Value.hpp"

namespace plimo {

class ManagedObject;

enum class AttributeType { text, integer, real, boolean, date, binary, stringMap };

// What deleting an object does to the objects of one of its to-many relationships.
enum class DeleteRule {
    nullify,  // they stay, their to-one back to the deleted object is cleared
    cascade,  // they are deleted with it
};

struct AttributeDescription {
    std::string name;
    AttributeType type = AttributeType::text;
    // The value a newly inserted object starts with; null for none.
    Value defaultValue;
};

struct RelationshipDescription {
    std::string name;
    std::string destination;  // entity name
    std::string inverse;      // name of the relationship on the destination that points back
    bool toMany = false;
    DeleteRule deleteRule = DeleteRule::nullify;  // consulted for to-many relationships

    // Filled by Model::finalize().
    std::uint32_t destinationIndex = 0;
    // For a to-many: the slot of its to-one inverse on the destination. For a to-one:
    // the position of its to-many inverse in the destination's toManys().
    std::size_t inverseSlot = 0;
};

struct IndexDescription {
    std::vector<std::string> keys;
    bool unique = false;
};

// The natural key of an entity: the attributes and to-ones that name one row the way
// the entity's look-ups find it. The store keeps it unique among the rows whose
// every key part is set (rows without their outside identity yet are left out).
// When a store made before the key held rows equal on all of it, opening merges
// them into the row with the latest `newest` (the highest key when empty or tied),
// pointing every relationship of the others at it.
struct NaturalKeyDescription {
    std::vector<std::string> keys;
    std::string newest;  // a date attribute, or empty
};

// One entity. Its stored properties occupy "slots": the attributes first, in
// declaration order, then the to-one relationships. To-many relationships have no
// slot: they are the rows of the destination whose to-one inverse names the object.
class EntityDescription {
public:
    using Factory = std::function<std::shared_ptr<ManagedObject>()>;

    enum class PropertyKind { attribute, toOne, toMany };
    struct Property {
        PropertyKind kind;
        std::size_t index;  // slot for attributes and to-ones, position in toManys() for to-manys
    };

    EntityDescription(std::string name, std::uint32_t index, Factory factory);

    // Declaration, before Model::finalize().
    EntityDescription& attribute(std::string name, AttributeType type, Value defaultValue = {});
    EntityDescription& toOne(std::string name, std::string destination, std::string inverse);
    EntityDescription& toMany(std::string name, std::string destination, std::string inverse,
                              DeleteRule deleteRule = DeleteRule::nullify);
    EntityDescription& index(std::vector<std::string> keys, bool unique = false);
    EntityDescription& naturalKey(std::vector<std::string> keys, std::string newest = {});

    const std::string& name() const { return name_; }
    std::uint32_t index() const { return index_; }
    const std::vector<AttributeDescription>& attributes() const { return attributes_; }
    const std::vector<RelationshipDescription>& toOnes() const { return toOnes_; }
    const std::vector<RelationshipDescription>& toManys() const { return toManys_; }
    const std::vector<IndexDescription>& indexes() const { return indexes_; }
    const std::optional<NaturalKeyDescription>& naturalKey() const { return naturalKey_; }

    std::size_t slotCount() const { return attributes_.size() + toOnes_.size(); }
    bool isToOneSlot(std::size_t slot) const { return slot >= attributes_.size(); }
    // The name stored in `slot` (an attribute or a to-one relationship).
    const std::string& slotName(std::size_t slot) const;
    // The to-one relationship stored in `slot`. Requires: isToOneSlot(slot).
    const RelationshipDescription& toOneAt(std::size_t slot) const { return toOnes_[slot - attributes_.size()]; }

    // The property named `name`, or none.
    std::optional<Property> property(std::string_view name) const;
    // The slot of the attribute or to-one named `name`; stops the program when there
    // is none (a misspelt key is a programming error).
    std::size_t slot(std::string_view name) const;

    std::shared_ptr<ManagedObject> makeObject() const;

private:
    friend class Model;

    std::string name_;
    std::uint32_t index_;
    Factory factory_;
    std::vector<AttributeDescription> attributes_;
    std::vector<RelationshipDescription> toOnes_;
    std::vector<RelationshipDescription> toManys_;
    std::vector<IndexDescription> indexes_;
    std::optional<NaturalKeyDescription> naturalKey_;

    // Every property by name, complete after finalize(). Every getter and setter of an
    // object looks its key up here, so the table is one array of a power-of-two size,
    // at least twice the number of names, probed linearly from the top bits of a hash
    // that reads the name a word at a time; a place with an empty name is free (no
    // property has an empty name).
    struct NamedProperty {
        std::uint64_t hash = 0;
        std::string name;
        Property property{};
    };
    static std::uint64_t wordAt(const char* bytes, std::size_t at, std::size_t length);
    static std::uint64_t nameHash(std::string_view name);
    static bool sameName(const char* a, const char* b, std::size_t size);
    const NamedProperty* find(std::string_view name) const;
    void indexNames();
    [[noreturn]] void missingSlot(std::string_view name) const;

    std::vector<NamedProperty> byName_;
    int nameShift_ = 0;         // 64 less the log2 of byName_.size()
    std::size_t nameMask_ = 0;  // byName_.size() - 1
};

inline std::uint64_t EntityDescription::wordAt(const char* bytes, std::size_t at, std::size_t length) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + at, length);
    return word;
}

inline std::uint64_t EntityDescription::nameHash(std::string_view name) {
    const char* bytes = name.data();
    const std::size_t size = name.size();
    std::uint64_t hash = size * 0x9E3779B97F4A7C15U;
    auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9U;
        hash ^= hash >> 31;
    };
    // Whole words, the last one overlapping the one before, rather than a byte loop:
    // names are short.
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            mix(wordAt(bytes, at, 8));
        }
        mix(wordAt(bytes, size - 8, 8));
    } else if (size >= 4) {
        mix(wordAt(bytes, 0, 4) | wordAt(bytes, size - 4, 4) << 32);
    } else if (size > 0) {
        mix(wordAt(bytes, 0, 1) | wordAt(bytes, size / 2, 1) << 8 | wordAt(bytes, size - 1, 1) << 16);
    }
    return hash;
}

inline bool EntityDescription::sameName(const char* a, const char* b, std::size_t size) {
    // The words nameHash reads cover every byte; no library call, as a look-up that
    // calls none needs no registers saved.
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            if (wordAt(a, at, 8) != wordAt(b, at, 8)) {
                return false;
            }
        }
        return wordAt(a, size - 8, 8) == wordAt(b, size - 8, 8);
    }
    if (size >= 4) {
        return wordAt(a, 0, 4) == wordAt(b, 0, 4) && wordAt(a, size - 4, 4) == wordAt(b, size - 4, 4);
    }
    return size == 0 || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
}

inline const EntityDescription::NamedProperty* EntityDescription::find(std::string_view name) const {
    if (byName_.empty()) {
        return nullptr;
    }
    const std::uint64_t hash = nameHash(name);
    for (std::size_t at = hash >> nameShift_;; at = (at + 1) & nameMask_) {
        const NamedProperty& entry = byName_[at];
        if (entry.name.empty()) {
            return nullptr;
        }
        if (entry.hash == hash && entry.name.size() == name.size() &&
            sameName(entry.name.data(), name.data(), name.size())) {
            return &entry;
        }
    }
}

inline std::optional<EntityDescription::Property> EntityDescription::property(std::string_view name) const {
    const NamedProperty* found = find(name);
    return found != nullptr ? std::optional<Property>(found->property) : std::nullopt;
}

inline std::size_t EntityDescription::slot(std::string_view name) const {
    const NamedProperty* found = find(name);
    if (found == nullptr || found->property.kind == PropertyKind::toMany) {
        missingSlot(name);
    }
    return found->property.index;
}

class Model {
public:
    explicit Model(int version);
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Adds an entity; `factory` makes the objects of its class (a plain
    // ManagedObject when empty). Requires: not finalised.
    EntityDescription& entity(std::string name, EntityDescription::Factory factory = {});

    // Resolves destinations and inverses and checks the model. An inconsistent
    // model (unknown destination, missing or mismatched inverse, duplicate names,
    // reserved names, an entity of more than kMaxSlots attributes and to-ones) is a
    // programming error and stops the program.
    void finalize();
    bool isFinalized() const { return finalized_; }

    int version() const { return version_; }
    const std::vector<std::unique_ptr<EntityDescription>>& entities() const { return entities_; }
    const EntityDescription& entity(std::uint32_t index) const { return *entities_.at(index); }
    // The entity named `name`, or nullptr.
    const EntityDescription* findEntity(std::string_view name) const;
    // The entity named `name`; stops the program when there is none.
    const EntityDescription& entityNamed(std::string_view name) const;

private:
    const int version_;
    bool finalized_ = false;
    std::vector<std::unique_ptr<EntityDescription>> entities_;
};

}  // namespace plimo
