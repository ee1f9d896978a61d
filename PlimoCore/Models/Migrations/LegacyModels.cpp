/*
 * Describes the object graph of each supported store version as a GraphModel: entities, attributes
 * with their defaults, and relations with their inverses. legacyModel checks the number and, on
 * the first valid call, has buildModel make the models for the whole range; later calls hand out
 * the same read-only models. buildModel passes a version to one of three definers, each for a
 * family of similar versions, or converts the current model. Inside a definer, version tests add
 * or drop what changed within the family.
 */
#include "PlimoCore/Models/Migrations/LegacyModels.hpp"

#include <array>
#include <mutex>

#include "Platform/Store/GraphModel.hpp"

#include "PlimoCore/Models/ModelDefinition.hpp"

namespace plimo {
namespace {

using Type = AttributeType;

// Dates and sync bookkeeping that most synced entities of every version carry.
void syncAttributes(GraphEntity& entity) {
    // Only hasUpdates has a default, so a new row starts without local changes while a missing
    // date stays absent. The function returns nothing, which is why callers break their attribute
    // chain to call it and then pick up the entity again.
    entity.attribute("createdAt", Type::date)
        .attribute("updatedAt", Type::date)
        .attribute("lastSync", Type::date)
        .attribute("hasUpdates", Type::boolean, false);
}

void defineMeta(GraphModel& model) {
    model.entity("Meta").attribute("group", Type::text).attribute("key", Type::text).attribute("value", Type::text);
}

void defineColor(GraphModel& model, int version, const char* assetEntity) {
    GraphEntity& color = model.entity("Color");
    // The asset's entity is a parameter because its name differs by family: AssetType through
    // version 16, Asset from 17 on. That entity must declare the to-many relation colors back to
    // Color, since both ends of a relation name each other.
    color.attribute("name", Type::text)
        .attribute("hue", Type::real, 0.0)
        .attribute("saturation", Type::real, 0.0)
        .attribute("brightness", Type::real, 0.0)
        .attribute("alpha", Type::real, 100.0)
        .toOne("asset", assetEntity, "colors");
    // Version 12 gives a color a second, separate owner link. The same test in defineProjects
    // declares kitColors on KitAsset, so the two conditions have to change together, or one end
    // would name a relation that does not exist.
    if (version == 12) {
        color.toOne("kitAsset", "KitAsset", "kitColors");
    }
}

// Versions 12 and 13: projects owned by an account or a team, their collections and
// assets, and the kits of the kit store.
void defineProjects(GraphModel& model, int version) {
    // The third text of a relation is the name of its other end: Account.ownedProjects leads to
    // Project, whose owner leads back to ownedProjects. A relation may name an entity declared
    // further down, as Project is here, so the ends can be matched only once the definer is done
    // and buildModel calls finalize.
    model.entity("Account")
        .attribute("id", Type::text)
        .attribute("name", Type::text)
        .attribute("email", Type::text)
        .toMany("ownedProjects", "Project", "owner")
        .toMany("projectMembers", "ProjectMember", "account")
        .toMany("teamMembers", "TeamMember", "account");

    model.entity("Team")
        .attribute("id", Type::text)
        .attribute("name", Type::text)
        .attribute("status", Type::text)
        .attribute("joinStatus", Type::text)
        .attribute("role", Type::text)
        .attribute("permissions", Type::text)
        .attribute("sub_createdAt", Type::date)
        .toMany("projects", "Project", "team")
        .toMany("members", "TeamMember", "team");

    // A membership is a row of its own between Team and Account, because role, status and
    // permissions belong to the pair and not to either side. teamID is a plain text beside the
    // team relation, and nothing here ties the two together. ProjectMember follows the same
    // pattern.
    model.entity("TeamMember")
        .attribute("teamID", Type::text)
        .attribute("status", Type::text)
        .attribute("role", Type::text)
        .attribute("permissions", Type::text)
        .toOne("team", "Team", "members")
        .toOne("account", "Account", "teamMembers");

    GraphEntity& project = model.entity("Project");
    project.attribute("id", Type::text)
        .attribute("name", Type::text)
        .attribute("status", Type::text)
        .attribute("joinStatus", Type::text)
        .attribute("membership", Type::text)
        .attribute("role", Type::text)
        .attribute("memberCount", Type::integer)
        .attribute("size", Type::integer)
        .attribute("collectionCount", Type::integer)
        .attribute("assetCount", Type::integer)
        .attribute("contentUpdated", Type::date)
        .attribute("permissions_updatedAt", Type::date);
    syncAttributes(project);
    // Kept out of version 12, so that its model does not list attributes that came with 13. They
    // take no default, so a row that lacks one can be told apart from a row that says false or 0.
    if (version >= 13) {
        project.attribute("shouldSync", Type::boolean)
            .attribute("syncError", Type::integer)
            .attribute("permissions", Type::text);
    }
    project.toOne("owner", "Account", "ownedProjects")
        .toOne("team", "Team", "projects")
        .toMany("members", "ProjectMember", "project")
        .toMany("collections", "Collection", "project");

    model.entity("ProjectMember")
        .attribute("projectID", Type::text)
        .attribute("status", Type::text)
        .attribute("role", Type::text)
        .attribute("membership", Type::text)
        .attribute("permissions", Type::text)
        .toOne("project", "Project", "members")
        .toOne("account", "Account", "projectMembers");

    GraphEntity& collection = model.entity("Collection");
    collection.attribute("id", Type::text)
        .attribute("name", Type::text)
        .attribute("status", Type::text)
        .attribute("projectID", Type::text);
    syncAttributes(collection);
    if (version >= 13) {
        collection.attribute("syncError", Type::integer);
    }
    collection.toOne("project", "Project", "collections").toMany("assets", "Asset", "collection");

    // The common parent of the user's assets and the assets of store kits.
    GraphEntity& assetType = model.entity("AssetType");
    // Attributes declared here are shared by the sub-entities Asset and KitAsset, which name
    // AssetType as their parent and so do not repeat id, name or the sync dates. A relation aimed
    // at AssetType, such as Color.asset, can therefore point to either kind.
    assetType.attribute("id", Type::text)
        .attribute("name", Type::text)
        .attribute("status", Type::text)
        .attribute("type", Type::text)
        .attribute("createdBy", Type::text)
        .attribute("lastUsed", Type::date);
    syncAttributes(assetType);
    assetType.toMany("colors", "Color", "asset");
    // The two versions record a favourite differently: 12 keeps Palette rows that point to the
    // asset, 13 a date on the asset itself. A version 12 asset can thus have several marks, a
    // version 13 asset one at most.
    if (version == 12) {
        assetType.toMany("palettes", "Palette", "asset");
    } else {
        assetType.attribute("favoritedAt", Type::date);
    }

    GraphEntity& asset = model.entity("Asset", "AssetType");
    asset.attribute("collectionID", Type::text).toOne("collection", "Collection", "assets");
    if (version >= 13) {
        asset.attribute("syncError", Type::integer).attribute("isDownloaded", Type::boolean);
    }

    GraphEntity& kitAsset = model.entity("KitAsset", "AssetType");
    kitAsset.attribute("displayOrder", Type::integer).toOne("collection", "KitCollection", "assets");
    if (version == 12) {
        kitAsset.toMany("kitColors", "Color", "kitAsset");
        // A favourite mark: when an asset was added to the user's palette.
        model.entity("Palette").attribute("addedAt", Type::date).toOne("asset", "AssetType", "palettes");
    }

    // The kit store: a kit, its versions, their collections.
    model.entity("Kit")
        .attribute("id", Type::text)
        .attribute("name", Type::text)
        .attribute("status", Type::text)
        .toMany("versions", "KitVersion", "mpKit");
    // In versions 12 and 13 Kit and KitVersion belong to the kit store and carry no sync
    // attributes. Later families reuse both names with other attributes and relations, so an
    // entity name has a meaning only together with its version number.
    model.entity("KitVersion")
        .attribute("id", Type::text)
        .attribute("version", Type::integer)
        .toOne("mpKit", "Kit", "versions")
        .toMany("collections", "KitCollection", "kitVersion");
    model.entity("KitCollection")
        .attribute("id", Type::text)
        .attribute("name", Type::text)
        .toOne("kitVersion", "KitVersion", "collections")
        .toMany("assets", "KitAsset", "collection");

    defineColor(model, version, "AssetType");
    defineMeta(model);
}

// Versions 14 to 16: spaces with members, kits with groups and assets (the catalog
// ones as sub-entities "CatalogKit", "CatalogGroup", "CatalogAsset"), resource kits
// and their purchases; from 15 on, items place assets in groups.
void defineSpaces(GraphModel& model, int version) {
    GraphEntity& scope = model.entity("Scope");
    scope.attribute("id", Type::text)
        .attribute("uuid", Type::text)
        .attribute("name", Type::text)
        .attribute("role", Type::text)
        .attribute("permissions", Type::text)
        .attribute("status", Type::text)
        .attribute("joinStatus", Type::text)
        .attribute("lastUsed", Type::date)
        .attribute("displayOrder", Type::integer, 0)
        .attribute("count_asset_estimate", Type::integer, 0)
        .attribute("count_assets", Type::integer, 0)
        .attribute("count_kits", Type::integer, 0);
    syncAttributes(scope);
    scope.toMany("kits", "Kit", "scope")
        .toMany("members", "ScopeMember", "scope")
        .toMany("purchases", "ResourcePurchase", "scope");
    if (version >= 15) {
        scope.toMany("assets", "Asset", "scope");
    }

    model.entity("ScopeMember")
        .attribute("scopeID", Type::text)
        .attribute("role", Type::text)
        .attribute("status", Type::text)
        .attribute("permissions", Type::text)
        .toOne("scope", "Scope", "members")
        .toOne("account", "Account", "scopeMembers");

    model.entity("Account")
        .attribute("id", Type::text)
        .attribute("name", Type::text)
        .attribute("email", Type::text)
        .toMany("scopeMembers", "ScopeMember", "account")
        .toMany("kitMembers", "KitMember", "account");

    GraphEntity& kit = model.entity("Kit");
    kit.attribute("id", Type::text)
        .attribute("name", Type::text)
        .attribute("status", Type::text)
        .attribute("joinStatus", Type::text)
        .attribute("role", Type::text)
        .attribute("permissions", Type::text)
        .attribute("permissions_updatedAt", Type::date)
        .attribute("membership", Type::text)
        .attribute("count_members", Type::integer, 0)
        .attribute("count_size", Type::integer, 0)
        .attribute("count_groups", Type::integer, 0)
        .attribute("count_assets", Type::integer, 0)
        .attribute("shouldSync", Type::boolean)
        .attribute("syncError", Type::integer)
        .attribute("contentUpdated", Type::date);
    syncAttributes(kit);
    kit.toOne("scope", "Scope", "kits").toMany("members", "KitMember", "kit").toMany("groups", "Group", "kit");
    GraphEntity& catalogKit = model.entity("CatalogKit", "Kit");
    // In version 14 CatalogKit adds nothing of its own and differs from Kit by entity name alone.
    // From 15 on it gets items, which a plain Kit does not have.
    if (version >= 15) {
        catalogKit.toMany("items", "CatalogItem", "kit");
    }

    model.entity("KitMember")
        .attribute("kitID", Type::text)
        .attribute("role", Type::text)
        .attribute("status", Type::text)
        .attribute("permissions", Type::text)
        .toOne("kit", "Kit", "members")
        .toOne("account", "Account", "kitMembers");

    GraphEntity& group = model.entity("Group");
    group.attribute("id", Type::text)
        .attribute("name", Type::text)
        .attribute("kitID", Type::text)
        .attribute("status", Type::text)
        .attribute("count_assets", Type::integer, 0)
        .attribute("syncError", Type::integer)
        .attribute("displayOrder", Type::integer, 0);
    syncAttributes(group);
    group.toOne("kit", "Kit", "groups");
    GraphEntity& catalogGroup = model.entity("CatalogGroup", "Group");
    // Version 14 ties an asset to one group, and the relation sits on Group. From 15 on a
    // CatalogItem stands between them, so one asset can be placed in several groups, and the
    // relation moves to CatalogGroup. The group reference is used here after another entity was
    // added, so GraphModel must keep earlier entities in place.
    if (version == 14) {
        group.toMany("assets", "Asset", "group");
    } else {
        catalogGroup.toMany("items", "CatalogItem", "group");
    }

    GraphEntity& assetType = model.entity("AssetType");
    assetType.attribute("id", Type::text)
        .attribute("name", Type::text)
        .attribute("status", Type::text)
        .attribute("type", Type::text)
        .attribute("createdBy", Type::text)
        .attribute("lastUsed", Type::date)
        .attribute("syncError", Type::integer)
        .attribute("favoritedAt", Type::date);
    syncAttributes(assetType);
    assetType.toMany("colors", "Color", "asset");
    if (version >= 16) {
        assetType.toMany("metaValues", "AssetMeta", "asset");
    }
    GraphEntity& asset = model.entity("Asset", "AssetType");
    asset.attribute("groupID", Type::text).attribute("isDownloaded", Type::boolean, false);
    if (version == 14) {
        asset.toOne("group", "Group", "assets");
    } else {
        asset.attribute("sourceKitID", Type::text)
            .attribute("fileHash", Type::text)
            .attribute("isFileNew", Type::boolean, false)
            .toOne("scope", "Scope", "assets");
    }
    GraphEntity& catalogAsset = model.entity("CatalogAsset", "Asset");
    if (version >= 15) {
        catalogAsset.toMany("items", "CatalogItem", "asset");
    }

    GraphEntity& resourceKit = model.entity("ResourceKit");
    resourceKit.attribute("id", Type::text)
        .attribute("name", Type::text)
        .attribute("status", Type::text)
        .toMany("groups", "ResourceGroup", "kit")
        .toMany("assets", "ResourceAsset", "kit")
        .toMany("purchases", "ResourcePurchase", "kit");
    GraphEntity& resourceGroup = model.entity("ResourceGroup");
    resourceGroup.attribute("id", Type::text)
        .attribute("name", Type::text)
        .attribute("version", Type::integer)
        .toOne("kit", "ResourceKit", "groups")
        .toMany("assets", "ResourceAsset", "group");
    // ResourceAsset shares AssetType with Asset but not the fields Asset adds, such as groupID or
    // isDownloaded. That is why fileHash is declared on it separately from version 15 on, as it is
    // on Asset.
    GraphEntity& resourceAsset = model.entity("ResourceAsset", "AssetType");
    resourceAsset.attribute("version", Type::integer)
        .attribute("displayOrder", Type::integer)
        .toOne("group", "ResourceGroup", "assets")
        .toOne("kit", "ResourceKit", "assets");
    if (version >= 15) {
        resourceAsset.attribute("fileHash", Type::text).toMany("items", "ResourceItem", "asset");
        resourceGroup.toMany("items", "ResourceItem", "group");
        resourceKit.toMany("items", "ResourceItem", "kit");
    }
    model.entity("ResourcePurchase")
        .attribute("id", Type::text)
        .attribute("kitID", Type::text)
        .attribute("scopeID", Type::text)
        .attribute("status", Type::text)
        .toOne("kit", "ResourceKit", "purchases")
        .toOne("scope", "Scope", "purchases");

    if (version >= 15) {
        // Items place assets: the catalog's in groups of kits, the resource kits' in
        // their resource groups.
        GraphEntity& item = model.entity("Item");
        // Item holds what both kinds of placement share. It has no sync attributes: CatalogItem
        // adds them for itself below, so a ResourceItem has no createdAt, updatedAt, lastSync or
        // hasUpdates to read.
        item.attribute("id", Type::text)
            .attribute("type", Type::text)
            .attribute("status", Type::text)
            .attribute("lastUsed", Type::date)
            .attribute("displayOrder", Type::integer, 0);
        GraphEntity& catalogItem = model.entity("CatalogItem", "Item");
        catalogItem.attribute("assetID", Type::text)
            .attribute("groupID", Type::text)
            .attribute("kitID", Type::text)
            .attribute("createdBy", Type::text)
            .attribute("displaySize", Type::integer, 0)
            .attribute("syncError", Type::integer, 0);
        syncAttributes(catalogItem);
        if (version >= 16) {
            catalogItem.attribute("displayStyle", Type::text);
        }
        catalogItem.toOne("asset", "CatalogAsset", "items")
            .toOne("group", "CatalogGroup", "items")
            .toOne("kit", "CatalogKit", "items");
        // ResourceItem uses the same three relation names as CatalogItem with other targets, so
        // code that follows asset, group or kit has to know which kind of item it started from.
        model.entity("ResourceItem", "Item")
            .toOne("asset", "ResourceAsset", "items")
            .toOne("group", "ResourceGroup", "items")
            .toOne("kit", "ResourceKit", "items");
    }
    if (version >= 16) {
        model.entity("AssetMeta")
            .attribute("key", Type::text)
            .attribute("value", Type::text)
            .toOne("asset", "AssetType", "metaValues");
    }

    defineColor(model, version, "AssetType");
    defineMeta(model);
}

// Versions 17 to 19: the shape of the current model. A kit is its versions and,
// as its space sees it, a "ScopeKit"; groups became sections.
void defineVersions(GraphModel& model, int version) {
    // No entity of this family has a parent, so each one declares its full set of attributes
    // itself. Many also gain defaults, such as status "active" on Scope, where the earlier
    // families left the text absent.
    GraphEntity& scope = model.entity("Scope");
    scope.attribute("id", Type::text)
        .attribute("uuid", Type::text)
        .attribute("name", Type::text, "")
        .attribute("status", Type::text, "active")
        .attribute("permissions", Type::text, "")
        .attribute("accessStatus", Type::text)
        .attribute("accessRole", Type::text)
        .attribute("role", Type::text)
        .attribute("joinStatus", Type::text)
        .attribute("count_assets", Type::integer, 0)
        .attribute("count_kits", Type::integer, 0)
        .attribute("lastUsed", Type::date)
        .attribute("displayOrder", Type::integer, 0);
    syncAttributes(scope);
    scope.toMany("kits", "ScopeKit", "scope").toMany("members", "ScopeMember", "scope");

    model.entity("ScopeMember")
        .attribute("role", Type::text, "")
        .attribute("status", Type::text, "")
        .attribute("permissions", Type::text, "")
        .attribute("scopeID", Type::text)
        .toOne("scope", "Scope", "members")
        .toOne("account", "Account", "scopes");

    model.entity("Account")
        .attribute("id", Type::text)
        .attribute("name", Type::text, "")
        .attribute("email", Type::text)
        .toMany("kits", "KitMember", "account")
        .toMany("scopes", "ScopeMember", "account");

    // ScopeKit has no relation to KitVersion. The two meet through the text kitID, so finding the
    // versions of a kit is a search by value, and removing a row on one side does not reach the
    // other through the graph.
    model.entity("ScopeKit")
        .attribute("kitID", Type::text)
        .attribute("name", Type::text, "")
        .attribute("accessStatus", Type::text, "")
        .attribute("accessRole", Type::text, "")
        .attribute("accessUpdatedAt", Type::date)
        .attribute("permissions", Type::text, "")
        .attribute("useVersion", Type::integer, 0)
        .attribute("status", Type::text, "active")
        .attribute("syncError", Type::integer, 0)
        .toOne("scope", "Scope", "kits")
        .toMany("members", "KitMember", "kit");

    // A row made without a status counts as revoked, so a membership whose data is missing does
    // not pass for an active one. Members attach to ScopeKit, not to single versions of the kit.
    model.entity("KitMember")
        .attribute("kitID", Type::text)
        .attribute("role", Type::text, "")
        .attribute("permissions", Type::text, "")
        .attribute("status", Type::text, "revoked")
        .toOne("kit", "ScopeKit", "members")
        .toOne("account", "Account", "kits");

    GraphEntity& kitVersion = model.entity("KitVersion");
    kitVersion.attribute("kitID", Type::text)
        .attribute("versionNumber", Type::integer, 0)
        .attribute("versionIdentifier", Type::text, "")
        .attribute("scopeID", Type::text)
        .attribute("name", Type::text)
        .attribute("status", Type::text)  // as the kit had it: absent stays absent
        .attribute("storeStatus", Type::text, "inactive")
        .attribute("installStatus", Type::text, "new")
        .attribute("createdBy", Type::text);
    syncAttributes(kitVersion);
    if (version >= 18) {
        kitVersion.attribute("notes", Type::text);
    }
    kitVersion.toMany("sections", "Section", "version").toMany("items", "Item", "version");

    // Order is a real number on Section and Item, where versions 14 to 16 had an integer on Group
    // and Item. A place between two neighbours, such as 1.5 between 1 and 2, can be stored, and
    // the older whole numbers still fit.
    GraphEntity& section = model.entity("Section");
    section.attribute("id", Type::text)
        .attribute("name", Type::text, "")
        .attribute("kitID", Type::text)
        .attribute("status", Type::text, "active")
        .attribute("displayOrder", Type::real, 0.0)
        .attribute("syncError", Type::integer, 0)
        .attribute("createdBy", Type::text);
    syncAttributes(section);
    section.toOne("version", "KitVersion", "sections").toMany("items", "Item", "section");

    GraphEntity& asset = model.entity("Asset");
    asset.attribute("id", Type::text)
        .attribute("name", Type::text, "")
        .attribute("type", Type::text, "")
        .attribute("status", Type::text)
        .attribute("fileHash", Type::text, "")
        .attribute("isFileNew", Type::boolean, false)
        .attribute("isDownloaded", Type::boolean, false)
        .attribute("syncError", Type::integer, 0)
        .attribute("createdBy", Type::text)
        .attribute("lastUsed", Type::date)
        .attribute("favoritedAt", Type::date);
    syncAttributes(asset);
    if (version >= 19) {
        asset.attribute("notes", Type::text);
    }
    asset.toMany("colors", "Color", "asset")
        .toMany("metaValues", "AssetMeta", "asset")
        .toMany("items", "Item", "asset");

    GraphEntity& item = model.entity("Item");
    item.attribute("id", Type::text)
        .attribute("kitID", Type::text)
        .attribute("sectionID", Type::text)
        .attribute("assetID", Type::text)
        .attribute("status", Type::text, "active")
        .attribute("type", Type::text)
        .attribute("displayStyle", Type::text)
        .attribute("displayOrder", Type::real, 0.0)
        .attribute("displaySize", Type::integer, 0)
        .attribute("syncError", Type::integer, 0)
        .attribute("createdBy", Type::text)
        .attribute("lastUsed", Type::date);
    syncAttributes(item);
    if (version >= 18) {
        item.attribute("content", Type::text);
    }
    // An item reaches its version both directly and through its section, as Item.version and
    // Section.version are separate relations. Nothing here makes them agree, so code that moves an
    // item to a section of another version has to set both.
    item.toOne("version", "KitVersion", "items").toOne("section", "Section", "items").toOne("asset", "Asset", "items");

    model.entity("AssetMeta")
        .attribute("key", Type::text, "")
        .attribute("value", Type::text)
        .toOne("asset", "Asset", "metaValues");

    defineColor(model, version, "Asset");
    defineMeta(model);
}

std::shared_ptr<const GraphModel> buildModel(int version) {
    // The current version is taken from the store's own model, so its definition is not kept
    // twice. This test has to come first: the last branch below has no upper limit and would take
    // the current number too. When kCurrentModelVersion moves on, the number it leaves falls to
    // defineVersions, which then must describe that model.
    if (version == kCurrentModelVersion) {
        return GraphModel::fromStoreModel(currentModel());
    }
    auto model = std::make_shared<GraphModel>(version);
    if (version <= 13) {
        defineProjects(*model, version);
    } else if (version <= 16) {
        defineSpaces(*model, version);
    } else {
        defineVersions(*model, version);
    }
    model->finalize();
    return model;
}

}  // namespace

std::shared_ptr<const GraphModel> legacyModel(int version) {
    // Both ends of the range are valid, so the current version is accepted too. The check must
    // precede the index below, where a number under the oldest would turn into a huge unsigned
    // value.
    if (version < kOldestLegacyModelVersion || version > kCurrentModelVersion) {
        return nullptr;
    }
    static std::array<std::shared_ptr<const GraphModel>, kCurrentModelVersion - kOldestLegacyModelVersion + 1> models;
    static std::once_flag once;
    // The first caller builds the whole range while other threads wait here; after that the array
    // is only read, so no further lock is needed. Should a build throw, the flag stays unset and
    // the next call starts the loop again.
    std::call_once(once, [] {
        for (int v = kOldestLegacyModelVersion; v <= kCurrentModelVersion; ++v) {
            models[static_cast<std::size_t>(v - kOldestLegacyModelVersion)] = buildModel(v);
        }
    });
    // The oldest version has index 0: with 12 as the oldest, version 14 is at 14 - 12 = 2. The
    // array's size has one added because both ends of the range count. The caller gets shared
    // ownership of the one model, not a copy of it.
    return models[static_cast<std::size_t>(version - kOldestLegacyModelVersion)];
}

}  // namespace plimo
