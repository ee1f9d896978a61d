#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitRecord.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"

namespace plimo {
namespace {

// Applies the version objects of a kit object. The versions of the kits they name
// are looked up in one fetch rather than one each: a pull page brings thousands.
void applyVersionObjects(const std::vector<Decoded<KitVersionRecord>>& versions, ObjectContext* context) {
    if (context == nullptr) {
        return;
    }
    std::map<std::pair<std::string, std::int64_t>, std::shared_ptr<KitVersion>> known;
    std::vector<Value> kitIDs;
    for (const Decoded<KitVersionRecord>& decoded : versions) {
        const KitVersionRecord* version = std::get_if<KitVersionRecord>(&decoded);
        if (version != nullptr && version->kitID && version->versionNumber) {
            kitIDs.emplace_back(*version->kitID);
        }
    }
    if (!kitIDs.empty()) {
        // A failed read throws: taking it for "none known" would insert every version again.
        for (auto& version : PMObject::fetchAll<KitVersion>(isIn("kitID", kitIDs), {}, 0, context)) {
            known.try_emplace({version->kitID(), version->versionNumber()}, std::move(version));
        }
    }
    for (const Decoded<KitVersionRecord>& decoded : versions) {
        // A version refusal never logs its object, so it need not come along.
        const KitVersionRecord* version = acceptedValue(decoded, nlohmann::json());
        if (version == nullptr || !version->kitID || !version->versionNumber) {
            continue;  // the version reader refuses it too
        }
        const std::pair<std::string, std::int64_t> key(*version->kitID, *version->versionNumber);
        const auto found = known.find(key);
        auto applied =
            KitVersion::insertOrUpdate(*version, *context, false, found != known.end() ? found->second : nullptr);
        if (applied && found == known.end()) {
            known.emplace(key, std::move(applied));
        }
    }
}

}  // namespace

std::shared_ptr<ScopeKit> ScopeKit::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc, bool /*force*/) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    const Decoded<KitRecord> decoded = decodeKitRecord(json);
    const KitRecord* record = acceptedValue(decoded, json);
    if (record == nullptr || !record->kitID || !record->scopeID) {
        return nullptr;
    }
    if (std::shared_ptr<ScopeKit> kit =
            fetchFirst<ScopeKit>(inSpace(*record->kitID, *record->scopeID), context.get())) {
        kit->applyRecord(*record);
        return kit;
    }
    // A kit the service reports deleted is never created.
    if (record->status == "deleted") {
        return nullptr;
    }
    const std::shared_ptr<Scope> scope = Scope::fetch(*record->scopeID, context.get());
    if (!scope) {
        log::error("Attempt to insert scope kit but scope is not available");
        return nullptr;
    }
    // Until the object's access says otherwise, the user cannot open the new kit.
    auto kit = context->insertNewObject<ScopeKit>(entityName);
    kit->setKitID(*record->kitID);
    kit->setScope(scope);
    kit->setStatus("active");
    kit->setAccessStatus(rawValue(JoinStatus::revoked));
    kit->setAccessRole(rawValue(Role::guest));
    kit->setPermissions("");
    kit->setName("");
    kit->applyRecord(*record);
    return kit;
}

void ScopeKit::update(const nlohmann::json& json) {
    const Decoded<KitRecord> decoded = decodeKitRecord(json);
    if (const KitRecord* record = acceptedValue(decoded, json)) {
        applyRecord(*record);
    }
}

void ScopeKit::applyRecord(const KitRecord& record) {
    // The store writes nothing for a value that equals the stored one, so an
    // unchanged kit object marks no attribute changed and wakes no observer.
    setPurchase(record.purchase);
    setSyncError(0);
    setName(record.name);
    setAccessToken(record.accessToken);
    // The kit's status is its draft's: while the draft waits to push a deletion made
    // here, a status that would take it back does not apply; the draft's copy, when
    // the record carries it, settles it by date, else the push's answer does.
    if (record.status && *record.status != status()) {
        const std::shared_ptr<KitVersion> pending = draft();
        if (!pending || !pending->hasUpdates() || !takesBackDeletion(status(), *record.status)) {
            setStatus(*record.status);
        }
    }
    if (record.useVersion) {
        setUseVersion(*record.useVersion);
    }
    setMedia(record.media);
    if (record.invites) {
        setCount_invites(*record.invites);
    }
    if (record.members) {
        setCount_members(*record.members);
    }
    if (record.versions) {
        applyVersionObjects(*record.versions, managedObjectContext());
    }
    if (record.access) {
        applyAccess(*record.access);
    }
}

void ScopeKit::applyAccess(const KitAccessRecord& access) {
    // Undated access counts as now, on the same clock as the local stamp.
    const Date serverDate = access.updatedAt.value_or(serverNow());
    const std::optional<Date> pending = accessUpdatedAt();
    if (!pending || serverDateWins(serverDate, *pending)) {
        setAccessUseVersion(access.useVersion);
        setAccessIsFavorite(access.isFavorite);
        setAccessUpdatedAt(std::nullopt);
    }
    if (access.permissions) {
        updatePermissions(*access.permissions);
    }
    if (access.role) {
        setAccessRole(*access.role);
    }
    if (access.status) {
        setAccessStatus(*access.status);
    }
    updateAccess();
}

}  // namespace plimo
