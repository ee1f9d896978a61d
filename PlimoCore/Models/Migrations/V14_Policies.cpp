// Step 14 (model 13 to 14): the catalog is reorganised around spaces. Teams become
// spaces "team_" + id, projects become kits (a personal project's kit goes to the
// space "account_" + its owner's id), team and project members become space and
// kit members, collections become groups, and the kit store's kits, collections
// and assets become resource kits, groups and assets with a purchase record each.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/ObjectGraph.hpp"

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Migrations/MigrationPolicySupport.hpp"
#include "PlimoCore/Models/Migrations/ModelStepPolicies.hpp"
#include "PlimoCore/Models/Migrations/V14_Operations.hpp"

namespace plimo {
namespace {

using ScopeCache = std::map<std::string, GraphObject*>;
using TextCounts = std::unordered_map<std::string, std::int64_t>;

// How many live objects of `entityName` that match `predicate` hold each text at `path`.
TextCounts countsByText(const ObjectGraph& graph, std::string_view entityName, std::string_view path,
                        const ObjectGraph::Predicate& predicate) {
    TextCounts counts;
    // Objects without a text at the path are left out, so a kit that nothing points to has no
    // entry, and countOf turns that into 0.
    for (const GraphObject* object : graph.fetch(entityName, predicate)) {
        const Value value = valueAtPath(*object, path);
        if (const std::string* text = value.text()) {
            ++counts[*text];
        }
    }
    return counts;
}

std::int64_t countOf(const TextCounts& counts, const std::string& text) {
    const auto found = counts.find(text);
    return found == counts.end() ? 0 : found->second;
}

// The words a space permission may become. All but "create_project" keep their spelling, yet they
// must be listed, because a word that is not in the table is dropped.
const std::map<std::string, std::string, std::less<>> kScopeWords = {
    {"create_project", "create_kit"},
    {"delete", "delete"},
    {"edit", "edit"},
    {"invite_user", "invite_user"},
    {"revoke_invitation", "revoke_invitation"},
    {"change_user_role", "change_user_role"},
    {"remove_user", "remove_user"},
    {"remove_self", "remove_self"},
    {"manage_billing", "manage_billing"},
};

// The four collection words become group words and the others stay. Some words in
// kitRoleDefaultPermissions, such as "view_all_content", are not listed here, so those default
// texts must not be run through this table.
const std::map<std::string, std::string, std::less<>> kKitWords = {
    {"view", "view"},
    {"search_assets", "search_assets"},
    {"edit", "edit"},
    {"archive", "archive"},
    {"delete", "delete"},
    {"manage_sharelinks", "manage_sharelinks"},
    {"change_member_role", "change_member_role"},
    {"change_own_status", "change_own_status"},
    {"create_collection", "create_group"},
    {"delete_collection", "delete_group"},
    {"archive_collection", "archive_group"},
    {"edit_collection", "edit_group"},
    {"create_assets", "create_assets"},
    {"delete_assets", "delete_assets"},
};

constexpr const char* kOwnerPermissions =
    "create_kit,edit,delete,invite_user,revoke_invitation,change_user_role,remove_user,manage_billing,manage_resources";

// The role word written for an old team's role word, and the role's default text.
std::pair<std::string, std::string> scopeRole(const std::string* word) {
    // The words are compared exactly. A missing or unknown role ends in the last line with the
    // weakest role, so unexpected input never gains rights.
    if (word != nullptr && *word == "owner") {
        return {"owner", kOwnerPermissions};
    }
    if (word != nullptr && *word == "admin") {
        return {"admin", "create_kit,invite_user,revoke_invitation,change_user_role,remove_user,remove_self"};
    }
    if (word != nullptr && *word == "member") {
        return {"member", "remove_self"};
    }
    return {"limited_member", "remove_self"};
}

int64_t numberOrZero(const GraphObject& object, std::string_view key) {
    const Value& value = object.value(key);
    return value.isNumber() ? value.toInt64() : 0;
}

// The object is in the destination as soon as this returns, so the policies below finish their
// skip checks before calling it. Callers then overwrite what must differ from the source and
// record the pair themselves where they need one.
GraphObject& insertCopy(MigrationManager& manager, const std::string& entity, const GraphObject& source) {
    GraphObject& destination = manager.destinationContext().insert(entity);
    copySharedAttributes(source, destination);
    return destination;
}

// True when `status` of `object` is one of the two words.
bool statusIs(const std::string& status, std::string_view a, std::string_view b) { return status == a || status == b; }

// The fallbacks that callers pass for a status, such as "INVALID", match no accepted word. An
// object without a status is thus skipped by the same test as one with a wrong status, and the log
// shows why.
std::string textOr(const GraphObject& object, std::string_view key, const std::string& fallback) {
    const std::string* text = textValue(object, key);
    return text != nullptr ? *text : fallback;
}

// Turns projects into kits and gives each a space. Creation notes the source team or account that
// owns each kit, endInstanceCreation hands those notes to the mapping, and createRelationships
// turns the owner into a space. Validation then removes kits that got no space and fills in
// missing counts.
class V14_KitPolicy : public EntityMigrationPolicy {
public:
    V14_KitPolicy() { log::debug("kit policy init"); }

