/*
 * Builds the description of a store's entities and turns it into a form that can be looked up
 * quickly. Model::entity() hands out an entity whose chained calls append attributes,
 * relationships and indexes; nothing is checked at that point. Model::finalize() then builds each
 * entity's name table and links each relationship to its destination and inverse, stopping the
 * program on a mismatch. Declarations must be complete by then: an attribute added later would be
 * missing from the table and would shift the slots of the to-one relationships.
 */
#include "Platform/Store/Model.hpp"

#include <algorithm>
#include <bit>
#include <set>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Store/ManagedObject.hpp"

namespace plimo {
namespace {

// The store's own columns on every table, and its own tables of key counters and identity.
bool isReservedName(std::string_view name) { return name.empty() || name == "pk" || name == "row_version"; }
// Entity names become subject to two more exclusions than property names, so a property may be
// called key_counter while an entity may not.
bool isReservedEntityName(std::string_view name) {
    return isReservedName(name) || name == "key_counter" || name == "store_identity";
}

}  // namespace

EntityDescription::EntityDescription(std::string name, std::uint32_t index, Factory factory)
    : name_(std::move(name)), index_(index), factory_(std::move(factory)) {}

EntityDescription& EntityDescription::attribute(std::string name, AttributeType type, Value defaultValue) {
    attributes_.push_back({std::move(name), type, std::move(defaultValue)});
    return *this;
}

EntityDescription& EntityDescription::toOne(std::string name, std::string destination, std::string inverse) {
    RelationshipDescription relationship;
    relationship.name = std::move(name);
    relationship.destination = std::move(destination);
    relationship.inverse = std::move(inverse);
    // toMany and deleteRule keep their defaults here; finalize() uses toMany to decide which kind
    // of inverse to demand.
    toOnes_.push_back(std::move(relationship));
    return *this;
}

EntityDescription& EntityDescription::toMany(std::string name, std::string destination, std::string inverse,
                                             DeleteRule deleteRule) {
    RelationshipDescription relationship;
    relationship.name = std::move(name);
    relationship.destination = std::move(destination);
    relationship.inverse = std::move(inverse);
    relationship.toMany = true;
    relationship.deleteRule = deleteRule;
    toManys_.push_back(std::move(relationship));
    return *this;
}

EntityDescription& EntityDescription::index(std::vector<std::string> keys, bool unique) {
    indexes_.push_back({std::move(keys), unique});
    return *this;
}

EntityDescription& EntityDescription::naturalKey(std::vector<std::string> keys, std::string newest) {
    naturalKey_ = NaturalKeyDescription{std::move(keys), std::move(newest)};
    return *this;
}

const std::string& EntityDescription::slotName(std::size_t slot) const {
    // To-ones follow the attributes in slot order: with three attributes, slot 4 is toOnes_[1].
    // The slot must be below slotCount(), as no range check is made.
    return slot < attributes_.size() ? attributes_[slot].name : toOnes_[slot - attributes_.size()].name;
}

// Reached from slot() both for an unknown name and for a to-many relationship, which has no slot
// to return.
void EntityDescription::missingSlot(std::string_view name) const {
    fatal("Entity " + name_ + " has no attribute or to-one relationship named " + std::string(name));
}

void EntityDescription::indexNames() {
    const std::size_t count = attributes_.size() + toOnes_.size() + toManys_.size();
    // At least half of the places stay free, so a probe for an absent name always meets an empty
    // one and ends. Five names give 16 places, a shift of 60 and a mask of 15. The minimum of 2
    // keeps the shift at 63 for an entity without properties; a single place would need a shift by
    // 64, which is undefined for a 64-bit hash.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(2 * count, 2));
    byName_.assign(size, NamedProperty{});
    nameShift_ = 64 - std::countr_zero(size);
    nameMask_ = size - 1;
    auto add = [&](const std::string& name, PropertyKind kind, std::size_t index) {
        // find() already works on the half-filled table, since its size, shift and mask are set
        // above, and so catches a name shared between an attribute and a relationship too. An
        // empty name has to be refused because it marks a free place.
        if (isReservedName(name) || name.find('.') != std::string::npos || find(name) != nullptr) {
            fatal("Property name of " + name_ + " is reserved or used twice: " + name);
        }
        const std::uint64_t hash = nameHash(name);
        std::size_t at = hash >> nameShift_;
        // Must step exactly as find() does, from the top bits of the hash and wrapping at the end,
        // or a stored name would not be found again.
        while (!byName_[at].name.empty()) {
            at = (at + 1) & nameMask_;
        }
        byName_[at] = NamedProperty{hash, name, Property{kind, index}};
    };
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        add(attributes_[i].name, PropertyKind::attribute, i);
    }
    for (std::size_t i = 0; i < toOnes_.size(); ++i) {
        // To-ones are stored under their slot, after the attributes, while to-manys below are
        // stored under their position in toManys_.
        add(toOnes_[i].name, PropertyKind::toOne, attributes_.size() + i);
    }
    for (std::size_t i = 0; i < toManys_.size(); ++i) {
        add(toManys_[i].name, PropertyKind::toMany, i);
    }
}

