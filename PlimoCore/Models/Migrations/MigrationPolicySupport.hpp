// What the policies of the model steps share: the error that fails a step, the
// lookups of the object a mapping made, the sync-error reset, and small readers of
// values by key.
//
// Free functions; used on the migration's thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Store/EntityMigrationPolicy.hpp"
#include "Platform/Store/Value.hpp"

namespace plimo {

class GraphObject;
class MigrationManager;

// Throws ConfigError::migrationFailed (as std::system_error).
[[noreturn]] void failMigration();

// The first live destination that `mappingName` made from `source`; nullptr when none.
GraphObject* firstDestination(MigrationManager& manager, std::string_view mappingName, GraphObject& source);
// The first source from which `mappingName` made `destination`; nullptr when none.
GraphObject* firstSource(MigrationManager& manager, std::string_view mappingName, GraphObject& destination);

// Sets "syncError" to 0 when it holds the number 900; anything else stays.
void resetSyncError900(GraphObject& object);

// The text under `key`, or nullptr when the value is absent or no text.
const std::string* textValue(const GraphObject& object, std::string_view key);
// The object's "id" as text, "nil" when it has none.
std::string idText(const GraphObject& object);
// The user id the driver put in the manager's user info, or nullptr.
const std::string* userIDOf(const MigrationManager& manager);

// True, after logging the warning, when `type` is "COLOR" and `source` has no
// colours: such an asset is not migrated.
bool isColorAssetWithoutColors(const GraphObject& source, const std::string& type);

// The pieces of `permissions` between commas found in `words`, converted by it,
// with "change_own_status", each once (sorted).
std::string convertedKitWords(std::string_view permissions,
                              const std::map<std::string, std::string, std::less<>>& words);
// Sets a kit's "permissions" from what it carries: its own text trimmed and
// converted by `convert` when not blank, else its role's defaults, else the guest's.
void applyKitPermissions(GraphObject& kit, const std::function<std::string(std::string_view)>& convert);

// The current date and time, as a stored value.
Value now();
// `text` without white space and line breaks at both ends.
std::string trimmedText(std::string_view text);
// The pieces of `text` between every `separator` (no trimming; "" gives one piece).
std::vector<std::string> splitText(std::string_view text, char separator);
std::string joinedText(const std::vector<std::string>& pieces, std::string_view separator);

// Registers policy class T under "PlimoCore." + `name`.
template <typename T>
void addPolicy(MigrationPolicyRegistry& registry, const std::string& name) {
    registry.add("PlimoCore." + name, [] { return std::make_unique<T>(); });
}

}  // namespace plimo
