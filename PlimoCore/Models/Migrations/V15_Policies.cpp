// Step 15 (model 14 to 15): assets are kept apart from their placement. Each catalog
// asset gets a catalog item in its group (a resource asset a resource item), asset
// types become short type words, older kit permission words become current ones,
// groups and items are ordered, and deleted groups and assets with nothing left to
// send are dropped.
#include <map>
#include <set>

#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/ObjectGraph.hpp"

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Migrations/MigrationPolicySupport.hpp"
#include "PlimoCore/Models/Migrations/ModelStepPolicies.hpp"
#include "PlimoCore/Models/Migrations/V14_Operations.hpp"

namespace plimo {
namespace {

// Values, not texts: every asset of a type shares its word instead of a copy.
const std::map<std::string, Value, std::less<>> kTypeWords = {
    {"public.svg-image", Value("SVG")},
    {"com.adobe.pdf", Value("PDF")},
    {"com.adobe.encapsulated-postscript", Value("EPS")},
    {"public.png", Value("PNG")},
    {"public.jpeg", Value("JPG")},
    {"com.compuserve.gif", Value("GIF")},
    {"public.tiff", Value("TIFF")},
    {"com.plimo.color", Value("COLOR")},
};

// The texts that every asset or item of the step is given, shared by all of them.
const Value kNoFileHash("");
const Value kAssetItemType("asset");
const Value kTrashedStatus("trashed");

// The first six words stay as they are; the eight older collection and asset words all become
// edit_content. A kit that held create_assets and delete_assets therefore has both turned into the
// same word.
const std::map<std::string, std::string, std::less<>> kKitWordsNow = {
    {"view", "view"},
    {"edit", "edit"},
    {"delete", "delete"},
    {"manage_sharelinks", "manage_sharelinks"},
    {"change_member_role", "change_member_role"},
    {"change_own_status", "change_own_status"},
    {"create_collection", "edit_content"},
    {"delete_collection", "edit_content"},
    {"archive_collection", "edit_content"},
    {"edit_collection", "edit_content"},
    {"create_assets", "edit_content"},
    {"delete_assets", "edit_content"},
    {"archive_assets", "edit_content"},
    {"edit_assets", "edit_content"},
};

// The type word of a type identifier, or nullptr for any other value.
const Value* typeWord(const GraphObject& source) {
    // The match is exact, so "public.png" gives PNG, while an identifier absent from kTypeWords
    // gives nullptr, and both asset policies then leave the asset out. The pointer refers into the
    // constant map, so callers neither own nor free it.
    const std::string* type = textValue(source, "type");
    if (type == nullptr) {
        return nullptr;
    }
    const auto found = kTypeWords.find(*type);
    return found == kTypeWords.end() ? nullptr : &found->second;
}

// A null or text value counts as false, so callers that must tell "no" from "not a number" check
// isNumber() first, as the group and asset policies do with hasUpdates.
bool isTrue(const Value& value) { return value.isNumber() && value.toDouble() != 0; }

// Runs the inherited creation and returns what it made; logs `message` and fails
// the step when it made nothing.
GraphObject& inheritedCreation(EntityMigrationPolicy& policy, GraphObject& source, EntityMapping& mapping,
                               MigrationManager& manager, const std::string& message) {
    // The call is qualified to bypass virtual dispatch. A plain call would land in the override
    // that called this helper and recurse without end.
    policy.EntityMigrationPolicy::createDestinationInstances(source, mapping, manager);
    // The inherited creation hands nothing back, so its result is looked up by mapping name and
    // source object. The dereference at the end relies on failMigration() not returning.
    GraphObject* made = firstDestination(manager, mapping.name, source);
    if (made == nullptr) {
        log::error(message + idText(source));
        failMigration();
    }
    return *made;
}

// Kits are never dropped by this policy: each source either yields a kit or fails the step. Their
// groups are numbered later, while the kit's relationships are made.
class V15_KitPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* status = textValue(source, "status");
        if (status == nullptr) {
            failMigration();
        }
        // Only "deleted" survives as a status; anything else, "archived" included, becomes
        // "active". Groups differ, since an archived group turns into a deleted one.
        const std::string newStatus = *status == "deleted" ? "deleted" : "active";
        GraphObject& kit =
            inheritedCreation(*this, source, mapping, manager, "Unable to find destination instance for kit: ");
        kit.set("status", newStatus);
        applyKitPermissions(kit,
                            [](std::string_view permissions) { return convertedKitWords(permissions, kKitWordsNow); });
        resetSyncError900(kit);
    }

