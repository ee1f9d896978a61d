/*
 * Builds the description of the current object model that the store works from. Two functions add
 * entities to one Model, giving each a factory for its C++ class, its attributes with defaults,
 * its relationships and its indexes. currentModel() runs both on first use, finalizes the result
 * and from then on hands out the same read-only instance. Entities refer to each other by name,
 * and every relationship is declared at both ends, so a rename must be made on both sides. An
 * attribute declared without a default starts out absent, which is not the same as zero or an
 * empty text.
 */
#include "PlimoCore/Models/ModelDefinition.hpp"

#include "Platform/Store/Model.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetMeta.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/Meta.hpp"

namespace plimo {
namespace {

using Type = AttributeType;

// Adds the entities for content. Item and Section point to KitVersion, which is added by
// defineSpacesAndKits(), so this half does not stand alone.
void defineCatalog(Model& model) {
    // Deleting an asset takes its colours and meta entries along, since they have no meaning
    // without it. "items" names no delete rule and is not part of that cascade.
    model.entity(std::string(Asset::entityName), [] { return std::make_shared<Asset>(); })
        .attribute("id", Type::text)
        .attribute("sourceID", Type::text)
        .attribute("name", Type::text, "")
        .attribute("notes", Type::text)
        .attribute("keywords", Type::text)
        .attribute("type", Type::text, "")
        .attribute("isDownloaded", Type::boolean, false)
        .attribute("width", Type::real, 0.0)
        .attribute("height", Type::real, 0.0)
        .attribute("fileSize", Type::integer, 0)
        .attribute("fileID", Type::text)
        .attribute("fileHash", Type::text, "")
        .attribute("createdBy", Type::text)
        .attribute("accessToken", Type::text)
        .attribute("createdAt", Type::date)
        .attribute("updatedAt", Type::date)
        .attribute("fileUpdatedAt", Type::date)
        .attribute("isFileNew", Type::boolean, false)
        .attribute("hasUpdates", Type::boolean, false)
        .attribute("lastSync", Type::date)
        .attribute("globalItemCount", Type::integer)  // absent differs from 0
        .attribute("syncError", Type::integer, 0)
        .attribute("scopeID", Type::text)
        .toMany("colors", "Color", "asset", DeleteRule::cascade)
        .toMany("metaValues", "AssetMeta", "asset", DeleteRule::cascade)
        .toMany("items", "Item", "asset")
        .naturalKey({"id"}, "updatedAt")
        .index({"id"})
        .index({"fileID"})
        .index({"fileHash"})
        .index({"scopeID"});

    // A value sits either in stringValue or, for JSON objects and arrays, in "data", as step 20
    // leaves it. An entry that uses "data" has no stringValue, so the first index cannot find it
    // by its content. No natural key is declared, so nothing here names key and asset as an
    // identity.
    model.entity(std::string(AssetMeta::entityName), [] { return std::make_shared<AssetMeta>(); })
        .attribute("key", Type::text, "")
        .attribute("data", Type::binary)
        .attribute("stringValue", Type::text)
        .toOne("asset", "Asset", "metaValues")
        .index({"key", "stringValue"})
        .index({"asset", "key"});

    // Alpha starts at 100 and not at 1, so a colour created without one is not nearly transparent
    // by accident. Coverage has no default and may be absent.
    model.entity(std::string(Color::entityName), [] { return std::make_shared<Color>(); })
        .attribute("name", Type::text)
        .attribute("hue", Type::real, 0.0)
        .attribute("saturation", Type::real, 0.0)
        .attribute("brightness", Type::real, 0.0)
        .attribute("alpha", Type::real, 100.0)
        .attribute("coverage", Type::real)
        .toOne("asset", "Asset", "colors")
        .index({"asset"});

    // An item holds its links twice: as relationships and as plain values in kitID, versionNumber,
    // sectionID and assetID, with indexes over both forms. Code that moves an item must keep the
    // two in step. The natural key joins id with version, so one id can occur in several versions
    // of a kit: item "a" in versions 1 and 2 is two objects. As a real number, displayOrder leaves
    // room between neighbours, such as 1.5 between 1 and 2.
    model.entity(std::string(Item::entityName), [] { return std::make_shared<Item>(); })
        .attribute("id", Type::text)
        .attribute("kitID", Type::text)
        .attribute("versionNumber", Type::integer, 0)
        .attribute("sectionID", Type::text)
        .attribute("assetID", Type::text)
        .attribute("status", Type::text, "active")
        .attribute("createdBy", Type::text)
        .attribute("createdAt", Type::date)
        .attribute("updatedAt", Type::date)
        .attribute("hasUpdates", Type::boolean, false)
        .attribute("lastSync", Type::date)
        .attribute("syncError", Type::integer, 0)
        .attribute("type", Type::text)
        .attribute("favoritedAt", Type::date)
        .attribute("displayOrder", Type::real, 0.0)
        .attribute("displaySize", Type::integer, 0)
        .attribute("displayStyle", Type::text)
        .attribute("backgroundColor", Type::text)
        .attribute("content", Type::text)
        .attribute("lastUsed", Type::date)
        .toOne("version", "KitVersion", "items")
        .toOne("section", "Section", "items")
        .toOne("asset", "Asset", "items")
        .naturalKey({"id", "version"}, "updatedAt")
        .index({"id"})
        .index({"section", "status", "displayOrder"})
        .index({"assetID"})
        .index({"version", "status", "type"})
        .index({"kitID", "versionNumber"})
        .index({"sectionID", "kitID", "versionNumber"});

    // Follows the same pattern as Item: the id is unique only together with the version, and kitID
    // and versionNumber repeat what the version link says. The index over version, status and
    // displayOrder suits reading one version's sections of a given status in order. Removing a
    // section does not name a cascade to its items.
    model.entity(std::string(Section::entityName), [] { return std::make_shared<Section>(); })
        .attribute("id", Type::text)
        .attribute("name", Type::text, "")
        .attribute("displayOrder", Type::real, 0.0)
        .attribute("status", Type::text, "active")
        .attribute("createdAt", Type::date)
        .attribute("updatedAt", Type::date)
        .attribute("createdBy", Type::text)
        .attribute("hasUpdates", Type::boolean, false)
        .attribute("lastSync", Type::date)
        .attribute("syncError", Type::integer, 0)
        .attribute("count_assets", Type::integer, 0)
        .attribute("kitID", Type::text)
        .attribute("versionNumber", Type::integer, 0)
        .toOne("version", "KitVersion", "sections")
        .toMany("items", "Item", "section")
        .naturalKey({"id", "version"}, "updatedAt")
        .index({"id", "versionNumber"})
        .index({"version", "status", "displayOrder"})
        .index({"kitID", "versionNumber"});

    // Plain grouped key and value texts with no link to other entities. Its index is the one in
    // this model that passes a second argument.
    model.entity(std::string(Meta::entityName), [] { return std::make_shared<Meta>(); })
        .attribute("group", Type::text)
        .attribute("key", Type::text)
        .attribute("value", Type::text)
        .index({"group", "key"}, true);
}

// Adds the entities for spaces, accounts and kits. A kit is spread over ScopeKit, which holds a
// space's access to it, and KitVersion, which holds its content. No relationship joins these two;
// they are matched through kitID, and through the scope on one side and scopeID on the other.
void defineSpacesAndKits(Model& model) {
    // "kits" leads to ScopeKit and not to the versions. The count_ attributes are stored numbers
    // that this definition does not tie to the size of "kits" or "members".
    model.entity(std::string(Scope::entityName), [] { return std::make_shared<Scope>(); })
        .attribute("id", Type::text)
        .attribute("uuid", Type::text)
        .attribute("name", Type::text, "")
        .attribute("avatarURL", Type::text)
        .attribute("status", Type::text, "active")
        .attribute("permissions", Type::text, "")
        .attribute("accessStatus", Type::text)
        .attribute("accessRole", Type::text)
        .attribute("count_assets", Type::integer, 0)
        .attribute("count_members", Type::integer, 0)
        .attribute("count_invitations", Type::integer, 0)
        .attribute("count_kits", Type::integer, 0)
        .attribute("count_storage", Type::integer, 0)
        .attribute("themeData", Type::binary)
        .attribute("createdAt", Type::date)
        .attribute("updatedAt", Type::date)
        .attribute("lastSync", Type::date)
        .attribute("hasUpdates", Type::boolean, false)
        .attribute("syncError", Type::integer, 0)
        .attribute("lastUsed", Type::date)
        .toMany("kits", "ScopeKit", "scope")
        .toMany("members", "ScopeMember", "scope")
        .naturalKey({"id"}, "updatedAt")
        .index({"id"})
        .index({"uuid"});

    // Joins an account to a scope and carries the role for that pair. The natural key consists of
    // the two relationships alone, so an entry has no identity until both are set.
    model.entity(std::string(ScopeMember::entityName), [] { return std::make_shared<ScopeMember>(); })
        .attribute("role", Type::text, "")
        .attribute("status", Type::text, "")
        .attribute("permissions", Type::text, "")
        .toOne("scope", "Scope", "members")
        .toOne("account", "Account", "scopes")
        .naturalKey({"account", "scope"})
        .index({"scope", "account"});

    // Both relationships lead to membership objects, not to the kit or scope itself; reaching a
    // scope takes one more step through ScopeMember.
    model.entity(std::string(Account::entityName), [] { return std::make_shared<Account>(); })
        .attribute("id", Type::text)
        .attribute("name", Type::text, "")
        .attribute("avatarURL", Type::text)
        .attribute("email", Type::text)
        .attribute("isActive", Type::boolean, false)
        .attribute("appProgress", Type::text)
        .toMany("kits", "KitMember", "account")
        .toMany("scopes", "ScopeMember", "account")
        .naturalKey({"id"})
        .index({"id"});

    // Identified by kitID and scope together, so one kit shared with two spaces has two of these
    // objects, each with its own access and status. A fetch by kitID alone may therefore match
    // more than one. useVersion always has a number, starting at 0, while accessUseVersion can be
    // absent, so the two must not be read alike.
    model.entity(std::string(ScopeKit::entityName), [] { return std::make_shared<ScopeKit>(); })
        .attribute("name", Type::text, "")
        .attribute("media", Type::stringMap)
        .attribute("permissions", Type::text, "")
        .attribute("accessRole", Type::text, "")
        .attribute("accessStatus", Type::text, "")
        .attribute("accessUpdatedAt", Type::date)
        .attribute("accessUseVersion", Type::integer)  // absent while the user follows the default
        .attribute("accessIsFavorite", Type::boolean, false)
        .attribute("accessToken", Type::text)
        .attribute("lastUsed", Type::date)
        .attribute("status", Type::text, "active")
        .attribute("kitID", Type::text)
        .attribute("useVersion", Type::integer, 0)
        .attribute("syncError", Type::integer, 0)
        .attribute("count_members", Type::integer, 0)
        .attribute("count_invites", Type::integer, 0)
        .attribute("purchaseData", Type::binary)
        .toOne("scope", "Scope", "kits")
        .toMany("members", "KitMember", "kit")
        .naturalKey({"kitID", "scope"}, "accessUpdatedAt")
        .index({"scope", "kitID"})
        .index({"kitID"});

    // Joins an account to a ScopeKit and not to a KitVersion, so membership holds across versions.
    // Status starts as "revoked", so a member created without a status does not gain access by
    // default.
    model.entity(std::string(KitMember::entityName), [] { return std::make_shared<KitMember>(); })
        .attribute("role", Type::text, "")
        .attribute("permissions", Type::text, "")
        .attribute("status", Type::text, "revoked")
        .attribute("isFavorite", Type::boolean, false)
        .attribute("useVersion", Type::integer)  // absent when the service sent none
        .toOne("kit", "ScopeKit", "members")
        .toOne("account", "Account", "kits")
        .naturalKey({"account", "kit"})
        .index({"kit", "account"});

    // Three values make up the identity, so the same kit and version number can be stored once per
    // scopeID. All are plain attributes, which lets a version exist without a link to a Scope or
    // ScopeKit object. The defaults for storeStatus and installStatus equal what step 17 writes,
    // but versionIdentifier starts empty here and as "0.0" there.
    model.entity(std::string(KitVersion::entityName), [] { return std::make_shared<KitVersion>(); })
        .attribute("kitID", Type::text)
        .attribute("versionNumber", Type::integer, 0)
        .attribute("versionIdentifier", Type::text, "")
        .attribute("scopeID", Type::text)
        .attribute("status", Type::text, "active")
        .attribute("storeStatus", Type::text, "inactive")
        .attribute("installStatus", Type::text, "new")
        .attribute("notes", Type::text)
        .attribute("createdBy", Type::text)
        .attribute("createdAt", Type::date)
        .attribute("updatedAt", Type::date)
        .attribute("hasUpdates", Type::boolean, false)
        .attribute("lastSync", Type::date)
        .attribute("lastUsed", Type::date)
        .attribute("itemsToken", Type::text)
        .attribute("sectionsToken", Type::text)
        .attribute("count_assets", Type::integer, 0)
        .attribute("count_size", Type::integer, 0)
        .attribute("count_groups", Type::integer, 0)
        .toMany("sections", "Section", "version")
        .toMany("items", "Item", "version")
        .naturalKey({"kitID", "versionNumber", "scopeID"}, "updatedAt")
        .index({"kitID", "versionNumber"})
        .index({"scopeID"});
}

}  // namespace

std::shared_ptr<const Model> currentModel() {
    // A local static is initialized once even when several threads arrive together; the others
    // wait. If building throws, the next call tries again.
    static const std::shared_ptr<const Model> model = [] {
        auto definition = std::make_shared<Model>(kCurrentModelVersion);
        defineCatalog(*definition);
        defineSpacesAndKits(*definition);
        // Comes after both halves, because relationships cross between them, such as Item to
        // KitVersion. The result is then shared as const, so callers cannot add to it.
        definition->finalize();
        return definition;
    }();
    return model;
}

}  // namespace plimo