    void beginEntityMapping(EntityMapping& mapping, MigrationManager& manager) override {
        EntityMigrationPolicy::beginEntityMapping(mapping, manager);
        // Starts the step with an empty space cache. This mapping has to begin before the team
        // mapping, because beginning later would throw away the team spaces already cached.
        manager.setUserInfoValue(ScopeCache{}, "scopes");
    }

    void createDestinationInstances(GraphObject& project, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* id = textValue(project, "id");
        if (!mapping.destinationEntityName || id == nullptr || *id == "EXAMPLE_KIT") {
            return;
        }
        const std::string status = textOr(project, "status", "INVALID");
        if (!statusIs(status, "active", "archived")) {
            log::debug("Skipped kit for migration for " + *id + ", status: " + status);
            return;
        }
        // An inactive membership still lets the project through; it is a missing or different word
        // that stops it.
        const std::string joinStatus = textOr(project, "joinStatus", "INVALID");
        if (!statusIs(joinStatus, "active", "inactive")) {
            log::debug("Skipped kit for migration for " + *id + ", joinStatus: " + joinStatus);
            return;
        }
        // The team comes first, so a project with both a team and an owner goes to the team's
        // space. A personal project without an owner is given to the store user's account, and
        // sourceUser fails the step when that account cannot be found.
        GraphObject* owner = project.object("team");
        if (owner == nullptr) {
            owner = project.object("owner");
        }
        const std::string* membership = textValue(project, "membership");
        if (owner == nullptr && membership != nullptr && *membership == "personal") {
            owner = &sourceUser(manager);
        }
        if (owner == nullptr) {
            log::warning("Skipping kit migration for kit: " + *id + ", " + project.description() + ".");
            return;
        }
        // Noted after the last skip check, so the map holds owners of projects that do become
        // kits. The key is the project id, which the kit is looked up by later; the value points
        // into the source graph.
        kitOwners_[*id] = owner;

        GraphObject& kit = insertCopy(manager, *mapping.destinationEntityName, project);
        // Works on the permissions and role just copied into the kit, so it has to follow the
        // insert.
        applyKitPermissions(kit, convertKitPermissions);
        // The counts have other names in the new model, so they are carried over by hand. A
        // "memberCount" of 7 gives a "count_members" of 7, and one that is not a number gives 0.
        kit.set("count_members", numberOrZero(project, "memberCount"));
        kit.set("count_size", numberOrZero(project, "size"));
        kit.set("count_groups", numberOrZero(project, "collectionCount"));
        kit.set("count_assets", numberOrZero(project, "assetCount"));
        // From here on gaps alone are filled: a value that came with the copy is kept.
        if (kit.value("shouldSync").isNull()) {
            kit.set("shouldSync", true);
        }
        if (kit.value("syncError").isNull()) {
            kit.set("syncError", 0);
        }
        if (kit.value("createdAt").isNull()) {
            kit.set("createdAt", now());
        }
        if (kit.value("contentUpdated").isNull()) {
            // Falls back from the content date to the update date and then to the present, taking
            // the first that really is a date.
            const Value& contentUpdated = project.value("contentUpdated");
            const Value& updatedAt = project.value("updatedAt");
            kit.set("contentUpdated", contentUpdated.date() != nullptr ? contentUpdated
                                      : updatedAt.date() != nullptr    ? updatedAt
                                                                       : now());
        }
        // Teams, members and groups ask for this pair under "ProjectToKit" to learn whether their
        // project was migrated.
        manager.associate(project, kit, mapping.name);
    }

    void endInstanceCreation(EntityMapping& mapping, MigrationManager& manager) override {
        EntityMigrationPolicy::endInstanceCreation(mapping, manager);
        // Stores a copy of the map with the mapping. createRelationships reads that copy, so it
        // does not depend on this object's own field.
        mapping.userInfo["kitOwners"] = kitOwners_;
    }

    // Replaces the default linking for kits. Team spaces come from the creation phase of a mapping
    // that is listed after this one, so this needs all mappings to have created their objects
    // before relationships are made.
    void createRelationships(GraphObject& kit, EntityMapping& mapping, MigrationManager& manager) override {
        const auto entry = mapping.userInfo.find("kitOwners");
        const auto* owners = entry == mapping.userInfo.end()
                                 ? nullptr
                                 : std::any_cast<std::map<std::string, GraphObject*>>(&entry->second);
        if (owners == nullptr) {
            log::debug("Owner dictionary missing for kit relation creation");
            failMigration();
        }
        const std::string id = textOr(kit, "id", "Unknown");
        const auto found = owners->find(id);
        GraphObject* owner = found == owners->end() ? nullptr : found->second;
        const std::string* ownerID = owner == nullptr ? nullptr : textValue(*owner, "id");
        // Creation noted an owner for each kit it made, so a kit without one means the bookkeeping
        // is broken. The step fails here instead of leaving the kit out.
        if (ownerID == nullptr) {
            log::debug("Unable to find owner for kit: " + id);
            failMigration();
        }
        if (owner->entityName() == "Account") {
            const std::string scopeID = "account_" + *ownerID;
            // The first kit of an account makes the space and later ones share it. With two
            // projects owned by account "7", the first inserts and caches "account_7" and the
            // second just links to it.
            if (GraphObject* cached = cachedScope(manager, scopeID)) {
                kit.setObject("scope", cached);
                return;
            }
            // The account's attributes are copied first, and the lines below then replace its id
            // with the prefixed one. No pair is recorded for this space, so it is found through
            // the cache and not through the manager.
            GraphObject& scope = insertCopy(manager, "Scope", *owner);
            scope.set("id", scopeID);
            scope.set("uuid", scopeID);
            const std::string* userID = userIDOf(manager);
            // A personal project may belong to somebody else's account. The store user then gets a
            // space with the weakest role, whose one right is to leave.
            const bool isOwner = userID != nullptr && *userID == *ownerID;
            scope.set("role", isOwner ? "owner" : "limited_member");
            scope.set("permissions", isOwner ? kOwnerPermissions : "remove_self");
            scope.set("status", "active");
            scope.set("joinStatus", "active");
            scope.set("createdAt", now());
            scope.set("updatedAt", now());
            kit.setObject("scope", &scope);
            // Must come after the id is set, since the cache is keyed by it. Purchases also find
            // the store user's space here when their own relationships are made.
            cacheScope(manager, scope);
        } else if (owner->entityName() == "Team") {
            // The cache has no space for a team that was skipped, for example a deleted one. The
            // link is then null and performCustomValidation removes the kit.
            kit.setObject("scope", cachedScope(manager, "team_" + *ownerID));
        }
    }

