// Step 20 (model 19 to 20): drops colour assets without colours, assets without a
// type and the items of dropped assets; an asset meta entry whose value is a JSON
// object or array keeps it as encoded JSON in "data".
#include <nlohmann/json.hpp>

#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/ObjectGraph.hpp"

#include "PlimoCore/JSON/CodableJSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Migrations/MigrationPolicySupport.hpp"
#include "PlimoCore/Models/Migrations/ModelStepPolicies.hpp"

namespace plimo {
namespace {

// Leaves out an asset by returning without creating anything, which is not an error. The item
// policy later reads the missing destination as the sign that the asset was dropped.
class V20_AssetPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* type = textValue(source, "type");
        if (type == nullptr) {
            return;
        }
        if (isColorAssetWithoutColors(source, *type)) {
            return;
        }
        EntityMigrationPolicy::createDestinationInstances(source, mapping, manager);
    }
};

// An item with no asset at all is kept; only one whose source asset has no destination is skipped.
class V20_ItemPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        GraphObject* asset = source.object("asset");
        // "AssetToAsset" is the name this lookup expects of the asset mapping, which
        // v20MappingModel() leaves unnamed. Naming that mapping otherwise would make every item
        // with an asset look orphaned.
        if (asset != nullptr && firstDestination(manager, "AssetToAsset", *asset) == nullptr) {
            log::warning("Skipping item because it's asset was not migrated");
            return;
        }
        EntityMigrationPolicy::createDestinationInstances(source, mapping, manager);
    }
};

// Creates the entry first with the plain text in stringValue, then moves the value to "data" if it
// proves to be structured. An entry without a text value is not migrated.
class V20_AssetMetaPolicy : public EntityMigrationPolicy {
public:
    void createDestinationInstances(GraphObject& source, EntityMapping& mapping, MigrationManager& manager) override {
        const std::string* value = textValue(source, "value");
        if (value == nullptr) {
            return;
        }
        EntityMigrationPolicy::createDestinationInstances(source, mapping, manager);
        GraphObject* entry = firstDestination(manager, mapping.name, source);
        if (entry == nullptr) {
            return;
        }
        // Objects and arrays are kept whole, numbers at full precision; any other
        // text stays as the mapping set it.
        const nlohmann::json parsed = nlohmann::json::parse(*value, nullptr, false);
        // Parsing runs without exceptions, so bad JSON comes back as discarded. For example
        // {"a":1} and [1,2] go on, while 42 and true are valid JSON but stay as text, as does
        // hello, which does not parse.
        if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
            return;
        }
        std::string encoded;
        try {
            encoded = CodableJSON::fromValue(parsed).encodeText();
        } catch (const std::exception&) {
            // The entry has not been altered yet, so a failed encoding leaves it complete with its
            // original text.
            return;
        }
        // The text is cleared so that the value lives in one field only: "data" for objects and
        // arrays, stringValue for the rest.
        entry->set("stringValue", Value());
        entry->set("data", Binary(encoded.begin(), encoded.end()));
    }
};

}  // namespace

// These names must match the ones in v20MappingModel() after "PlimoCore.".
void registerV20Policies(MigrationPolicyRegistry& registry) {
    addPolicy<V20_AssetPolicy>(registry, "V20_AssetPolicy");
    addPolicy<V20_ItemPolicy>(registry, "V20_ItemPolicy");
    addPolicy<V20_AssetMetaPolicy>(registry, "V20_AssetMetaPolicy");
}

MappingModel v20MappingModel() {
    MappingModel mappings;
    // These entities have no rule of their own in this step and are mapped to themselves without a
    // policy.
    for (const char* entity : {"Scope", "Account", "ScopeMember", "ScopeKit", "KitMember", "KitVersion", "Section"}) {
        mappings.push_back(entityMapping(entity, entity));
    }
    // Assets before items, which look them up while they are created.
    EntityMapping assets = entityMapping("Asset", "Asset", "PlimoCore.V20_AssetPolicy");
    assets.relationshipSources = {{"colors", ""}, {"metaValues", ""}, {"items", ""}};
    mappings.push_back(std::move(assets));
    mappings.push_back(entityMapping("Item", "Item", "PlimoCore.V20_ItemPolicy"));
    EntityMapping meta = entityMapping("AssetMeta", "AssetMeta", "PlimoCore.V20_AssetMetaPolicy");
    // The attribute changes its name from "value" to "stringValue", so it needs a function.
    // V20_AssetMetaPolicy relies on this having run when it returns early and leaves the text in
    // place.
    meta.attributeValues.emplace_back("stringValue",
                                      [](const GraphObject& entry, MigrationManager&) { return entry.value("value"); });
    mappings.push_back(std::move(meta));
    mappings.push_back(entityMapping("Color", "Color"));
    mappings.push_back(entityMapping("Meta", "Meta"));
    return mappings;
}

}  // namespace plimo
