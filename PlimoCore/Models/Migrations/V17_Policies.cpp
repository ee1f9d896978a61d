// Step 17 (model 16 to 17): a kit becomes its versions and, as its space sees it, a
// "ScopeKit"; groups become sections and catalog assets and items stay apart.
// Kit members move to their ScopeKit; colours and meta entries of anything but a
// migrated catalog asset are dropped.
#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/ObjectGraph.hpp"

#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Migrations/MigrationPolicySupport.hpp"
#include "PlimoCore/Models/Migrations/ModelStepPolicies.hpp"

namespace plimo {
namespace {

// The text form of a stored value: a text as it is, a number as its text, a
// Boolean "true" or "false", anything else "".
std::string textForm(const Value& value) {
    // A text value is handed back unconverted. The order of the tests matters little, but a null
    // passes them all, so the caller sees an empty text and not a failure.
    if (const std::string* text = value.text()) {
        return *text;
    }
    if (const bool* flag = value.boolean()) {
        return *flag ? "true" : "false";
    }
    if (value.isNumber()) {
        // A whole number goes in as an integer, so 3 is not first turned into a floating value.
        // Dereferencing real() relies on isNumber() having held while integer() gave nullptr.
        const nlohmann::json number =
            value.integer() != nullptr ? nlohmann::json(*value.integer()) : nlohmann::json(*value.real());
        return JSON(number).stringValue();
    }
    return "";
}

// Runs the inherited creation; the object it made, or nullptr.
GraphObject* inheritedCreation(EntityMigrationPolicy& policy, GraphObject& source, EntityMapping& mapping,
                               MigrationManager& manager) {
    // The qualified name bypasses virtual dispatch. A plain policy.createDestinationInstances()
    // would enter the override that called this helper and recurse without end.
    policy.EntityMigrationPolicy::createDestinationInstances(source, mapping, manager);
    return firstDestination(manager, mapping.name, source);
}

// Splits one kit over the two passes. Creation makes the KitVersion and stamps its fixed
// first-version fields; the relationship pass then adds the ScopeKit, because that needs the
// migrated scope to link to.
class V17_KitPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        // Tested before anything is created. The code further down dereferences scope, so it
        // relies on failMigration() not returning.
        const GraphObject* scope = source.object("scope");
        if (scope == nullptr || scope->value("id").isNull()) {
            log::error("Unable to find source scope for kit: " + source.description());
            failMigration();
        }
        GraphObject* version = inheritedCreation(*this, source, mapping, manager);
        if (version == nullptr) {
            return;
        }
        // These are set after the inherited creation and so override whatever the mapping put
        // there. The scope is kept as a plain id: KitVersion has no relationship to Scope, and the
        // link to the space runs through the ScopeKit made later.
        version->set("scopeID", scope->value("id"));
        version->set("installStatus", "new");
        version->set("versionIdentifier", "0.0");
        version->set("storeStatus", "inactive");
    }

    // Finds the source kit again through the mapping name, then builds the ScopeKit from both
    // sides: name, status and kitID come from the new version, the access fields and sync state
    // from the source. A kit without a text joinStatus, role or permissions fails the step before
    // anything is linked.
    void createRelationships(GraphObject& version, EntityMapping& mapping, MigrationManager& manager) override {
        GraphObject* source = firstSource(manager, mapping.name, version);
        if (source == nullptr || textValue(*source, "joinStatus") == nullptr || textValue(*source, "role") == nullptr ||
            textValue(*source, "permissions") == nullptr) {
            log::error("Unable to find source instance for destinateion: " + version.description());
            failMigration();
        }
        EntityMigrationPolicy::createRelationships(version, mapping, manager);
        // Present because v17MappingModel() fills kitID from the kit's "id" during creation. A kit
        // whose id is not a text ends in the failure below.
        const std::string* kitID = textValue(version, "kitID");
        GraphObject* sourceScope = source->object("scope");
        // "Scope" is a mapping name here, not an entity name. The lookup depends on
        // v17MappingModel() giving the scope mapping exactly that name.
        GraphObject* scope = sourceScope == nullptr ? nullptr : firstDestination(manager, "Scope", *sourceScope);
        if (kitID == nullptr || scope == nullptr) {
            log::debug("Unable to find source instance for kit version");
            failMigration();
        }
        // Inserted straight into the destination context and not through a mapping, so
        // V17_KitMemberPolicy has to fetch it by kitID. Every kit that gets here adds one
        // ScopeKit.
        GraphObject& scopeKit = manager.destinationContext().insert("ScopeKit");
        scopeKit.setObject("scope", scope);
        scopeKit.set("kitID", *kitID);
        scopeKit.set("name", textForm(version.value("name")));
        scopeKit.set("accessStatus", source->value("joinStatus"));
        scopeKit.set("accessRole", source->value("role"));
        // Copied only when it really holds a date; otherwise accessUpdatedAt is left untouched.
        if (source->value("permissions_updatedAt").date() != nullptr) {
            scopeKit.set("accessUpdatedAt", source->value("permissions_updatedAt"));
        }
        scopeKit.set("permissions", source->value("permissions"));
        scopeKit.set("useVersion", 0);
        // Only the exact text "active" survives. A null status becomes an empty text in textForm()
        // and, like any other word, gives "deleted".
        scopeKit.set("status", textForm(version.value("status")) == "active" ? "active" : "deleted");
        const Value& shouldSync = source->value("shouldSync");
        const Value& syncError = source->value("syncError");
        // The shouldSync test comes first and wins over a stored error. With shouldSync 0 and
        // syncError 900 the result is 1130; with shouldSync 1 and syncError 404 it is 404; with
        // shouldSync 1 and syncError 900, or no number at all, it is null.
        if (shouldSync.isNumber() && shouldSync.toDouble() == 0) {
            // The sync engine reads this number as a kit that was only ever local.
            scopeKit.set("syncError", 1130);
        } else if (syncError.isNumber() && syncError.toDouble() != 900) {
            scopeKit.set("syncError", syncError);
        } else {
            scopeKit.set("syncError", Value());
        }
    }
};