    void endRelationshipCreation(EntityMapping& mapping, MigrationManager& manager) override {
        // The notes point into the source graph and have no use once kits are linked, so both the
        // field and the mapping's copy are emptied.
        kitOwners_.clear();
        mapping.userInfo.clear();
        EntityMigrationPolicy::endRelationshipCreation(mapping, manager);
    }

    void performCustomValidation(EntityMapping&, MigrationManager& manager) override {
        ObjectGraph& destination = manager.destinationContext();
        std::optional<TextCounts> activeAssets;
        std::optional<TextCounts> activeGroups;
        // The loop runs over a list fetched beforehand, which is why a kit can be removed inside
        // it.
        for (GraphObject* kit : destination.fetch("Kit")) {
            if (kit->object("scope") == nullptr) {
                destination.remove(*kit);
                continue;
            }
            const std::string* id = textValue(*kit, "id");
            if (id == nullptr) {
                continue;
            }
            // A positive count from the old project is trusted and kept; zero or a missing number
            // is replaced by counting. With "count_assets" at 0 and 12 active assets in active
            // groups, the kit gets 12, while a stored 5 stays 5.
            const Value assets = kit->value("count_assets");
            const Value groups = kit->value("count_groups");
            // Counted for every kit in one pass, when the first kit needs them: removing
            // a kit changes none of what they count.
            if (!(assets.isNumber() && assets.toDouble() > 0) && !activeAssets) {
                activeAssets =
                    countsByText(destination, "Asset", "group.kitID",
                                 allOf({keyEquals("status", "active"), keyEquals("group.status", "active")}));
            }
            if (!(groups.isNumber() && groups.toDouble() > 0) && !activeGroups) {
                activeGroups = countsByText(destination, "Group", "kitID", keyEquals("status", "active"));
            }
            // The dereference relies on the condition above: whenever the stored number is not
            // usable, the map has been built. The two conditions must change together.
            const std::int64_t assetCount =
                assets.isNumber() && assets.toDouble() > 0 ? assets.toInt64() : countOf(*activeAssets, *id);
            const std::int64_t groupCount =
                groups.isNumber() && groups.toDouble() > 0 ? groups.toInt64() : countOf(*activeGroups, *id);
            kit->set("count_assets", assetCount);
            kit->set("count_groups", groupCount);
        }
    }

private:
    std::map<std::string, GraphObject*> kitOwners_;
};

// Copies every account as it is. The recorded pair lets V14_KitMemberPolicy find the new account
// under "AccountToAccount".
class V14_AccountPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& account, EntityMapping& mapping, MigrationManager& manager) override {
        if (!mapping.destinationEntityName) {
            return;
        }
        GraphObject& made = insertCopy(manager, *mapping.destinationEntityName, account);
        manager.associate(account, made, mapping.name);
    }
};

