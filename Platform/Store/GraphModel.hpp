// The description of one model version as the migration engine reads it: entities
// that may have a parent entity (a fetch of an entity includes its sub-entities),
// typed attributes with defaults, and relationships with inverses. The model
// versions that exist only as sources of a migration are written as GraphModels;
// the store's own Model converts to one with fromStoreModel().
//
// Built once, then shared read-only (any thread).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Store/Model.hpp"
#include "Platform/Store/Value.hpp"

namespace plimo {

class GraphEntity;

struct GraphRelationship {
    std::string name;
    std::string destination;  // entity name
    std::string inverse;      // name on the destination; every relationship has one
    bool toMany = false;
    // Resolved by GraphModel::finalize(), so that linking objects looks no name up:
    // the destination entity, and the inverse's place in its relationships (the same
    // in its sub-entities, which list inherited relationships first).
    const GraphEntity* destinationEntity = nullptr;
    std::size_t inverseIndex = 0;
};

class GraphEntity {
public:
    explicit GraphEntity(std::string name, std::string parent = {})
        : name_(std::move(name)), parent_(std::move(parent)) {}

    GraphEntity& attribute(std::string name, AttributeType type, Value defaultValue = {});
    GraphEntity& toOne(std::string name, std::string destination, std::string inverse);
    GraphEntity& toMany(std::string name, std::string destination, std::string inverse);

    const std::string& name() const { return name_; }
    // Empty for a root entity.
    const std::string& parent() const { return parent_; }
    // Own and inherited properties, filled by GraphModel::finalize().
    const std::vector<AttributeDescription>& attributes() const { return attributes_; }
    const std::vector<GraphRelationship>& relationships() const { return relationships_; }
    const AttributeDescription* findAttribute(std::string_view name) const;
    const GraphRelationship* findRelationship(std::string_view name) const;
    // The place of the named attribute or relationship in attributes() or
    // relationships(); npos when there is none.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t attributeIndex(std::string_view name) const;
    std::size_t relationshipIndex(std::string_view name) const;
    // The root of its hierarchy (itself for a root entity).
    const GraphEntity& root() const { return *root_; }
    // True when this is `ancestor` or one of its sub-entities.
    bool isKindOf(const GraphEntity& ancestor) const;
    const GraphEntity* parentEntity() const { return parentEntity_; }

private:
    friend class GraphModel;

    std::string name_;
    std::string parent_;
    std::vector<AttributeDescription> attributes_;
    std::vector<GraphRelationship> relationships_;
    const GraphEntity* parentEntity_ = nullptr;
    const GraphEntity* root_ = this;
};

class GraphModel {
public:
    explicit GraphModel(int version) : version_(version) {}
    GraphModel(const GraphModel&) = delete;
    GraphModel& operator=(const GraphModel&) = delete;

    // Adds an entity; a parent must be added before its sub-entities.
    GraphEntity& entity(std::string name, std::string parent = {});
    // Copies inherited properties into sub-entities and checks destinations and
    // inverses; an inconsistent model is a programming error that stops the program.
    void finalize();

    int version() const { return version_; }
    // Entities in the order they were added (parents before their sub-entities).
    const std::vector<std::unique_ptr<GraphEntity>>& entities() const { return entities_; }
    // The entity named `name`, or nullptr.
    const GraphEntity* findEntity(std::string_view name) const;
    // The entity named `name`; stops the program when there is none.
    const GraphEntity& entityNamed(std::string_view name) const;

    // The store model it was made from (fromStoreModel()), or nullptr for a model
    // written as a GraphModel.
    const std::shared_ptr<const Model>& storeModel() const { return storeModel_; }

    // The description of the store's own model: its entities (no parents), their
    // attributes with defaults and their relationships.
    static std::shared_ptr<const GraphModel> fromStoreModel(std::shared_ptr<const Model> model);

private:
    const int version_;
    std::vector<std::unique_ptr<GraphEntity>> entities_;
    std::map<std::string, GraphEntity*, std::less<>> byName_;
    std::shared_ptr<const Model> storeModel_;
};

}  // namespace plimo
