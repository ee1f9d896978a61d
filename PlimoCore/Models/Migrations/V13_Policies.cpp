// Step 13 (model 12 to 13): projects learn their membership kind, permissions and
// sync defaults; assets and kit assets take their favourite date from the palette
// that held them; colours link to the asset they belong to.
#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/ObjectGraph.hpp"

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Migrations/MigrationPolicySupport.hpp"
#include "PlimoCore/Models/Migrations/ModelStepPolicies.hpp"

namespace plimo {
namespace {

// The store owner's account id. The driver runs before any session opens, so the
// id comes from the manager, never from a session; a missing id equals no owner's.
bool isStoreOwner(const MigrationManager& manager, const GraphObject* owner) {
    const std::string* userID = userIDOf(manager);
    const std::string* ownerID = owner == nullptr ? nullptr : textValue(*owner, "id");
    return userID != nullptr && ownerID != nullptr && *userID == *ownerID;
}

// "personal", "team" or "guest" for a project with `owner` and `team`.
std::string membershipKind(const MigrationManager& manager, const GraphObject* owner, const GraphObject* team) {
    // Ownership is tested before the team, so a project of the store owner is "personal" even when
    // it also has an active team. With neither owner nor team the answer is "guest".
    if (isStoreOwner(manager, owner)) {
        return "personal";
    }
    const std::string* joinStatus = team == nullptr ? nullptr : textValue(*team, "joinStatus");
    return joinStatus != nullptr && *joinStatus == "active" ? "team" : "guest";
}

// Inserts the new object at once and copies attributes into it, so callers make their skip checks
// first. The mapping must have a destination entity name, since it is dereferenced here unchecked.
// Recording the pair with the manager is left to the caller.
GraphObject& createFrom(GraphObject& source, const EntityMapping& mapping, MigrationManager& manager) {
    GraphObject& destination = manager.destinationContext().insert(*mapping.destinationEntityName);
    copySharedAttributes(source, destination);
    return destination;
}

void setFavoritedAt(const GraphObject& source, GraphObject& destination) {
    // The first palette alone counts. When it has no "addedAt", the later ones are not looked at
    // and the date stays as it was.
    const std::vector<GraphObject*>& palettes = source.objects("palettes");
    if (!palettes.empty() && !palettes.front()->value("addedAt").isNull()) {
        destination.set("favoritedAt", palettes.front()->value("addedAt"));
    }
}

// Creates the project, then fills gaps by reading the new object after the copy, so values carried
// over from the source win over the defaults. A project without a text id is not migrated.
class V13_ProjectMigration : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* id = textValue(source, "id");
        if (!mapping.destinationEntityName || id == nullptr) {
            return;
        }
        GraphObject& project = createFrom(source, mapping, manager);
        // The example project gets fixed values that overwrite whatever was copied, unlike the
        // other projects, where a value is set when there is none.
        if (*id == "EXAMPLE_KIT") {
            project.set("shouldSync", false);
            project.set("syncError", 0);
            project.set("membership", "personal");
        } else {
            if (project.value("shouldSync").isNull()) {
                project.set("shouldSync", true);
            }
            if (project.value("syncError").isNull()) {
                project.set("syncError", 0);
            }
            // The source decides here: the kind is worked out when the old project carried no
            // membership, and is never recomputed for one that did.
            if (source.value("membership").isNull()) {
                const std::string kind = membershipKind(manager, source.object("owner"), source.object("team"));
                project.set("membership", kind);
                if (kind == "personal") {
                    // An empty text, not null. In step 14 applyKitPermissions treats an empty text
                    // as missing and falls back to the role's defaults.
                    project.set("permissions", "");
                }
            }
        }
        if (project.value("contentUpdated").isNull()) {
            const Value& contentUpdated = source.value("contentUpdated");
            const Value& updatedAt = source.value("updatedAt");
            // The test is for a date, not merely for a value, so something of another type also
            // counts as missing. The order is the content date, then the update date, then the
            // present moment.
            project.set("contentUpdated", contentUpdated.date() != nullptr ? contentUpdated
                                          : updatedAt.date() != nullptr    ? updatedAt
                                                                           : now());
        }
        // Records which object came from which under the mapping's name; lookups by mapping name
        // depend on this pair.
        manager.associate(source, project, mapping.name);
    }
};

// Gives a member the kind that its project has for the store's user, worked out from the project's
// owner and team and not from the member's own account. Members of one project that lack a
// membership therefore all get the same kind, and a member without a project gets "guest".
class V13_ProjectMemberMigration : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        if (!mapping.destinationEntityName) {
            return;
        }
        GraphObject& member = createFrom(source, mapping, manager);
        if (source.value("membership").isNull()) {
            const GraphObject* project = source.object("project");
            member.set("membership", membershipKind(manager, project == nullptr ? nullptr : project->object("owner"),
                                                    project == nullptr ? nullptr : project->object("team")));
        }
        manager.associate(source, member, mapping.name);
    }
};

// Copies a collection and makes sure it has a sync error number; a number it already carried
// stays.
class V13_GroupMigration : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        if (!mapping.destinationEntityName) {
            return;
        }
        GraphObject& group = createFrom(source, mapping, manager);
        if (group.value("syncError").isNull()) {
            group.set("syncError", 0);
        }
        manager.associate(source, group, mapping.name);
    }
};

