// What a migration step does with the objects of one entity mapping. The default
// operations make one destination object per source object (the same-name
// attributes with a value, then the mapping's own values), associate the two, and
// fill each destination relationship from the source relationship of the same
// name (or the one the mapping names) through the associations. Policies override
// the operations they need and call these where they build on them.
//
// Policies are found by their module-qualified class name in the registry
// ("PlimoCore.V13_ProjectMigration"), made fresh for each run of a step, and run on
// the step's thread. Any operation may throw; the step then fails.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Platform/Threading/Mutex.hpp"

namespace plimo {

class GraphObject;
class MigrationManager;
struct EntityMapping;

class EntityMigrationPolicy {
public:
    EntityMigrationPolicy() = default;
    virtual ~EntityMigrationPolicy() = default;
    EntityMigrationPolicy(const EntityMigrationPolicy&) = delete;
    EntityMigrationPolicy& operator=(const EntityMigrationPolicy&) = delete;

    virtual void beginEntityMapping(EntityMapping& mapping, MigrationManager& manager);
    virtual void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager);
    virtual void endInstanceCreation(EntityMapping& mapping, MigrationManager& manager);
    virtual void createRelationships(GraphObject& destination, EntityMapping& mapping, MigrationManager& manager);
    virtual void endRelationshipCreation(EntityMapping& mapping, MigrationManager& manager);
    virtual void performCustomValidation(EntityMapping& mapping, MigrationManager& manager);
};

// Sets on `destination` every attribute that `source` holds a value for under a
// name the destination's entity has. Relationships are not touched.
void copySharedAttributes(const GraphObject& source, GraphObject& destination);

class MigrationPolicyRegistry {
public:
    using Factory = std::function<std::unique_ptr<EntityMigrationPolicy>()>;

    // The registry of the process.
    static MigrationPolicyRegistry& shared();

    // Registers `factory` under `className`, replacing an earlier one.
    void add(std::string className, Factory factory);
    // A new policy of the class: the default policy for an empty name, nullptr for
    // a name nobody registered.
    std::unique_ptr<EntityMigrationPolicy> make(const std::string& className) const;

private:
    mutable Mutex mutex_;
    std::map<std::string, Factory, std::less<>> factories_ PLIMO_GUARDED_BY(mutex_);
};

}  // namespace plimo
