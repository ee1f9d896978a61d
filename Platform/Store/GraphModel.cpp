/*
 * Builds the description of a model version and answers look-ups in it. Entities are first
 * declared by name, with chained calls that add their properties; finalize() then merges in what
 * they inherit and turns the names of parents, destinations and inverses into pointers and
 * indexes. Until then an entity lists only its own properties and is its own root. finalize() is
 * to run once, after the last declaration: a second run would put the inherited properties in
 * front again.
 */
#include "Platform/Store/GraphModel.hpp"

#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {

GraphEntity& GraphEntity::attribute(std::string name, AttributeType type, Value defaultValue) {
    attributes_.push_back({std::move(name), type, std::move(defaultValue)});
    return *this;
}

GraphEntity& GraphEntity::toOne(std::string name, std::string destination, std::string inverse) {
    relationships_.push_back({std::move(name), std::move(destination), std::move(inverse), false});
    return *this;
}

GraphEntity& GraphEntity::toMany(std::string name, std::string destination, std::string inverse) {
    relationships_.push_back({std::move(name), std::move(destination), std::move(inverse), true});
    return *this;
}

const AttributeDescription* GraphEntity::findAttribute(std::string_view name) const {
    // The first match wins. Inherited attributes stand in front after finalize(), so a name
    // declared again in a sub-entity finds the inherited one.
    for (const AttributeDescription& attribute : attributes_) {
        if (attribute.name == name) {
            return &attribute;
        }
    }
    return nullptr;
}

const GraphRelationship* GraphEntity::findRelationship(std::string_view name) const {
    for (const GraphRelationship& relationship : relationships_) {
        if (relationship.name == name) {
            return &relationship;
        }
    }
    return nullptr;
}

std::size_t GraphEntity::attributeIndex(std::string_view name) const {
    const AttributeDescription* found = findAttribute(name);
    // The pointer leads into the vector's own storage, so its distance from the start is the
    // index.
    return found == nullptr ? npos : static_cast<std::size_t>(found - attributes_.data());
}

std::size_t GraphEntity::relationshipIndex(std::string_view name) const {
    const GraphRelationship* found = findRelationship(name);
    return found == nullptr ? npos : static_cast<std::size_t>(found - relationships_.data());
}

bool GraphEntity::isKindOf(const GraphEntity& ancestor) const {
    for (const GraphEntity* entity = this; entity != nullptr; entity = entity->parentEntity_) {
        // Compares addresses, not names: entities of the same name in two models are not of one
        // kind.
        if (entity == &ancestor) {
            return true;
        }
    }
    return false;
}

GraphEntity& GraphModel::entity(std::string name, std::string parent) {
    if (byName_.contains(name)) {
        fatal("Duplicate entity " + name);
    }
    auto entity = std::make_unique<GraphEntity>(name, std::move(parent));
    // The entity lives on the heap, so this reference and the pointers in byName_ stay valid as
    // entities_ grows.
    GraphEntity& added = *entity;
    byName_.emplace(std::move(name), entity.get());
    entities_.push_back(std::move(entity));
    return added;
}

void GraphModel::finalize() {
    for (const auto& entity : entities_) {
        if (entity->parent_.empty()) {
            continue;
        }
        const auto parent = byName_.find(entity->parent_);
        if (parent == byName_.end()) {
            fatal("Entity " + entity->name_ + " has an unknown parent");
        }
        // Parents come first, so the parent's own list is complete by now.
        entity->parentEntity_ = parent->second;
        // One step is enough: for C under B under A, B already has A as its root when C is
        // reached.
        entity->root_ = parent->second->root_;
        std::vector<AttributeDescription> attributes = parent->second->attributes_;
        // Own attributes go behind the inherited ones, so an index in the parent means the same
        // attribute in its sub-entities. With two inherited attributes, the first own one has
        // index 2.
        attributes.insert(attributes.end(), entity->attributes_.begin(), entity->attributes_.end());
        entity->attributes_ = std::move(attributes);
        std::vector<GraphRelationship> relationships = parent->second->relationships_;
        relationships.insert(relationships.end(), entity->relationships_.begin(), entity->relationships_.end());
        entity->relationships_ = std::move(relationships);
    }
    // A second pass, because an inverse's index is final only when every entity has its inherited
    // relationships in front. Inherited relationships were copied unresolved and are resolved here
    // for each sub-entity.
    for (const auto& entity : entities_) {
        for (GraphRelationship& relationship : entity->relationships_) {
            const GraphEntity* destination = findEntity(relationship.destination);
            const GraphRelationship* inverse =
                destination == nullptr ? nullptr : destination->findRelationship(relationship.inverse);
            // A null inverse stands for an unknown destination as well as for a missing inverse.
            // The names must also point back at each other: if a names b as its inverse, b must
            // name a.
            if (inverse == nullptr || inverse->inverse != relationship.name) {
                fatal("Relationship " + entity->name_ + "." + relationship.name + " has no matching inverse");
            }
            relationship.destinationEntity = destination;
            relationship.inverseIndex = static_cast<std::size_t>(inverse - destination->relationships_.data());
        }
    }
}

const GraphEntity* GraphModel::findEntity(std::string_view name) const {
    // The map's transparent comparison takes the string_view as it is, without building a string.
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

const GraphEntity& GraphModel::entityNamed(std::string_view name) const {
    const GraphEntity* entity = findEntity(name);
    if (entity == nullptr) {
        fatal("Unknown entity " + std::string(name));
    }
    return *entity;
}

std::shared_ptr<const GraphModel> GraphModel::fromStoreModel(std::shared_ptr<const Model> model) {
    auto graph = std::make_shared<GraphModel>(model->version());
    for (const auto& entity : model->entities()) {
        GraphEntity& described = graph->entity(entity->name());
        for (const AttributeDescription& attribute : entity->attributes()) {
            described.attribute(attribute.name, attribute.type, attribute.defaultValue);
        }
        // To-one relationships are added before to-many ones, so they have the lower indexes in
        // relationships().
        for (const RelationshipDescription& relationship : entity->toOnes()) {
            described.toOne(relationship.name, relationship.destination, relationship.inverse);
        }
        for (const RelationshipDescription& relationship : entity->toManys()) {
            described.toMany(relationship.name, relationship.destination, relationship.inverse);
        }
    }
    graph->finalize();
    // Moved only now, as the loops above still read the model. A graph model with a store model is
    // read and written in the store's own schema by readGraphStore() and writeGraphStore().
    graph->storeModel_ = std::move(model);
    return graph;
}

}  // namespace plimo
