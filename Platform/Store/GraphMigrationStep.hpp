// A migration step that runs on object graphs: it loads the source store as a
// read-only graph, runs the step's entity mappings through their policies in the
// phases a step has (every mapping's instance creation in order, then every
// mapping's relationships, then every mapping's validation) and writes the
// destination graph as a store of the next version, in one transaction.
//
// The step itself is immutable and may be shared; each run works on its own copy
// of the mapping model and its own policies, on the calling thread.
#pragma once

#include <memory>

#include "Platform/Store/EntityMapping.hpp"
#include "Platform/Store/GraphModel.hpp"
#include "Platform/Store/MigrationStep.hpp"
#include "Platform/Store/ObjectGraph.hpp"

namespace plimo {

class MigrationPolicyRegistry;

class GraphMigrationStep : public MigrationStep {
public:
    // Policies come from `policies` (the process's registry when nullptr), which must
    // outlive the step.
    GraphMigrationStep(std::shared_ptr<const GraphModel> source, std::shared_ptr<const GraphModel> destination,
                       MappingModel mappings, const MigrationPolicyRegistry* policies = nullptr);

    // Throws what a policy throws, std::runtime_error for a mapping whose policy class
    // nobody registered or whose source entity the source model lacks, and what
    // reading and writing the stores throw.
    void migrate(const std::filesystem::path& source, const std::filesystem::path& destination,
                 MigrationManager& manager) const override;

    // Runs the step on `source`, a read-only graph of sourceModel() (read from its
    // store, or a previous step's result settled with settleAsStored()), and returns
    // the destination graph of destinationModel(), as the step would write it. Throws
    // as migrate() does; `source` is unchanged either way.
    std::unique_ptr<ObjectGraph> migrateGraph(ObjectGraph& source, MigrationManager& manager) const;

    // Runs the phases on graphs already in memory: fills `manager`'s destination
    // context from its source context.
    void run(MigrationManager& manager) const;

    const std::shared_ptr<const GraphModel>& sourceModel() const { return source_; }
    const std::shared_ptr<const GraphModel>& destinationModel() const { return destination_; }

    const MappingModel& mappings() const { return mappings_; }

private:
    std::shared_ptr<const GraphModel> source_;
    std::shared_ptr<const GraphModel> destination_;
    MappingModel mappings_;
    const MigrationPolicyRegistry* policies_;
};

// The mapping of a step between two models that needs no policies: an entity
// mapping "<Name>To<Name>" for every entity both models have, which carries the
// same-name attributes and relationships over; attributes the source lacks start
// at their defaults, entities the destination lacks are dropped.
MappingModel inferMappingModel(const GraphModel& source, const GraphModel& destination);

}  // namespace plimo