std::shared_ptr<ManagedObject> EntityDescription::makeObject() const {
    return factory_ ? factory_() : std::make_shared<ManagedObject>();
}

Model::Model(int version) : version_(version) {}

EntityDescription& Model::entity(std::string name, EntityDescription::Factory factory) {
    if (finalized_) {
        fatal("An entity was added to a finalised model");
    }
    // The index is the entity's position in entities_, which Model::entity(index) relies on. Each
    // entity is held by pointer, so the reference returned stays valid when the vector grows.
    entities_.push_back(std::make_unique<EntityDescription>(
        std::move(name), static_cast<std::uint32_t>(entities_.size()), std::move(factory)));
    return *entities_.back();
}

const EntityDescription* Model::findEntity(std::string_view name) const {
    for (const auto& entity : entities_) {
        if (entity->name() == name) {
            return entity.get();
        }
    }
    return nullptr;
}

const EntityDescription& Model::entityNamed(std::string_view name) const {
    const EntityDescription* entity = findEntity(name);
    if (entity == nullptr) {
        fatal("The model has no entity named " + std::string(name));
    }
    return *entity;
}

void Model::finalize() {
    if (finalized_) {
        return;
    }
    std::set<std::string> entityNames;
    // This pass completes the name tables of all entities before any relationship is resolved,
    // because resolving looks up the inverse on the destination, which may be declared later.
    for (const auto& entity : entities_) {
        if (isReservedEntityName(entity->name_) || !entityNames.insert(entity->name_).second) {
            fatal("Model entity name is reserved or used twice: " + entity->name_);
        }
        // To-many relationships take no slot and do not count towards the limit.
        if (entity->slotCount() > kMaxSlots) {
            fatal("Entity " + entity->name_ + " has more than " + std::to_string(kMaxSlots) +
                  " attributes and to-one relationships");
        }
        entity->indexNames();
    }
    for (const auto& entity : entities_) {
        auto resolve = [&](RelationshipDescription& relationship) {
            const EntityDescription* destination = findEntity(relationship.destination);
            if (destination == nullptr) {
                fatal("Relationship " + entity->name_ + "." + relationship.name + " names an unknown entity");
            }
            relationship.destinationIndex = destination->index_;
            const auto inverse = destination->property(relationship.inverse);
            const auto wanted =
                relationship.toMany ? EntityDescription::PropertyKind::toOne : EntityDescription::PropertyKind::toMany;
            if (!inverse || inverse->kind != wanted) {
                fatal("Relationship " + entity->name_ + "." + relationship.name +
                      " needs an inverse of the other cardinality on " + destination->name_);
            }
            const RelationshipDescription& back =
                relationship.toMany ? destination->toOneAt(inverse->index) : destination->toManys_[inverse->index];
            // The inverse must name this relationship and this entity in return, so two
            // relationships cannot share one inverse.
            if (back.inverse != relationship.name || back.destination != entity->name_) {
                fatal("Relationship " + entity->name_ + "." + relationship.name + " and its inverse disagree");
            }
            // For a to-many this is a slot, for a to-one a position in toManys_: if the
            // destination has two attributes and the inverse is its first to-one, the to-many gets
            // 2.
            relationship.inverseSlot = inverse->index;
        };
        for (auto& relationship : entity->toOnes_) {
            resolve(relationship);
        }
        for (auto& relationship : entity->toManys_) {
            resolve(relationship);
        }
        for (const IndexDescription& index : entity->indexes_) {
            for (const std::string& key : index.keys) {
                const auto property = entity->property(key);
                // An index key needs a slot on the entity's own row, which a to-many lacks.
                if (!property || property->kind == EntityDescription::PropertyKind::toMany) {
                    fatal("Index of " + entity->name_ + " names an unknown key " + key);
                }
            }
        }
    }
    finalized_ = true;
}

}  // namespace plimo
