// One entity mapping of a migration step: under its name, it hands every object of
// exactly one source entity to a policy (named by its module-qualified class name;
// empty for the default policy), which makes objects of the destination entity.
// Beyond the same-name attributes, the mapping may give values of its own for
// destination attributes, and name the source relationship that fills a
// destination relationship of another name. Its user info lives for one run.
//
// A plain value; each run of a step works on its own copy.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Store/Value.hpp"

namespace plimo {

class GraphObject;
class MigrationManager;

struct EntityMapping {
    using ValueExpression = std::function<Value(const GraphObject& source, MigrationManager& manager)>;

    std::string name;
    std::string sourceEntityName;
    std::optional<std::string> destinationEntityName;  // none: the policy decides what it makes
    std::string policyClassName;
    // Destination attribute → its value, applied in order after the same-name copy.
    std::vector<std::pair<std::string, ValueExpression>> attributeValues;
    // Destination relationship → the source relationship that fills it, where the
    // names differ (relationships of the same name need no entry); an empty name
    // leaves the relationship to be filled from its inverse.
    std::map<std::string, std::string> relationshipSources;
    std::map<std::string, std::any, std::less<>> userInfo;
};

// The entity mappings of one step, in the order they run.
using MappingModel = std::vector<EntityMapping>;

}  // namespace plimo