// Turns teams into spaces and caches them for the kits. The project mapping must have created its
// kits first, because a team the user is not active in is kept or skipped depending on them.
// Validation later orders all spaces and writes their counts.
class V14_TeamPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& team, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* id = textValue(team, "id");
        if (!mapping.destinationEntityName || id == nullptr) {
            return;
        }
        const std::string* status = textValue(team, "status");
        if (status != nullptr && *status == "deleted") {
            log::warning("Skipping team migration ID: " + *id + ", team has been deleted.");
            return;
        }
        const std::string* joinStatusText = textValue(team, "joinStatus");
        Value joinStatus = joinStatusText != nullptr ? Value(*joinStatusText) : Value();
        // The role supplies a default permission text, which the team's own text replaces when
        // there is one, even an empty one.
        auto [role, permissions] = scopeRole(textValue(team, "role"));
        if (const std::string* own = textValue(team, "permissions")) {
            permissions = *own;
        }
        if (joinStatusText != nullptr && *joinStatusText == "active") {
            permissions = convertScopePermissions(permissions);
        } else {
            // The user is not an active member, yet a project of this team may have become a kit,
            // and that kit needs a space to survive validation. The space is then made with an
            // active join status but the weakest role. Without such a kit the team is skipped.
            if (manager.destinationInstances("ProjectToKit", team.objects("projects")).empty()) {
                return;
            }
            joinStatus = "active";
            role = "limited_member";
            permissions = "remove_self";
        }
        GraphObject& scope = insertCopy(manager, *mapping.destinationEntityName, team);
        // The prefix keeps teams and accounts apart: team "7" becomes "team_7" and account "7"
        // becomes "account_7". Kits and space members build the same text to refer to the space,
        // so the form must stay the same in all of them.
        scope.set("id", "team_" + *id);
        scope.set("uuid", "team_" + *id);
        scope.set("joinStatus", joinStatus);
        scope.set("role", role);
        scope.set("permissions", permissions);
        const Value& created = team.value("sub_createdAt");
        // Chosen once and used twice, so a space without a usable date gets the same moment as its
        // creation and update time.
        const Value date = created.date() != nullptr ? created : now();
        scope.set("createdAt", date);
        scope.set("updatedAt", date);
        scope.set("lastSync", now());
        cacheScope(manager, scope);
        manager.associate(team, scope, mapping.name);
    }

    // Runs over all spaces, including the personal ones that V14_KitPolicy made, and not just
    // those made from teams. The user id is required because the personal space is recognised by
    // it.
    void performCustomValidation(EntityMapping&, MigrationManager& manager) override {
        const std::string* userID = userIDOf(manager);
        if (userID == nullptr) {
            failMigration();
        }
        ObjectGraph& destination = manager.destinationContext();
        std::vector<GraphObject*> scopes = destination.fetch("Scope");
        // Stable, so spaces that compare equal keep the order in which they were fetched.
        std::stable_sort(scopes.begin(), scopes.end(), ScopeOrder{"account_" + *userID});
        // Read once before the loop, so the differences between the spaces' times come from their
        // positions alone.
        const Date validated = *now().date();
        const std::vector<Value> liveStatuses = {Value("active"), Value("archived")};
        for (std::size_t i = 0; i < scopes.size(); ++i) {
            GraphObject& scope = *scopes[i];
            const Value id = scope.value("id");
            // Counts an asset when it is active or archived, has been synced, and sits in a live
            // group of a live kit of this space that is set to sync. One failing link in that
            // chain leaves it out.
            const std::size_t assets = destination.count(
                "Asset", allOf({keyIn("status", liveStatuses),
                                [](const GraphObject& asset) { return !asset.value("lastSync").isNull(); },
                                keyIn("group.status", liveStatuses), keyEquals("group.kit.shouldSync", 1),
                                keyIn("group.kit.status", liveStatuses), keyEquals("group.kit.scope.id", id)}));
            const std::size_t kits = destination.count("Kit", keyEquals("scope.id", id));
            // Position and time tell the same story: the first space gets the full time and the
            // third a time two seconds earlier, so sorting by latest use gives the same order as
            // "displayOrder".
            scope.set("lastUsed", validated - std::chrono::seconds(i));
            scope.set("displayOrder", static_cast<std::int64_t>(i));
            scope.set("count_asset_estimate", static_cast<std::int64_t>(assets));
            scope.set("count_assets", static_cast<std::int64_t>(assets));
            scope.set("count_kits", static_cast<std::int64_t>(kits));
        }
    }
};

// Carries over active team members. The links to space and account are left to the default linking
// with the sources named in v14MappingModel, and validation removes members for which one of them
// is missing.
class V14_ScopeMemberPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& member, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* status = textValue(member, "status");
        if (status == nullptr || *status != "active") {
            log::debug("Skipping scope revoked scope member");
            return;
        }
        const std::string* teamID = textValue(member, "teamID");
        if (!mapping.destinationEntityName || teamID == nullptr) {
            return;
        }
        GraphObject& made = insertCopy(manager, *mapping.destinationEntityName, member);
        // Must match the id that V14_TeamPolicy writes for the space.
        made.set("scopeID", "team_" + *teamID);
        const std::string* permissions = textValue(made, "permissions");
        // A member without a permission text gets an empty one, where V14_KitMemberPolicy leaves
        // the value missing.
        made.set("permissions", permissions != nullptr ? convertScopePermissions(*permissions) : std::string());
        manager.associate(member, made, mapping.name);
    }

    void performCustomValidation(EntityMapping&, MigrationManager& manager) override {
        ObjectGraph& destination = manager.destinationContext();
        // A member can lose its space because its team was skipped, so this check has to wait
        // until relationships exist.
        const std::vector<GraphObject*> incomplete =
            destination.fetch("ScopeMember", anyOf({keyIsNil("scope"), keyIsNil("account")}));
        log::debug("Removing " + std::to_string(incomplete.size()) + " scope members missing scope or account ");
        for (GraphObject* member : incomplete) {
            destination.remove(*member);
        }
    }
};

