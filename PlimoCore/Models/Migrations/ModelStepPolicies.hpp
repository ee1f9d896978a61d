// The model steps with policies of their own: for each, the registration of its
// policy classes (under "PlimoCore." + the class name) and its mapping model, the
// entity mappings in the order they run.
#pragma once

#include "Platform/Store/EntityMapping.hpp"

namespace plimo {

class MigrationPolicyRegistry;

void registerV13Policies(MigrationPolicyRegistry& registry);
MappingModel v13MappingModel();
void registerV14Policies(MigrationPolicyRegistry& registry);
MappingModel v14MappingModel();
void registerV15Policies(MigrationPolicyRegistry& registry);
MappingModel v15MappingModel();
void registerV17Policies(MigrationPolicyRegistry& registry);
MappingModel v17MappingModel();
void registerV20Policies(MigrationPolicyRegistry& registry);
MappingModel v20MappingModel();

// An entity mapping "<source>To<destination>" between the entities of those names.
EntityMapping entityMapping(const std::string& source, const std::string& destination,
                            const std::string& policyClass = {});

}  // namespace plimo