    void createRelationships(GraphObject& kit, EntityMapping& mapping, MigrationManager& manager) override {
        EntityMigrationPolicy::createRelationships(kit, mapping, manager);
        const std::string* id = textValue(kit, "id");
        if (id == nullptr) {
            return;
        }
        // Groups are matched by the kitID text in the destination and not through a relationship,
        // so the numbering covers just the groups that exist there by now. A kit without a text id
        // is left with its groups unnumbered.
        std::vector<GraphObject*> groups = manager.destinationContext().fetchEqual("CatalogGroup", "kitID", *id);
        sortByKey(groups, "name", true);
        // Positions start at 0 and have no gaps, because dropped groups were never created: three
        // remaining groups get 0, 1 and 2.
        for (std::size_t i = 0; i < groups.size(); ++i) {
            groups[i]->set("displayOrder", static_cast<std::int64_t>(i));
        }
    }
};

// Creation decides which groups survive; the validation pass then numbers the catalog items inside
// them.
class V15_GroupPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* status = textValue(source, "status");
        const Value& hasUpdates = source.value("hasUpdates");
        // Unlike an asset with the same defect, which is skipped, a group lacking a text status or
        // a numeric hasUpdates stops the whole step.
        if (status == nullptr || !hasUpdates.isNumber()) {
            failMigration();
        }
        std::string newStatus = "active";
        if (*status == "archived" || *status == "deleted") {
            newStatus = "deleted";
            // A deleted or archived group is kept only if it was synced before and still has a
            // change to send. With a lastSync date and hasUpdates 1 it is created as "deleted";
            // with no date, or with hasUpdates 0, nothing is created for it.
            if (source.value("lastSync").date() == nullptr || !isTrue(hasUpdates)) {
                return;
            }
        }
        GraphObject& group = inheritedCreation(*this, source, mapping, manager,
                                               "Unable to find destination instance for group after creation: ");
        group.set("status", newStatus);
        resetSyncError900(group);
    }

    // Items are numbered here and not during creation because V15_AssetPolicy inserts them only in
    // its createRelationships. Running this earlier would find no items to order.
    void performCustomValidation(EntityMapping& mapping, MigrationManager& manager) override {
        EntityMigrationPolicy::performCustomValidation(mapping, manager);
        ObjectGraph& destination = manager.destinationContext();
        for (GraphObject* group : destination.fetch("CatalogGroup")) {
            const std::string* id = textValue(*group, "id");
            if (id == nullptr) {
                continue;
            }
            // Items whose groupID was cleared match no group here, so this loop gives them no
            // displayOrder.
            std::vector<GraphObject*> items = destination.fetchEqual("CatalogItem", "groupID", *id);
            sortByKey(items, "createdAt", false);
            for (std::size_t i = 0; i < items.size(); ++i) {
                items[i]->set("displayOrder", static_cast<std::int64_t>(i));
            }
        }
    }
};