// Turns project members into kit members. Creation writes the kit's id into the member, and
// createRelationships later finds the kit by that id.
class V14_KitMemberPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& member, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* status = textValue(member, "status");
        if (status == nullptr || !statusIs(*status, "active", "inactive")) {
            log::debug("Skipping project member, status was not active or inactive");
            return;
        }
        const std::string* projectID = textValue(member, "projectID");
        const GraphObject* account = member.object("account");
        if (!mapping.destinationEntityName || projectID == nullptr || account == nullptr ||
            textValue(*account, "id") == nullptr) {
            return;
        }
        // This check applies when the member has a project object. Without one the member is still
        // made from its "projectID", and the search for the kit is left to createRelationships.
        if (GraphObject* project = member.object("project")) {
            if (firstDestination(manager, "ProjectToKit", *project) == nullptr) {
                log::debug("Skipping project member, project was not migrated");
                return;
            }
        }
        GraphObject& made = insertCopy(manager, *mapping.destinationEntityName, member);
        // Used without a prefix, because kits keep the id of the project they were copied from.
        made.set("kitID", *projectID);
        if (const std::string* permissions = textValue(made, "permissions")) {
            made.set("permissions", convertKitPermissions(*permissions));
        }
        manager.associate(member, made, mapping.name);
    }

    // Replaces the default linking without calling it, so account and kit are the relationships
    // set here. It goes back to the source member, because the account is reached through the old
    // object.
    void createRelationships(GraphObject& member, EntityMapping& mapping, MigrationManager& manager) override {
        GraphObject* source = firstSource(manager, mapping.name, member);
        if (source == nullptr) {
            log::warning("Failed to find source instant for kit member: " + member.description());
            return;
        }
        GraphObject* account = source->object("account");
        if (account == nullptr) {
            return;
        }
        // Null when the account was not migrated, which leaves the member without an account.
        member.setObject("account", firstDestination(manager, "AccountToAccount", *account));
        const std::string* kitID = textValue(member, "kitID");
        if (kitID == nullptr) {
            return;
        }
        member.setObject("kit", destinationObject(manager, "Kit", *kitID));
    }
};

// Turns active and archived collections into groups. A collection whose project did not become a
// kit is skipped, and its assets are then skipped too, since V14_AssetPolicy asks for this
// mapping's result.
class V14_GroupPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& collection, EntityMapping& mapping,
                                    MigrationManager& manager) override {
        if (!mapping.destinationEntityName) {
            return;
        }
        const std::string status = textOr(collection, "status", "Invalid");
        if (!statusIs(status, "active", "archived")) {
            log::debug("Skipping group migration, status " + status);
            return;
        }
        if (GraphObject* project = collection.object("project")) {
            if (firstDestination(manager, "ProjectToKit", *project) == nullptr) {
                log::debug("Skipping group migration, parent kit was not migrated");
                return;
            }
        }
        GraphObject& group = insertCopy(manager, *mapping.destinationEntityName, collection);
        group.set("kitID", collection.value("projectID"));
        // Taken from the source, so it includes assets that V14_AssetPolicy later skips.
        group.set("count_assets", static_cast<std::int64_t>(collection.objects("assets").size()));
        if (group.value("syncError").isNull()) {
            group.set("syncError", 0);
        }
        manager.associate(collection, group, mapping.name);
    }
};

// Migrates active and archived assets that have a type, a collection id and, where a collection
// object exists, a migrated group. The checks run before the insert, so a skipped asset leaves no
// object behind.
class V14_AssetPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        if (!mapping.destinationEntityName) {
            return;
        }
        const std::string status = textOr(source, "status", "Invalid");
        if (!statusIs(status, "active", "archived")) {
            log::debug("Skipping asset migration, status " + status);
            return;
        }
        const std::string* type = textValue(source, "type");
        if (type == nullptr) {
            return;
        }
        if (isColorAssetWithoutColors(source, *type)) {
            return;
        }
        // Needs the collections to have been mapped already; otherwise the lookup finds no group
        // and the asset is skipped.
        if (GraphObject* collection = source.object("collection")) {
            if (firstDestination(manager, "CollectionToGroup", *collection) == nullptr) {
                log::debug("Skipping asset migration, parent group was not migrated");
                return;
            }
        }
        const std::string* collectionID = textValue(source, "collectionID");
        if (collectionID == nullptr) {
            log::debug("Asset missing collectionID");
            return;
        }
        GraphObject& asset = insertCopy(manager, *mapping.destinationEntityName, source);
        // The source's value itself: the text is shared, not copied for every asset.
        asset.set("groupID", source.value("collectionID"));
        if (*type == "COLOR") {
            asset.set("isDownloaded", true);
        }
        const Value& syncError = asset.value("syncError");
        // Anything that is not a number is set to 0 and so is 4200; other error numbers survive
        // the step.
        if (!syncError.isNumber() || syncError.toDouble() == 4200) {
            asset.set("syncError", 0);
        }
        manager.associate(source, asset, mapping.name);
    }
};

