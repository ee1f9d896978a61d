/*
 * Wires the model versions, their migration steps and the policy classes together in three
 * registries. Policies go in first, then the versions, then the steps with hand-written mapping
 * models, and last a function that builds a step from two models when asked for one. The steps
 * find their policies through a pointer to the policy registry, so that registry must outlive the
 * step registry.
 */
#include "PlimoCore/Models/Migrations/ModelMigrations.hpp"

#include "Platform/Store/EntityMigrationPolicy.hpp"
#include "Platform/Store/GraphMigrationStep.hpp"
#include "Platform/Store/MigrationStepRegistry.hpp"

#include "PlimoCore/Models/Migrations/LegacyModels.hpp"
#include "PlimoCore/Models/Migrations/ModelStepPolicies.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ModelVersionRegistry.hpp"
#include "PlimoCore/Session/SessionManager.hpp"

namespace plimo {

void registerMigrationPolicies(MigrationPolicyRegistry& policies) {
    registerV13Policies(policies);
    registerV14Policies(policies);
    registerV15Policies(policies);
    registerV17Policies(policies);
    registerV20Policies(policies);
}

void registerModelMigrations(ModelVersionRegistry& versions, MigrationStepRegistry& steps,
                             MigrationPolicyRegistry& policies) {
    registerMigrationPolicies(policies);
    for (int version = kOldestLegacyModelVersion; version < kCurrentModelVersion; ++version) {
        // These versions exist only as the sources of steps: no store opens with them.
        versions.add({"DataModel " + std::to_string(version), version, [] { return nullptr; }});
    }
    // Takes the target version alone, because these steps go up by exactly one: add(13, ...)
    // registers the step from 12 to 13.
    const auto add = [&](int to, MappingModel mappings) {
        steps.add(
            to - 1, to,
            std::make_shared<GraphMigrationStep>(legacyModel(to - 1), legacyModel(to), std::move(mappings), &policies));
    };
    add(13, v13MappingModel());
    add(14, v14MappingModel());
    add(15, v15MappingModel());
    add(17, v17MappingModel());
    add(20, v20MappingModel());
    // Versions 16, 18 and 19 get no step above, so theirs come from here. The registry is captured
    // by reference and used whenever a step is inferred, long after this function has returned.
    steps.setInferrer([&policies](int from, int to) -> std::shared_ptr<const MigrationStep> {
        const std::shared_ptr<const GraphModel> source = legacyModel(from);
        const std::shared_ptr<const GraphModel> destination = legacyModel(to);
        // A version outside the known range has no model, and the null result says that no step
        // can be made.
        if (!source || !destination) {
            return nullptr;
        }
        return std::make_shared<GraphMigrationStep>(source, destination, inferMappingModel(*source, *destination),
                                                    &policies);
    });
}

void registerModelMigrations() {
    SessionManager& manager = SessionManager::sharedManager();
    registerModelMigrations(manager.modelVersionRegistry(), manager.migrationSteps(),
                            MigrationPolicyRegistry::shared());
}

}  // namespace plimo