// Creation filters the sources and fills the new asset fields; createRelationships then inserts
// the one catalog item that holds the asset's placement. The second method depends on what the
// first has filtered out.
class V15_AssetPolicy : public EntityMigrationPolicy {
public:
    // All checks come before the inherited creation, so a skipped asset leaves nothing behind in
    // the destination. Skipping loses that one asset but lets the migration go on.
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* status = textValue(source, "status");
        if (status == nullptr) {
            return;
        }
        const Value& hasUpdates = source.value("hasUpdates");
        if (!hasUpdates.isNumber()) {
            log::warning("Found invalid type during Asset migration type conversion: " + idText(source));
            return;
        }
        // Same rule as for groups, but only for "deleted": an archived asset passes even if it was
        // never synced, and its item is marked trashed later.
        if (*status == "deleted" && !(isTrue(hasUpdates) && source.value("lastSync").date() != nullptr)) {
            return;
        }
        const Value* word = typeWord(source);
        if (word == nullptr) {
            log::warning("Found invalid type during Asset migration type conversion: " + idText(source));
            return;
        }
        // Requiring a group with a text kitID here is what lets createRelationships use the source
        // group without a null check. Loosening this test means adding one there.
        const GraphObject* group = source.object("group");
        const std::string* kitID = group == nullptr ? nullptr : textValue(*group, "kitID");
        if (kitID == nullptr) {
            log::warning("Skipping asset migration because the asset group is not available");
            return;
        }
        GraphObject& asset =
            inheritedCreation(*this, source, mapping, manager, "Unable to find destination instance for asset: ");
        asset.set("sourceKitID", group->value("kitID"));
        asset.set("fileHash", kNoFileHash);
        // An asset with a null lastSync has never been synced, so its file is flagged as new.
        asset.set("isFileNew", source.value("lastSync").isNull());
        asset.set("type", *word);
        resetSyncError900(asset);
    }

    // The inherited version is not called, so the links made here are set by hand: the item's
    // asset, group and kit, and the asset's scope.
    void createRelationships(GraphObject& asset, EntityMapping& mapping, MigrationManager& manager) override {
        GraphObject* source = firstSource(manager, mapping.name, asset);
        if (source == nullptr) {
            log::error("Failed to find source instance for asset");
            failMigration();
        }
        const std::string* id = textValue(*source, "id");
        if (id == nullptr) {
            log::error("Failed to find source ID for asset");
            failMigration();
        }
        GraphObject* sourceGroup = source->object("group");
        const Value kitID = sourceGroup->value("kitID");
        asset.set("sourceKitID", kitID);

        // CatalogItem has no mapping of its own in v15MappingModel; this insert is what creates
        // it. The item takes the asset's id as its own id and repeats it in assetID.
        GraphObject& item = manager.destinationContext().insert("CatalogItem");
        // The source's values themselves: their texts are shared, not copied for every item.
        item.set("id", source->value("id"));
        item.set("assetID", source->value("id"));
        item.setObject("asset", &asset);
        const Value& groupID = source->value("groupID");
        // A groupID that is not text is stored as an empty Value instead of being carried over.
        item.set("groupID", groupID.text() != nullptr ? groupID : Value());
        item.set("kitID", kitID);
        item.set("createdBy", asset.value("createdBy"));
        if (source->value("lastUsed").date() != nullptr) {
            item.set("lastUsed", source->value("lastUsed"));
        }
        item.set("displaySize", 0);
        const std::string* status = textValue(*source, "status");
        // Only an archived source sets a status on its item here; for other sources the field
        // keeps whatever insert gave it.
        if (status != nullptr && *status == "archived") {
            item.set("groupID", Value());
            item.setObject("group", nullptr);
            item.set("status", kTrashedStatus);
        }
        item.set("type", kAssetItemType);
        const Value& createdAt = asset.value("createdAt");
        const Value& updatedAt = asset.value("updatedAt");
        // A missing date is replaced by the current time, which gives V15_GroupPolicy a createdAt
        // to sort by for every item.
        item.set("createdAt", createdAt.date() != nullptr ? createdAt : now());
        item.set("updatedAt", updatedAt.date() != nullptr ? updatedAt : now());
        const Value& lastSync = asset.value("lastSync");
        // The item follows the asset's sync state: with a lastSync date it starts as already sent,
        // without one it starts with hasUpdates true so that it still counts as unsent.
        if (lastSync.date() != nullptr) {
            item.set("lastSync", lastSync);
            item.set("hasUpdates", false);
        } else {
            item.set("hasUpdates", true);
        }
        if (GraphObject* group = firstDestination(manager, "CatalogGroup", *sourceGroup)) {
            // The test reads the source status, where "archived" is still visible; the destination
            // has already turned it into "deleted". An item of a group that is not active loses
            // both the link and the groupID, but can still get its kit below.
            const std::string* groupStatus = textValue(*sourceGroup, "status");
            if (groupStatus == nullptr || *groupStatus != "active") {
                item.setObject("group", nullptr);
                item.set("groupID", Value());
            } else {
                item.setObject("group", group);
            }
            // The group's kit and the kit's scope are read from the destination, so both links
            // must already exist. The model lists kits and groups ahead of assets.
            if (GraphObject* kit = group->object("kit")) {
                item.setObject("kit", kit);
                asset.setObject("scope", kit->object("scope"));
            }
        }
        // Fallback for an item that got no kit through its group, for instance because
        // V15_GroupPolicy dropped that group. The kit is then reached from the source group and
        // looked up in the destination, and the asset takes its scope from there.
        if (item.object("kit") == nullptr) {
            if (GraphObject* sourceKit = sourceGroup->object("kit")) {
                if (GraphObject* kit = firstDestination(manager, "CatalogKit", *sourceKit)) {
                    item.setObject("kit", kit);
                    asset.setObject("scope", kit->object("scope"));
                }
            }
        }
    }
};