// Links a resource group straight to its kit. The old model went from collection to kit version to
// store kit; this follows that path, finds the resource kit made from the store kit, and keeps the
// version's number on the group. Creation is the default one.
class V14_ResourceGroupPolicy : public EntityMigrationPolicy {
public:
    void createRelationships(GraphObject& group, EntityMapping& mapping, MigrationManager& manager) override {
        GraphObject* source = firstSource(manager, mapping.name, group);
        if (source == nullptr) {
            log::warning("Unable to find destination instnance for group: " + idText(group));
            manager.destinationContext().remove(group);
            return;
        }
        GraphObject* kitVersion = source->object("kitVersion");
        // Each step tolerates a missing object, so a gap anywhere in the path ends in a null
        // version or kit and in the single check below.
        const Value version = kitVersion == nullptr ? Value() : kitVersion->value("version");
        GraphObject* storeKit = kitVersion == nullptr ? nullptr : kitVersion->object("mpKit");
        GraphObject* resourceKit =
            storeKit == nullptr ? nullptr : firstDestination(manager, "KitToResourceKit", *storeKit);
        // Both are needed: a group with a kit but no version number is removed like one without a
        // kit.
        if (version.isNumber() && resourceKit != nullptr) {
            group.setObject("kit", resourceKit);
            group.set("version", version);
            return;
        }
        log::warning("Unable to find ResourceKit for destination group: " + idText(group));
        manager.destinationContext().remove(group);
    }
};

// Creates a resource asset when its collection became a group, and later gives it the group's kit
// and version. The group mapping must run before this one in both phases.
class V14_ResourceAssetPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        GraphObject* collection = source.object("collection");
        if (collection != nullptr &&
            firstDestination(manager, "KitCollectionToResourceGroup", *collection) != nullptr) {
            EntityMigrationPolicy::createDestinationInstances(source, mapping, manager);
            return;
        }
        log::warning("KitAsset missing resource group or was not migrated to V14");
    }

    void createRelationships(GraphObject& asset, EntityMapping& mapping, MigrationManager& manager) override {
        // The default linking comes first because it sets "group" from the old "collection", and
        // the rest works from that group.
        EntityMigrationPolicy::createRelationships(asset, mapping, manager);
        GraphObject* group = asset.object("group");
        if (group == nullptr) {
            log::warning("Resource asset missing group after default relationship creation: " + idText(asset));
            manager.destinationContext().remove(asset);
            return;
        }
        // V14_ResourceGroupPolicy sets these two on the group in its own createRelationships. If
        // the asset mapping ran first they would still be empty and the assets would be removed.
        if (group->value("version").isNumber() && group->object("kit") != nullptr) {
            asset.setObject("group", group);
            asset.setObject("kit", group->object("kit"));
            asset.set("version", group->value("version"));
            return;
        }
        log::warning("Unable to find ResourceKit for destination asset: " + idText(asset));
        manager.destinationContext().remove(asset);
    }
};

// Makes a purchase record for each store kit, in the name of the store user. The same source kits
// were already mapped to resource kits, and this mapping needs that result. Where other policies
// skip an object, missing data here fails the whole step.
class V14_ResourcePurchasePolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& storeKit, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* userID = userIDOf(manager);
        if (userID == nullptr) {
            failMigration();
        }
        GraphObject* resourceKit =
            storeKit.entityName() == "Kit" ? firstDestination(manager, "KitToResourceKit", storeKit) : nullptr;
        const std::string* kitID = textValue(storeKit, "id");
        if (resourceKit == nullptr || kitID == nullptr) {
            log::error("Missing kit details when creating purchase");
            failMigration();
        }
        GraphObject& purchase = insertCopy(manager, "ResourcePurchase", storeKit);
        // For user "7" and kit "k1" this gives "account_7_k1", so a user has one record per kit.
        // The copied kit id is overwritten, which is why it is kept in "kitID" as well.
        purchase.set("id", "account_" + *userID + "_" + *kitID);
        purchase.set("kitID", *kitID);
        purchase.setObject("kit", resourceKit);
        purchase.set("scopeID", "account_" + *userID);
        purchase.set("status", "active");
        manager.associate(storeKit, purchase, mapping.name);
    }

    void createRelationships(GraphObject& purchase, EntityMapping&, MigrationManager& manager) override {
        if (const std::string* scopeID = textValue(purchase, "scopeID")) {
            // The personal space is made in V14_KitPolicy::createRelationships, when a kit belongs
            // to the user's account. This must run after it. Without such a kit the lookup gives
            // null and validation removes the purchase.
            purchase.setObject("scope", cachedScope(manager, *scopeID));
        }
    }

    void performCustomValidation(EntityMapping&, MigrationManager& manager) override {
        ObjectGraph& destination = manager.destinationContext();
        for (GraphObject* purchase : destination.fetch("ResourcePurchase", keyIsNil("scope"))) {
            destination.remove(*purchase);
        }
    }
};

// Links a colour to the new form of its asset and drops it when there is none. Both asset mappings
// have to come before this one.
class V14_ColorPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        GraphObject* asset = source.object("asset");
        if (asset == nullptr) {
            return;
        }
        // The kind of the old asset decides which mapping made its successor. The two names must
        // match those in v14MappingModel, one of which is set by hand there.
        GraphObject* made = firstDestination(
            manager, asset->entityName() == "Asset" ? "AssetToAsset" : "KitAssetToResourceAsset", *asset);
        if (made == nullptr) {
            log::debug("Skipping color, unable to find asset in destination context");
            return;
        }
        if (!mapping.destinationEntityName) {
            return;
        }
        GraphObject& color = insertCopy(manager, *mapping.destinationEntityName, source);
        color.setObject("asset", made);
        manager.associate(source, color, mapping.name);
    }

    void performCustomValidation(EntityMapping&, MigrationManager& manager) override {
        ObjectGraph& destination = manager.destinationContext();
        // A resource asset can still be removed after its colour was linked, in
        // V14_ResourceAssetPolicy::createRelationships. Colours left without an asset are cleared
        // here, once relationships are done.
        for (GraphObject* color : destination.fetch("Color", keyIsNil("asset"))) {
            destination.remove(*color);
        }
    }
};

