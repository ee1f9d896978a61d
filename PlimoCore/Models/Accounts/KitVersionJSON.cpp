/*
 * Turns the service's version objects into stored kit versions and builds the body that is pushed
 * back. Both readers of raw JSON decode into a KitVersionRecord first, and every record ends in
 * apply(), the one place here that writes a record over a version. The inserting reader finds or
 * creates the row beforehand. apply() works in two stages: fields the service owns are written
 * first, then it leaves early if newer local edits must survive.
 */
#include <cmath>
#include <limits>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/KitVersionRecord.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"

namespace plimo {

std::shared_ptr<KitVersion> KitVersion::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc, bool force) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    const Decoded<KitVersionRecord> decoded = decodeKitVersionRecord(json);
    const KitVersionRecord* record = acceptedValue(decoded, json);
    // Decoding lets a missing kit id or version number through, so this test is what keeps the two
    // dereferences in the lookup below valid.
    if (record == nullptr || !record->kitID || !record->versionNumber) {
        return nullptr;
    }
    // A failed read throws rather than passing for a missing version: inserting then
    // would store the version twice.
    return insertOrUpdate(*record, *context, force,
                          fetchFirst<KitVersion>(numbered(*record->kitID, *record->versionNumber), context.get()));
}

std::shared_ptr<KitVersion> KitVersion::insertOrUpdate(const KitVersionRecord& record, ObjectContext& context,
                                                       bool force, std::shared_ptr<KitVersion> existing) {
    if (!record.kitID || !record.versionNumber) {
        return nullptr;
    }
    std::shared_ptr<KitVersion> version = std::move(existing);
    const bool madeNow = !version;
    if (madeNow) {
        if (!record.scopeID) {
            log::error("Space ID not found when inserting new kit version");
            return nullptr;
        }
        const Date now = localNow();
        version = context.insertNewObject<KitVersion>(entityName);
        version->setScopeID(*record.scopeID);
        version->setKitID(*record.kitID);
        version->setVersionNumber(*record.versionNumber);
        version->setVersionIdentifier(std::to_string(*record.versionNumber));
        version->setCreatedAt(record.addedAt.value_or(now));
        version->setUpdatedAt(now);
        version->setStoreStatus(rawValue(StoreStatus::inactive));
        version->setStatus(rawValue(TrashStatus::active));
    }
    version->apply(record, force, madeNow);
    return version;
}

void KitVersion::update(const nlohmann::json& json, bool force) {
    const Decoded<KitVersionRecord> decoded = decodeKitVersionRecord(json);
    if (const KitVersionRecord* record = acceptedValue(decoded, json)) {
        apply(*record, force, false);
    }
}

void KitVersion::apply(const KitVersionRecord& record, bool force, bool madeNow) {
    setLastSync(localNow());
    // A record without a date counts as changed right now, so it normally wins over the local
    // change.
    const Date serverDate = record.updatedAt.value_or(localNow());
    const std::optional<Date> localDate = updatedAt();
    // Decided before anything is overwritten, because both the status step and the early return
    // depend on it. With a pending local change at 10.000 s, a server date of 9.990 s keeps the
    // local fields, while one of 10.000 s or later replaces them.
    const bool keepsLocalChanges =
        !force && !hasTemporaryID() && hasUpdates() && localDate && !serverDateWins(serverDate, *localDate);
    // A record without a creation date (search results, upload answers) leaves the
    // one already known.
    if (record.addedAt) {
        setCreatedAt(*record.addedAt);
    }
    // The space must be written before the status, since source() looks up the draft's kit row
    // through scopeID.
    if (record.scopeID && *record.scopeID != scopeID()) {
        setScopeID(*record.scopeID);
    }
    // The service's status applies, even over newer local changes (another member
    // trashed the kit), except where it would take back a deletion made here that
    // waits for the push to send it (a kit deleted while a pull was on its way).
    if (record.status && *record.status != status() &&
        !(keepsLocalChanges && takesBackDeletion(status(), *record.status))) {
        setStatus(*record.status);
        if (versionNumber() == 0) {
            // The draft's status is the kit's own.
            if (const std::shared_ptr<ScopeKit> kit = source()) {
                kit->setStatus(*record.status);
            }
        }
    }
    // The service cannot know of assets it never received, so they are added on top of its number.
    // With 7 stored, 2 of them unsynced, an incoming 6 is written first and then raised to 8.
    if (record.counts) {
        const std::int64_t previousAssets = count_assets();
        setCount_size(record.counts->fileSize);
        setCount_groups(record.counts->groups);
        setCount_assets(record.counts->assets);
        if (count_assets() != previousAssets && !madeNow) {
            addUnsyncedAssetCount();
        }
    }
    if (record.versionIdentifier && *record.versionIdentifier != versionIdentifier()) {
        setVersionIdentifier(*record.versionIdentifier);
    }
    if (record.storeStatus && *record.storeStatus != storeStatus()) {
        setStoreStatus(*record.storeStatus);
    }

    // Returning here leaves hasUpdates and the local change date as they are, so the edit still
    // counts as pending and is compared again with the next record.
    if (keepsLocalChanges) {
        log::debug("Skipping kit version update");
        return;
    }
    setUpdatedAt(serverDate);
    setHasUpdates(false);
    // An absent optional differs from every string, even an empty one, so a version without notes
    // gets a stored text here. The creator below behaves the same way.
    if (record.notes != notes()) {
        setNotes(record.notes);
    }
    if (record.creatorID != createdBy()) {
        setCreatedBy(record.creatorID);
    }
}

// Adds to whatever count is stored, so it must run once after the service's number has been set; a
// second call would count the same items twice.
void KitVersion::addUnsyncedAssetCount() {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return;
    }
    const std::size_t unsynced =
        count<Item>(isNil("lastSync") && equal("type", rawValue(ItemType::asset)) &&
                        equal("status", rawValue(TrashStatus::active)) && equal("version", objectID()),
                    context);
    setCount_assets(adjustedCount(count_assets(), static_cast<std::int64_t>(unsynced)));
}

nlohmann::json KitVersion::pushJSON() const {
    const std::shared_ptr<ScopeKit> kit = source();
    // The name is null when the kit has no row in the version's space, whereas absent notes are
    // sent as an empty text. Both arms of the name's choice are wrapped as JSON so that they share
    // one type.
    return {
        {"space_id", scopeID()},
        {"kit_uuid", kitID()},
        {"notes", notes().value_or("")},
        {"name", kit ? nlohmann::json(kit->name()) : nlohmann::json(nullptr)},
        {"version", versionNumber()},
        {"status", status()},
        {"date_updated", secondsSince1970(updatedAt())},
        {"date_added", secondsSince1970(createdAt())},
    };
}

}  // namespace plimo
