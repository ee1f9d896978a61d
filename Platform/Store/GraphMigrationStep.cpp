/*
 * Carries a store to another model version by way of two graphs held in memory. migrate() reads
 * the source file, has migrateGraph() build the destination graph, and writes that graph out last.
 * run() does the work between them and finds both graphs through the manager, so the manager's
 * contexts must be set before it is called.
 */
#include "Platform/Store/GraphMigrationStep.hpp"

#include <stdexcept>

#include "Platform/Store/EntityMigrationPolicy.hpp"
#include "Platform/Store/GraphStoreFile.hpp"
#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/ObjectGraph.hpp"

namespace plimo {

GraphMigrationStep::GraphMigrationStep(std::shared_ptr<const GraphModel> source,
                                       std::shared_ptr<const GraphModel> destination, MappingModel mappings,
                                       const MigrationPolicyRegistry* policies)
    : source_(std::move(source)),
      destination_(std::move(destination)),
      mappings_(std::move(mappings)),
      policies_(policies != nullptr ? policies : &MigrationPolicyRegistry::shared()) {}

void GraphMigrationStep::migrate(const std::filesystem::path& source, const std::filesystem::path& destination,
                                 MigrationManager& manager) const {
    std::unique_ptr<ObjectGraph> destinationGraph;
    {
        // The source goes before the destination is written: only one graph is held then.
        std::unique_ptr<ObjectGraph> sourceGraph = readGraphStore(source_, source);
        destinationGraph = migrateGraph(*sourceGraph, manager);
    }
    // Reached only when every phase has succeeded: a policy that throws does so before this step
    // writes anything to the destination.
    writeGraphStore(*destinationGraph, destination);
}

std::unique_ptr<ObjectGraph> GraphMigrationStep::migrateGraph(ObjectGraph& source, MigrationManager& manager) const {
    auto destination = std::make_unique<ObjectGraph>(destination_);
    manager.setContexts(&source, destination.get());
    try {
        run(manager);
    } catch (...) {
        // The manager only borrows the two graphs. The destination graph is destroyed as the
        // exception leaves, so the manager must let go of it first.
        manager.setContexts(nullptr, nullptr);
        throw;
    }
    manager.setContexts(nullptr, nullptr);
    return destination;
}

void GraphMigrationStep::run(MigrationManager& manager) const {
    MappingModel mappings = mappings_;
    std::vector<std::unique_ptr<EntityMigrationPolicy>> policies;
    // Every policy is made, and every source entity looked up, before the first policy runs, so a
    // bad mapping fails with no work done. The loop also keeps policies[i] the policy of
    // mappings[i], which the phases below rely on.
    for (const EntityMapping& mapping : mappings) {
        std::unique_ptr<EntityMigrationPolicy> policy = policies_->make(mapping.policyClassName);
        if (!policy) {
            throw std::runtime_error("No migration policy class named " + mapping.policyClassName);
        }
        // Asked with findEntity(), which answers nullptr, because entityNamed() below would stop
        // the program instead of throwing.
        if (manager.sourceContext().model().findEntity(mapping.sourceEntityName) == nullptr) {
            throw std::runtime_error("The mapping " + mapping.name + " reads the unknown entity " +
                                     mapping.sourceEntityName);
        }
        policies.push_back(std::move(policy));
    }
    ObjectGraph& source = manager.sourceContext();
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        policies[i]->beginEntityMapping(mappings[i], manager);
        const GraphEntity& entity = source.model().entityNamed(mappings[i].sourceEntityName);
        for (GraphObject* object : source.objectsOfExactEntity(entity)) {
            policies[i]->createDestinationInstances(*object, mappings[i], manager);
        }
        policies[i]->endInstanceCreation(mappings[i], manager);
    }
    // Starts only when every mapping has made its instances, so a relationship may lead to an
    // object that a later mapping made.
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        for (GraphObject* destination : manager.destinationsOfMapping(mappings[i].name)) {
            // A policy of this phase may delete objects made earlier.
            if (!destination->isDeleted()) {
                policies[i]->createRelationships(*destination, mappings[i], manager);
            }
        }
        policies[i]->endRelationshipCreation(mappings[i], manager);
    }
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        policies[i]->performCustomValidation(mappings[i], manager);
    }
}

MappingModel inferMappingModel(const GraphModel& source, const GraphModel& destination) {
    MappingModel mappings;
    for (const auto& entity : destination.entities()) {
        // With source entities A and C and destination entities A and B, the result is the one
        // mapping AToA: B gets no mapping and C is never read.
        if (source.findEntity(entity->name()) != nullptr) {
            EntityMapping mapping;
            mapping.name = entity->name() + "To" + entity->name();
            mapping.sourceEntityName = entity->name();
            mapping.destinationEntityName = entity->name();
            mappings.push_back(std::move(mapping));
        }
    }
    return mappings;
}

}  // namespace plimo