// Inherited creation, then the sync-error reset; `message` + the source's id is
// logged when the creation made nothing, and the step fails.
void createAndReset(EntityMigrationPolicy& policy, GraphObject& source, EntityMapping& mapping,
                    MigrationManager& manager, const std::string& message) {
    // Unlike the kit policy, which returns quietly when nothing was made, a missing object here
    // stops the whole step, so no group or asset goes missing unnoticed.
    GraphObject* made = inheritedCreation(policy, source, mapping, manager);
    if (made == nullptr) {
        log::error(message);
        failMigration();
    }
    // Works on the new object, so it has to follow the creation; the source stays as it was.
    resetSyncError900(*made);
}

// Refuses a group without a kit before creating anything. The mapping takes the section's
// "version" from the group's "kit", so such a group would end as a section that belongs to no
// version.
class V17_SectionPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        if (source.object("kit") == nullptr) {
            log::error("Section " + idText(source) + " is missing a kit");
            failMigration();
        }
        createAndReset(*this, source, mapping, manager,
                       "Unable to find destination instance for group after creation: " + idText(source));
    }
};

// Has no precondition of its own, but colours and meta entries are kept or dropped by whether this
// policy's result can be found.
class V17_AssetPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        createAndReset(*this, source, mapping, manager,
                       "Unable to find destination instance for asset: " + idText(source));
    }
};

// Creates the item by the mapping, then adjusts the result, so the values set here win over mapped
// ones.
class V17_ItemPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        GraphObject* item = inheritedCreation(*this, source, mapping, manager);
        if (item == nullptr) {
            log::error("Failed to find destination item");
            failMigration();
        }
        const std::string* style = textValue(source, "displayStyle");
        // Headings were marked by display style and are now marked by type. The comparison is
        // exact, and an item with another style or none keeps the type the mapping gave it.
        if (style != nullptr && *style == "heading") {
            item->set("type", "heading");
        }
        resetSyncError900(*item);
    }
};

// Treats gaps differently in the two passes: a member without a kit is skipped at creation, while
// one that was created but cannot be linked fails the step.
class V17_KitMemberPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        if (source.object("kit") == nullptr) {
            log::info("Skipping kit member with no kit: " + source.description());
            return;
        }
        EntityMigrationPolicy::createDestinationInstances(source, mapping, manager);
    }

    // Does not call the inherited version, since both links are set by hand. The source member
    // points to a CatalogKit, which became a KitVersion, whereas the new member must point to a
    // ScopeKit.
    void createRelationships(GraphObject& member, EntityMapping& mapping, MigrationManager& manager) override {
        GraphObject* source = firstSource(manager, mapping.name, member);
        // Each lookup passes a nullptr on to the next, so the single test below covers a missing
        // source, kitID, account, migrated account or ScopeKit.
        const std::string* kitID = source == nullptr ? nullptr : textValue(*source, "kitID");
        GraphObject* account = source == nullptr ? nullptr : source->object("account");
        GraphObject* migratedAccount = account == nullptr ? nullptr : firstDestination(manager, "Account", *account);
        // The match is by kitID alone and the first hit is used. It finds something only once the
        // kit policy's relationship pass has inserted the ScopeKits.
        const std::vector<GraphObject*> scopeKits =
            kitID == nullptr ? std::vector<GraphObject*>()
                             : manager.destinationContext().fetchEqual("ScopeKit", "kitID", *kitID, 1);
        if (migratedAccount == nullptr || scopeKits.empty()) {
            log::error("Missing attributes for kit member");
            failMigration();
        }
        member.setObject("kit", scopeKits.front());
        member.setObject("account", migratedAccount);
    }
};

