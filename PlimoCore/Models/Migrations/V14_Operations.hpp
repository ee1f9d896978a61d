// The operations that the policies of step 14 share: the store user's account, the
// cache of the spaces the step made (in the manager's user info under "scopes"),
// the lookup of a destination object by id, the conversions of permission texts
// to the words of model 14, and the order of spaces.
#pragma once

#include <string>
#include <string_view>

namespace plimo {

class GraphObject;
class MigrationManager;

// The store user's account in the source, found once per step by "userID" and
// kept under "source_user". Throws migrationFailed without a user id or account.
GraphObject& sourceUser(MigrationManager& manager);
// Puts `scope` in the cache under its id; throws migrationFailed when it has none.
void cacheScope(MigrationManager& manager, GraphObject& scope);
// The cached space of `id`, or nullptr. Never fetches.
GraphObject* cachedScope(const MigrationManager& manager, const std::string& id);
// The first destination object of the entity whose "id" is `id`, or nullptr.
GraphObject* destinationObject(MigrationManager& manager, std::string_view entityName, const std::string& id);

// The known words converted, "change_own_status" added, each once (sorted).
std::string convertKitPermissions(std::string_view permissions);
// The known words converted in order (repeats stay), "manage_resources" added
// after "manage_billing"; unknown words drop out.
std::string convertScopePermissions(std::string_view permissions);
// The default permission text of a kit role word, or nullptr for another word.
const std::string* kitRoleDefaultPermissions(std::string_view role);

// The order of spaces after step 14, a strict weak order: the personal space
// (`personalID`) first, spaces without id last, named spaces by name before
// unnamed ones.
struct ScopeOrder {
    std::string personalID;
    bool operator()(const GraphObject* a, const GraphObject* b) const;
};

}  // namespace plimo