// Carries entries over with the default creation, except those without a text key and those whose
// key is in the removal set.
class V14_MetaPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& entry, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* key = textValue(entry, "key");
        if (key == nullptr || remove_.contains(*key)) {
            return;
        }
        EntityMigrationPolicy::createDestinationInstances(entry, mapping, manager);
    }

private:
    const std::set<std::string, std::less<>> remove_ = {"sync_new_kits", "team_sync_token"};
};

}  // namespace

GraphObject& sourceUser(MigrationManager& manager) {
    // The stored value is itself a pointer to the account, and the manager returns a pointer to
    // that value, hence the double dereference.
    if (const auto* cached = manager.userInfoValue<GraphObject*>("source_user")) {
        return **cached;
    }
    const std::string* userID = userIDOf(manager);
    if (userID == nullptr) {
        failMigration();
    }
    const std::vector<GraphObject*> found = manager.sourceContext().fetchEqual("Account", "id", *userID, 1);
    if (found.empty()) {
        log::error("Failed to find current user " + *userID + " in source context");
        failMigration();
    }
    manager.setUserInfoValue(found.front(), "source_user");
    return *found.front();
}

void cacheScope(MigrationManager& manager, GraphObject& scope) {
    const std::string* id = textValue(scope, "id");
    if (id == nullptr) {
        log::error("Cannot cache scope during migration. No uuid set.");
        failMigration();
    }
    const auto* current = manager.userInfoValue<ScopeCache>("scopes");
    // The stored map can be read but not changed in place, so it is copied, extended and stored
    // again. A second space with the same id replaces the first.
    ScopeCache scopes = current != nullptr ? *current : ScopeCache{};
    scopes[*id] = &scope;
    manager.setUserInfoValue(std::move(scopes), "scopes");
}

GraphObject* cachedScope(const MigrationManager& manager, const std::string& id) {
    const auto* scopes = manager.userInfoValue<ScopeCache>("scopes");
    // A missing cache and an unknown id give the same null, so callers cannot tell them apart and
    // treat both as "no space".
    if (scopes == nullptr) {
        return nullptr;
    }
    const auto found = scopes->find(id);
    return found == scopes->end() ? nullptr : found->second;
}

GraphObject* destinationObject(MigrationManager& manager, std::string_view entityName, const std::string& id) {
    const std::vector<GraphObject*> found = manager.destinationContext().fetchEqual(entityName, "id", id, 1);
    return found.empty() ? nullptr : found.front();
}

std::string convertKitPermissions(std::string_view permissions) { return convertedKitWords(permissions, kKitWords); }

std::string convertScopePermissions(std::string_view permissions) {
    std::vector<std::string> words;
    bool billing = false;
    // "create_project,manage_billing,other" becomes "create_kit,manage_billing,manage_resources":
    // the first word is renamed, the last is unknown and drops out. The extra word goes to the
    // end, and once even if "manage_billing" is repeated.
    for (const std::string& piece : splitText(permissions, ',')) {
        billing = billing || piece == "manage_billing";
        const auto found = kScopeWords.find(piece);
        if (found != kScopeWords.end()) {
            words.push_back(found->second);
        }
    }
    if (billing) {
        words.emplace_back("manage_resources");
    }
    return joinedText(words, ",");
}

const std::string* kitRoleDefaultPermissions(std::string_view role) {
    // Static, so the returned pointer stays valid after the call. Callers may keep it, but an
    // unknown role gives null and has to be checked.
    static const std::map<std::string, std::string, std::less<>> defaults = {
        {"admin",
         "manage,view,view_all_content,edit,delete,manage_sharelinks,change_member_role,change_own_status,edit_"
         "content"},
        {"collaborator", "view,view_all_content,change_own_status,edit_content"},
        {"guest", "view,change_own_status"},
        {"resource_admin", "manage,view,change_own_status,change_member_role"},
        {"resource_member", "view,change_own_status"},
    };
    const auto found = defaults.find(role);
    return found == defaults.end() ? nullptr : &found->second;
}

bool ScopeOrder::operator()(const GraphObject* a, const GraphObject* b) const {
    // Personal space first, spaces without an id last; among the others named
    // before unnamed, then by name byte for byte. Equal keys compare false both ways.
    const auto key = [this](const GraphObject* scope) {
        // With personal id "account_7", spaces sort as "account_7", then "Beta", "alpha" (capitals
        // come first byte for byte), then one without a name, then one without an id. The name is
        // left out of the key for the first and last rank, so two spaces without an id are equal
        // even if their names differ.
        const std::string* id = textValue(*scope, "id");
        const std::string* name = textValue(*scope, "name");
        const int rank = id == nullptr ? 2 : *id == personalID ? 0 : 1;
        return std::make_tuple(rank, rank == 1 && name == nullptr ? 1 : 0,
                               rank == 1 && name != nullptr ? *name : std::string());
    };
    return key(a) < key(b);
}

