#include "Platform/Store/EntityMigrationPolicy.hpp"

#include "Platform/Store/EntityMapping.hpp"
#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/ObjectGraph.hpp"

namespace plimo {

void copySharedAttributes(const GraphObject& source, GraphObject& destination) {
    for (const AttributeDescription& attribute : source.entity().attributes()) {
        const Value& value = source.value(attribute.name);
        if (!value.isNull() && destination.entity().findAttribute(attribute.name) != nullptr) {
            destination.set(attribute.name, value);
        }
    }
}

void EntityMigrationPolicy::beginEntityMapping(EntityMapping&, MigrationManager&) {}

void EntityMigrationPolicy::createDestinationInstances(GraphObject& source, EntityMapping& mapping,
                                                       MigrationManager& manager) {
    if (!mapping.destinationEntityName) {
        return;
    }
    GraphObject& destination = manager.destinationContext().insert(*mapping.destinationEntityName);
    copySharedAttributes(source, destination);
    for (const auto& [key, expression] : mapping.attributeValues) {
        destination.set(key, expression(source, manager));
    }
    manager.associate(source, destination, mapping.name);
}

void EntityMigrationPolicy::endInstanceCreation(EntityMapping&, MigrationManager&) {}

void EntityMigrationPolicy::createRelationships(GraphObject& destination, EntityMapping& mapping,
                                                MigrationManager& manager) {
    const std::vector<GraphObject*> sources = manager.sourceInstances(mapping.name, {&destination});
    if (sources.empty()) {
        return;
    }
    const GraphObject& source = *sources.front();
    const GraphModel& model = manager.destinationContext().model();
    for (const GraphRelationship& relationship : destination.entity().relationships()) {
        const auto renamed = mapping.relationshipSources.find(relationship.name);
        const std::string& sourceKey =
            renamed == mapping.relationshipSources.end() ? relationship.name : renamed->second;
        // An empty source name leaves the relationship to the objects on its other side.
        const GraphRelationship* sourceRelationship =
            sourceKey.empty() ? nullptr : source.entity().findRelationship(sourceKey);
        if (sourceRelationship == nullptr) {
            continue;
        }
        std::vector<GraphObject*> related;
        if (sourceRelationship->toMany) {
            related = source.objects(sourceKey);
        } else if (GraphObject* one = source.object(sourceKey)) {
            related.push_back(one);
        }
        const GraphEntity& target = model.entityNamed(relationship.destination);
        for (GraphObject* relatedSource : related) {
            for (GraphObject* made : manager.destinationsOf(*relatedSource)) {
                if (!made->entity().isKindOf(target)) {
                    continue;
                }
                if (relationship.toMany) {
                    destination.addObject(relationship.name, made);
                } else {
                    destination.setObject(relationship.name, made);
                }
                break;
            }
        }
    }
}

void EntityMigrationPolicy::endRelationshipCreation(EntityMapping&, MigrationManager&) {}

void EntityMigrationPolicy::performCustomValidation(EntityMapping&, MigrationManager&) {}

MigrationPolicyRegistry& MigrationPolicyRegistry::shared() {
    static MigrationPolicyRegistry registry;
    return registry;
}

void MigrationPolicyRegistry::add(std::string className, Factory factory) {
    MutexLock lock(mutex_);
    factories_.insert_or_assign(std::move(className), std::move(factory));
}

std::unique_ptr<EntityMigrationPolicy> MigrationPolicyRegistry::make(const std::string& className) const {
    if (className.empty()) {
        return std::make_unique<EntityMigrationPolicy>();
    }
    Factory factory;
    {
        MutexLock lock(mutex_);
        const auto found = factories_.find(className);
        if (found == factories_.end()) {
            return nullptr;
        }
        factory = found->second;
    }
    return factory();
}

}  // namespace plimo