// Creates the colour or meta entry only when it belongs to a migrated catalog asset.
class CatalogAssetChildPolicy : public EntityMigrationPolicy {
public:
    explicit CatalogAssetChildPolicy(const char* skipNotice) : skipNotice_(skipNotice) {}

    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        GraphObject* asset = source.object("asset");
        // The entity test keeps out children of other kinds of asset, and the lookup keeps out
        // those whose asset has no destination. The null test must stay first, as the others
        // dereference asset.
        if (asset != nullptr && asset->entityName() == "CatalogAsset" &&
            firstDestination(manager, "CatalogAsset", *asset) != nullptr) {
            EntityMigrationPolicy::createDestinationInstances(source, mapping, manager);
            return;
        }
        log::debug(skipNotice_);
    }

private:
    // Held as a bare pointer, so the text must outlive the policy. The derived classes pass string
    // literals, which live as long as the program.
    const char* skipNotice_;
};

class V17_ColorPolicy : public CatalogAssetChildPolicy {
public:
    V17_ColorPolicy() : CatalogAssetChildPolicy("Skipping color, unable to find asset in destination context") {}
};

class V17_AssetMetaPolicy : public CatalogAssetChildPolicy {
public:
    V17_AssetMetaPolicy() : CatalogAssetChildPolicy("Skipping meta value for non CatalogAsset object") {}
};

}  // namespace

// Each name registered here appears again in v17MappingModel() with "PlimoCore." in front. A
// rename has to be made in both places.
void registerV17Policies(MigrationPolicyRegistry& registry) {
    addPolicy<V17_KitPolicy>(registry, "V17_KitPolicy");
    addPolicy<V17_SectionPolicy>(registry, "V17_SectionPolicy");
    addPolicy<V17_AssetPolicy>(registry, "V17_AssetPolicy");
    addPolicy<V17_ItemPolicy>(registry, "V17_ItemPolicy");
    addPolicy<V17_KitMemberPolicy>(registry, "V17_KitMemberPolicy");
    addPolicy<V17_ColorPolicy>(registry, "V17_ColorPolicy");
    addPolicy<V17_AssetMetaPolicy>(registry, "V17_AssetMetaPolicy");
}

// The order of the list is part of the logic, since several policies look up objects that earlier
// mappings made. In relationshipSources the first name is the new relationship and the second the
// old one it is filled from, as in "version" from "kit".
MappingModel v17MappingModel() {
    MappingModel mappings;
    EntityMapping scopes = entityMapping("Scope", "Scope");
    // Set explicitly because V17_KitPolicy looks up migrated scopes under this name.
    scopes.name = "Scope";
    scopes.relationshipSources = {{"kits", ""}};
    mappings.push_back(std::move(scopes));
    EntityMapping accounts = entityMapping("Account", "Account");
    // V17_KitMemberPolicy looks up migrated accounts under this name.
    accounts.name = "Account";
    accounts.relationshipSources = {{"kits", ""}, {"scopes", ""}};
    mappings.push_back(std::move(accounts));
    mappings.push_back(entityMapping("ScopeMember", "ScopeMember"));
    // The kit before its members, which look for the ScopeKit the kit policy makes.
    EntityMapping kits = entityMapping("CatalogKit", "KitVersion", "PlimoCore.V17_KitPolicy");
    // The old kit calls this value "id", so it is supplied by a function. Without it V17_KitPolicy
    // would find no kitID and fail the step.
    kits.attributeValues.emplace_back("kitID",
                                      [](const GraphObject& kit, MigrationManager&) { return kit.value("id"); });
    kits.relationshipSources = {{"sections", ""}, {"items", ""}};
    mappings.push_back(std::move(kits));
    EntityMapping groups = entityMapping("CatalogGroup", "Section", "PlimoCore.V17_SectionPolicy");
    groups.relationshipSources = {{"version", "kit"}, {"items", ""}};
    mappings.push_back(std::move(groups));
    // Catalog assets before colours and meta entries, which look them up.
    EntityMapping assets = entityMapping("CatalogAsset", "Asset", "PlimoCore.V17_AssetPolicy");
    // CatalogAssetChildPolicy searches under this name. With a different one it would find no
    // asset and drop every colour and meta entry.
    assets.name = "CatalogAsset";
    assets.relationshipSources = {{"colors", ""}, {"metaValues", ""}, {"items", ""}};
    mappings.push_back(std::move(assets));
    EntityMapping items = entityMapping("CatalogItem", "Item", "PlimoCore.V17_ItemPolicy");
    // The plain id is renamed from groupID to sectionID here, separately from the "section"
    // relationship below. Both describe the same link and have to be mapped together.
    items.attributeValues.emplace_back(
        "sectionID", [](const GraphObject& item, MigrationManager&) { return item.value("groupID"); });
    items.relationshipSources = {{"version", "kit"}, {"section", "group"}, {"asset", "asset"}};
    mappings.push_back(std::move(items));
    mappings.push_back(entityMapping("KitMember", "KitMember", "PlimoCore.V17_KitMemberPolicy"));
    mappings.push_back(entityMapping("Color", "Color", "PlimoCore.V17_ColorPolicy"));
    mappings.push_back(entityMapping("AssetMeta", "AssetMeta", "PlimoCore.V17_AssetMetaPolicy"));
    mappings.push_back(entityMapping("Meta", "Meta"));
    return mappings;
}

}  // namespace plimo
