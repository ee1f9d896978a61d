// Puts the data model's history into the shared session manager: the model
// versions "DataModel 12" to "DataModel 19", the steps between them and to the
// current model (13, 14, 15, 17 and 20 with their policies, the others inferred
// from the two models), and every policy class under its module-qualified name.
// A program calls it once at start, before any store is opened; calling it again
// changes nothing. Any thread.
#pragma once

namespace plimo {

class MigrationPolicyRegistry;
class MigrationStepRegistry;
class ModelVersionRegistry;

void registerModelMigrations();
// Registers into the given registries (tests).
void registerModelMigrations(ModelVersionRegistry& versions, MigrationStepRegistry& steps,
                             MigrationPolicyRegistry& policies);
// Registers the policy classes of every step alone.
void registerMigrationPolicies(MigrationPolicyRegistry& policies);

}  // namespace plimo