// Migrates an asset unless it has no type or is a colour asset without colours. Both checks come
// before the insert, so a skipped asset leaves nothing behind in the destination.
class V13_AssetMigration : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* type = textValue(source, "type");
        if (!mapping.destinationEntityName || type == nullptr) {
            return;
        }
        if (isColorAssetWithoutColors(source, *type)) {
            return;
        }
        GraphObject& asset = createFrom(source, mapping, manager);
        // A colour asset is marked as downloaded whatever the source said, because this runs after
        // the attributes were copied.
        if (*type == "COLOR") {
            asset.set("isDownloaded", true);
        }
        if (asset.value("syncError").isNull()) {
            asset.set("syncError", 0);
        }
        setFavoritedAt(source, asset);
        manager.associate(source, asset, mapping.name);
    }
};

// Kit assets take the same path as assets, but without the checks on type and colours and without
// a sync error default.
class V13_KitAssetMigration : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        if (!mapping.destinationEntityName) {
            return;
        }
        GraphObject& asset = createFrom(source, mapping, manager);
        setFavoritedAt(source, asset);
        manager.associate(source, asset, mapping.name);
    }
};

// Links a colour to its asset by looking the asset up in the destination by id. The asset mappings
// must therefore have run before this one, and a colour whose asset was skipped is dropped too.
class V13_ColorMigration : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        if (!mapping.destinationEntityName) {
            return;
        }
        // A kit asset takes precedence when the colour has both links; the plain asset is the
        // fallback.
        const GraphObject* owner = source.object("kitAsset");
        if (owner == nullptr) {
            owner = source.object("asset");
        }
        const std::string* id = owner == nullptr ? nullptr : textValue(*owner, "id");
        if (id == nullptr) {
            return;
        }
        // Both kinds of owner are looked up under one entity name, so the code below need not know
        // which kind it found. One match is enough, hence the limit of 1.
        const std::vector<GraphObject*> found = manager.destinationContext().fetchEqual("AssetType", "id", *id, 1);
        if (found.empty()) {
            return;
        }
        GraphObject& color = createFrom(source, mapping, manager);
        color.setObject("asset", found.front());
        manager.associate(source, color, mapping.name);
    }
};

}  // namespace

// The name is more than a label: policies find each other's results by it, for example
// "AccountToAccount" or "KitToResourceKit" in step 14. Changing the pattern would make those
// lookups come back empty.
EntityMapping entityMapping(const std::string& source, const std::string& destination, const std::string& policyClass) {
    EntityMapping mapping;
    mapping.name = source + "To" + destination;
    mapping.sourceEntityName = source;
    mapping.destinationEntityName = destination;
    mapping.policyClassName = policyClass;
    return mapping;
}

// addPolicy puts "PlimoCore." in front, so each name here must match the class name in
// v13MappingModel after that prefix.
void registerV13Policies(MigrationPolicyRegistry& registry) {
    addPolicy<V13_ProjectMigration>(registry, "V13_ProjectMigration");
    addPolicy<V13_ProjectMemberMigration>(registry, "V13_ProjectMemberMigration");
    addPolicy<V13_GroupMigration>(registry, "V13_GroupMigration");
    addPolicy<V13_AssetMigration>(registry, "V13_AssetMigration");
    addPolicy<V13_KitAssetMigration>(registry, "V13_KitAssetMigration");
    addPolicy<V13_ColorMigration>(registry, "V13_ColorMigration");
}

MappingModel v13MappingModel() {
    MappingModel mappings;
    mappings.push_back(entityMapping("Account", "Account"));
    mappings.push_back(entityMapping("Team", "Team"));
    mappings.push_back(entityMapping("TeamMember", "TeamMember"));
    mappings.push_back(entityMapping("Project", "Project", "PlimoCore.V13_ProjectMigration"));
    mappings.push_back(entityMapping("ProjectMember", "ProjectMember", "PlimoCore.V13_ProjectMemberMigration"));
    mappings.push_back(entityMapping("Collection", "Collection", "PlimoCore.V13_GroupMigration"));
    // Assets and kit assets before colours, which look their assets up. A colour's
    // link is the colour policy's choice alone.
    EntityMapping assets = entityMapping("Asset", "Asset", "PlimoCore.V13_AssetMigration");
    // The empty source replaces the default for this relationship, which keeps the colours from
    // being linked a second way.
    assets.relationshipSources["colors"] = "";
    mappings.push_back(std::move(assets));
    EntityMapping kitAssets = entityMapping("KitAsset", "KitAsset", "PlimoCore.V13_KitAssetMigration");
    kitAssets.relationshipSources["colors"] = "";
    mappings.push_back(std::move(kitAssets));
    mappings.push_back(entityMapping("Kit", "Kit"));
    mappings.push_back(entityMapping("KitVersion", "KitVersion"));
    mappings.push_back(entityMapping("KitCollection", "KitCollection"));
    EntityMapping colors = entityMapping("Color", "Color", "PlimoCore.V13_ColorMigration");
    colors.relationshipSources["asset"] = "";
    mappings.push_back(std::move(colors));
    mappings.push_back(entityMapping("Meta", "Meta"));
    return mappings;
}

}  // namespace plimo