// Each name must equal the policy class name used in v14MappingModel without its "PlimoCore."
// prefix.
void registerV14Policies(MigrationPolicyRegistry& registry) {
    addPolicy<V14_KitPolicy>(registry, "V14_KitPolicy");
    addPolicy<V14_AccountPolicy>(registry, "V14_AccountPolicy");
    addPolicy<V14_TeamPolicy>(registry, "V14_TeamPolicy");
    addPolicy<V14_ScopeMemberPolicy>(registry, "V14_ScopeMemberPolicy");
    addPolicy<V14_KitMemberPolicy>(registry, "V14_KitMemberPolicy");
    addPolicy<V14_GroupPolicy>(registry, "V14_GroupPolicy");
    addPolicy<V14_AssetPolicy>(registry, "V14_AssetPolicy");
    addPolicy<V14_ResourcePurchasePolicy>(registry, "V14_ResourcePurchasePolicy");
    addPolicy<V14_ResourceGroupPolicy>(registry, "V14_ResourceGroupPolicy");
    addPolicy<V14_ResourceAssetPolicy>(registry, "V14_ResourceAssetPolicy");
    addPolicy<V14_ColorPolicy>(registry, "V14_ColorPolicy");
    addPolicy<V14_MetaPolicy>(registry, "V14_MetaPolicy");
}

MappingModel v14MappingModel() {
    MappingModel mappings;
    // Projects first: teams, project members and collections look up the kits made
    // from them, and the project mapping empties the space cache when it begins.
    EntityMapping projects = entityMapping("Project", "CatalogKit", "PlimoCore.V14_KitPolicy");
    // The default name would be "ProjectToCatalogKit", but the team, member and group policies ask
    // for "ProjectToKit". With the default name they would find no kits and skip their objects.
    projects.name = "ProjectToKit";
    mappings.push_back(std::move(projects));
    mappings.push_back(entityMapping("Account", "Account", "PlimoCore.V14_AccountPolicy"));
    EntityMapping teams = entityMapping("Team", "Scope", "PlimoCore.V14_TeamPolicy");
    // Both links are made from the other side: kits set their "scope" in V14_KitPolicy, and
    // members get theirs from the mapping below.
    teams.relationshipSources = {{"kits", ""}, {"members", ""}};
    mappings.push_back(std::move(teams));
    EntityMapping teamMembers = entityMapping("TeamMember", "ScopeMember", "PlimoCore.V14_ScopeMemberPolicy");
    // The left name is the relationship in the new model, the right one where it comes from in the
    // old: the space of a member is whatever its team became.
    teamMembers.relationshipSources = {{"scope", "team"}, {"account", "account"}};
    mappings.push_back(std::move(teamMembers));
    EntityMapping projectMembers = entityMapping("ProjectMember", "KitMember", "PlimoCore.V14_KitMemberPolicy");
    projectMembers.name = "ProjectMemberToKitMember";
    mappings.push_back(std::move(projectMembers));
    EntityMapping collections = entityMapping("Collection", "CatalogGroup", "PlimoCore.V14_GroupPolicy");
    // Set by hand because V14_AssetPolicy looks for this name; the default would end in
    // "CatalogGroup".
    collections.name = "CollectionToGroup";
    collections.relationshipSources = {{"kit", "project"}, {"assets", ""}};
    mappings.push_back(std::move(collections));
    EntityMapping assets = entityMapping("Asset", "CatalogAsset", "PlimoCore.V14_AssetPolicy");
    // V14_ColorPolicy looks assets up under this name, which differs from the default
    // "AssetToCatalogAsset".
    assets.name = "AssetToAsset";
    assets.relationshipSources = {{"group", "collection"}, {"colors", ""}};
    mappings.push_back(std::move(assets));
    EntityMapping storeKits = entityMapping("Kit", "ResourceKit");
    // Groups, assets and purchases each set their own "kit" in their policies, so nothing is
    // linked from the kit's side.
    storeKits.relationshipSources = {{"groups", ""}, {"assets", ""}, {"purchases", ""}};
    mappings.push_back(std::move(storeKits));
    EntityMapping kitCollections = entityMapping("KitCollection", "ResourceGroup", "PlimoCore.V14_ResourceGroupPolicy");
    mappings.push_back(std::move(kitCollections));
    EntityMapping kitAssets = entityMapping("KitAsset", "ResourceAsset", "PlimoCore.V14_ResourceAssetPolicy");
    kitAssets.relationshipSources = {{"group", "collection"}, {"kit", ""}, {"colors", ""}};
    mappings.push_back(std::move(kitAssets));
    // The second mapping of the same source entity. It must stay after "KitToResourceKit", since
    // its policy fails the step when the resource kit is not there yet.
    EntityMapping purchases = entityMapping("Kit", "ResourcePurchase", "PlimoCore.V14_ResourcePurchasePolicy");
    purchases.name = "KitToResourcePurchase";
    mappings.push_back(std::move(purchases));
    mappings.push_back(entityMapping("Color", "Color", "PlimoCore.V14_ColorPolicy"));
    mappings.push_back(entityMapping("Meta", "Meta", "PlimoCore.V14_MetaPolicy"));
    return mappings;
}

}  // namespace plimo
