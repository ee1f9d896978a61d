/*
 * Turns the service's JSON for a space into a stored Scope row, and a row back into the object
 * that is pushed. insertOrUpdate() finds or makes the row and update() starts from a known one;
 * both pass an accepted record to applyRecord(), which writes it over the row. Permissions take a
 * further step: when the right to create kits changes, updatePermissions() re-marks the space's
 * kit versions that were never synced.
 */
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Accounts/ScopeRecord.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"

namespace plimo {

std::shared_ptr<Scope> Scope::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    const Decoded<ScopeRecord> decoded = decodeScopeRecord(json);
    const ScopeRecord* record = acceptedValue(decoded, json);
    // Both ids are required, because the lookups below try one after the other and a new row
    // stores both.
    if (record == nullptr || !record->uuid || !record->id) {
        return nullptr;
    }
    const std::string& uuid = *record->uuid;
    const std::string& id = *record->id;
    if (std::shared_ptr<Scope> scope = fetchByID<Scope>(id, context.get())) {
        scope->applyRecord(*record);
        return scope;
    }
    // Tried only after the server id found nothing. A row whose id is still the uuid was made
    // locally, so it is renamed instead of a second row being inserted.
    if (std::shared_ptr<Scope> local = fetchByID<Scope>(uuid, context.get())) {
        // A space made here meets its server id: its kit versions name it by id text.
        for (const auto& version : _query<KitVersion>(equal("scopeID", uuid), {}, 0, context.get())) {
            version->setScopeID(id);
        }
        local->setId(id);
        local->setUuid(uuid);
        local->applyRecord(*record);
        return local;
    }
    // Until the object's access says otherwise, a new space counts as revoked.
    auto scope = context->insertNewObject<Scope>(entityName);
    // These defaults go in before the record is applied, since applyRecord() leaves status and
    // access alone when the record lacks them.
    scope->setStatus(rawValue(TrashStatus::active));
    scope->setAccessRole(rawValue(Role::guest));
    scope->setAccessStatus(rawValue(JoinStatus::revoked));
    scope->setId(id);
    scope->setUuid(uuid);
    scope->applyRecord(*record);
    return scope;
}

// The ids in the record are not compared with this row, so the caller must pass the object of this
// very space.
void Scope::update(const nlohmann::json& json) {
    const Decoded<ScopeRecord> decoded = decodeScopeRecord(json);
    if (const ScopeRecord* record = acceptedValue(decoded, json)) {
        applyRecord(*record);
    }
}

void Scope::applyRecord(const ScopeRecord& record) {
    // The service's copy of a space always wins, local changes or not.
    setLastSync(localNow());
    setHasUpdates(false);
    setName(record.name);
    setAvatarURL(record.avatarURL);
    // Name and avatar above are written from every record; counts, theme, status and access keep
    // their stored values when absent.
    if (record.counts) {
        setCount_assets(record.counts->assets);
        setCount_members(record.counts->members);
        setCount_invitations(record.counts->invitations);
        setCount_storage(record.counts->storage);
    }
    if (record.theme != nullptr) {
        setTheme(*record.theme);
    }
    if (record.status) {
        setStatus(*record.status);
    }
    if (record.access) {
        // An access object without a role means guest, and one without a status means active,
        // unlike a new space with no access object, which stays revoked.
        setAccessRole(record.access->role ? std::string_view(*record.access->role) : rawValue(Role::guest));
        setAccessStatus(record.access->status ? std::string_view(*record.access->status)
                                              : rawValue(JoinStatus::active));
        // An absent list keeps the stored permissions, while an empty list is still passed on and
        // can take rights away.
        if (record.access->permissions) {
            updatePermissions(*record.access->permissions);
        }
    }
    updateAccessMember();
}

void Scope::updatePermissions(const std::vector<std::string>& list) {
    // Copied before the new text is stored, because the check below needs both states.
    const std::string old = permissions();
    if (samePermissionWords(old, list)) {
        return;
    }
    const std::string joined = joinedPermissionWords(list);
    setPermissions(joined);
    const std::string_view createKit = rawValue(Permission::createKit);
    const bool gained = permissionTextGrants(joined, createKit);
    ObjectContext* context = managedObjectContext();
    // Going from "view" to "view,create_kit" differs and continues; going from "view,create_kit"
    // to "create_kit" grants the right both times and stops here.
    if (gained == permissionTextGrants(old, createKit) || context == nullptr) {
        return;
    }
    // Kits never synced can reach the service only while the space lets the user
    // create kits: hold them back (403) without the right, queue them again with it.
    for (const auto& version : _query<KitVersion>(equal("scopeID", id()) && isNil("lastSync"), {}, 0, context)) {
        if (const std::shared_ptr<ScopeKit> kit = ScopeKit::fetch(version->kitID(), version->scopeID(), context)) {
            kit->setSyncErrorCode(gained ? SyncError::Code::none : SyncError::Code::permissionDenied);
        }
        // The version is marked even when no kit row was found for it.
        version->setHasUpdates(gained);
    }
}

nlohmann::json Scope::pushJSON() const {
    return {{"uuid", uuid()}, {"name", name()}, {"timestamp", secondsSince1970(updatedAt())}, {"status", status()}};
}

}  // namespace plimo