// Follows the same two stages as the catalog assets, with fewer filters: an unknown type is the
// one reason to skip a resource asset.
class V15_ResourceAssetPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        const Value* word = typeWord(source);
        if (word == nullptr) {
            log::warning("Found invalid type during RA migration type conversion: " + idText(source));
            return;
        }
        GraphObject& asset =
            inheritedCreation(*this, source, mapping, manager, "Unable to find destination instance for asset: ");
        asset.set("type", *word);
        asset.set("fileHash", kNoFileHash);
    }

    void createRelationships(GraphObject& asset, EntityMapping& mapping, MigrationManager& manager) override {
        GraphObject* source = firstSource(manager, mapping.name, asset);
        if (source == nullptr) {
            log::error("Failed to find source instance for resource asset");
            failMigration();
        }
        const std::string* id = textValue(*source, "id");
        if (id == nullptr) {
            log::error("Failed to find source ID for resource asset");
            failMigration();
        }
        GraphObject* sourceGroup = source->object("group");
        // Creation does not check the group, so a resource asset without one gets this far and
        // fails the step, whereas a catalog asset without a group is skipped.
        if (sourceGroup == nullptr) {
            log::error("Failed to find source group instance for resource asset");
            failMigration();
        }
        GraphObject& item = manager.destinationContext().insert("ResourceItem");
        item.set("id", source->value("id"));
        item.setObject("asset", &asset);
        item.set("type", kAssetItemType);
        if (source->value("lastUsed").date() != nullptr) {
            item.set("lastUsed", source->value("lastUsed"));
        }
        // The source's own order is carried over, with 0 when it is not a number; resource items
        // are not renumbered later as catalog items are.
        const Value& order = source->value("displayOrder");
        item.set("displayOrder", order.isNumber() ? order : Value(0));
        if (GraphObject* group = firstDestination(manager, "ResourceGroup", *sourceGroup)) {
            item.setObject("group", group);
            if (GraphObject* kit = group->object("kit")) {
                item.setObject("kit", kit);
            }
        }
    }

    void performCustomValidation(EntityMapping& mapping, MigrationManager& manager) override {
        EntityMigrationPolicy::performCustomValidation(mapping, manager);
        const std::vector<GraphObject*> entries =
            manager.destinationContext().fetch("Meta", keyEquals("key", "grid_column_count"), 1);
        // Sets the text "1", not a number, on an existing entry. When there is no such entry, none
        // is created.
        if (!entries.empty()) {
            entries.front()->set("value", "1");
        }
    }
};

// A color is carried over only if its asset was, so the assets dropped by the other policies do
// not leave colors behind.
class V15_ColorPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        GraphObject* asset = source.object("asset");
        if (asset == nullptr) {
            return;
        }
        // An asset can be of either kind, and each kind has its own mapping. The lookup goes by
        // mapping name, so these two literals must match the names given in v15MappingModel.
        const char* assetMapping = asset->entityName() == "CatalogAsset" ? "CatalogAsset" : "ResourceAsset";
        if (firstDestination(manager, assetMapping, *asset) == nullptr) {
            log::debug("Skipping color, unable to find asset in destination context");
            return;
        }
        EntityMigrationPolicy::createDestinationInstances(source, mapping, manager);
    }
};

// Gives the mapping a fixed name, since the policies pass literals such as "CatalogGroup" and
// "ResourceGroup" to firstDestination. Renaming a mapping without changing those calls would make
// the lookups miss.
EntityMapping namedMapping(const std::string& name, const std::string& entity, const std::string& policy = {}) {
    EntityMapping mapping = entityMapping(entity, entity, policy);
    mapping.name = name;
    return mapping;
}

}  // namespace

// The mapping model refers to these names with the prefix "PlimoCore.", so a policy must be
// renamed in both places.
void registerV15Policies(MigrationPolicyRegistry& registry) {
    addPolicy<V15_KitPolicy>(registry, "V15_KitPolicy");
    addPolicy<V15_GroupPolicy>(registry, "V15_GroupPolicy");
    addPolicy<V15_AssetPolicy>(registry, "V15_AssetPolicy");
    addPolicy<V15_ResourceAssetPolicy>(registry, "V15_ResourceAssetPolicy");
    addPolicy<V15_ColorPolicy>(registry, "V15_ColorPolicy");
}

// The order matters: asset relationships read the kit of a group and the scope of a kit, so kits
// precede groups and groups precede assets. CatalogItem and ResourceItem are absent because the
// asset policies insert them.
MappingModel v15MappingModel() {
    MappingModel mappings;
    mappings.push_back(entityMapping("Scope", "Scope"));
    mappings.push_back(entityMapping("Account", "Account"));
    mappings.push_back(entityMapping("ScopeMember", "ScopeMember"));
    mappings.push_back(namedMapping("CatalogKit", "CatalogKit", "PlimoCore.V15_KitPolicy"));
    mappings.push_back(entityMapping("KitMember", "KitMember"));
    mappings.push_back(namedMapping("CatalogGroup", "CatalogGroup", "PlimoCore.V15_GroupPolicy"));
    // Assets before colours, which look them up while they are created.
    mappings.push_back(namedMapping("CatalogAsset", "CatalogAsset", "PlimoCore.V15_AssetPolicy"));
    mappings.push_back(namedMapping("ResourceKit", "ResourceKit"));
    mappings.push_back(namedMapping("ResourceGroup", "ResourceGroup"));
    mappings.push_back(namedMapping("ResourceAsset", "ResourceAsset", "PlimoCore.V15_ResourceAssetPolicy"));
    mappings.push_back(entityMapping("ResourcePurchase", "ResourcePurchase"));
    mappings.push_back(entityMapping("Color", "Color", "PlimoCore.V15_ColorPolicy"));
    mappings.push_back(entityMapping("Meta", "Meta"));
    return mappings;
}

}  // namespace plimo
