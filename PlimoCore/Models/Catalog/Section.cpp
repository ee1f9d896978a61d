/*
 * Keeps a stored section in step with the service's record of it and with its items. A record is
 * decoded by decodeSectionRecord(); insertOrUpdate() then finds or makes the section and, like
 * update(), hands the values to applyRecord(). Items are tied to a section twice, by the "section"
 * relationship and by the "sectionID" text. The methods that detach items clear both, because an
 * item left with the id alone would be adopted again when insertOrUpdate() makes a section with
 * the same id, kit and version.
 */
#include "PlimoCore/Models/Catalog/Section.hpp"

#include <cmath>

#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Models/Catalog/SectionRecord.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

// The items that carry this section's id. Released versions repeat the draft's
// section ids, so the kit and the version number are part of the match.
Predicate itemsNamingSection(const Section& section) {
    return equal("sectionID", section.id()) && equal("kitID", section.kitID()) &&
           equal("versionNumber", section.versionNumber());
}

}  // namespace

std::shared_ptr<KitVersion> Section::version() const { return object<KitVersion>("version"); }

void Section::setVersion(const std::shared_ptr<KitVersion>& version) { setObject("version", version); }

std::vector<std::shared_ptr<Item>> Section::items() const { return objects<Item>("items"); }

TrashStatus Section::trashStatus() const { return trashStatusFromRawValue(status()).value_or(TrashStatus::active); }

// The trimmed view points into `stored`, so the name is held in a local until the result has been
// copied out of it.
std::string Section::displayName() const {
    const std::string stored = name();
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(stored);
    return trimmed.empty() ? std::string(placeholderName) : std::string(trimmed);
}

std::string Section::scopeID() const {
    const auto owner = version();
    return owner ? owner->scopeID() : std::string();
}

std::shared_ptr<Section> Section::section() { return std::static_pointer_cast<Section>(shared_from_this()); }

std::vector<std::shared_ptr<Item>> Section::activeItems() const {
    return Item::query(equal("section", objectID()) && equal("status", "active"), Item::defaultSortDescriptors(), 0,
                       managedObjectContext());
}

// Sorts by display order descending with a limit of 1, so the first result is the highest.
std::shared_ptr<Item> Section::lastActiveItem() const {
    const auto found = Item::query(equal("section", objectID()) && equal("status", "active"), {{"displayOrder", false}},
                                   1, managedObjectContext());
    return found.empty() ? nullptr : found.front();
}

std::shared_ptr<Section> Section::fetch(const std::string& id, std::int64_t version, ObjectContext* moc) {
    return findFirst<Section>(versionedID(id, version), moc);
}

// Matches the id in whatever version comes first. The answer is also none when the section found
// has no version.
std::optional<std::string> Section::kitIDFor(const std::string& id) {
    const auto found = _query<Section>(equal("id", id));
    if (found.empty()) {
        return std::nullopt;
    }
    const auto owner = found.front()->version();
    return owner ? std::optional<std::string>(owner->kitID()) : std::nullopt;
}

std::shared_ptr<Section> Section::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc, bool force) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr) {
        log::error("Unable to read a section record without a context", json);
        return nullptr;
    }
    const Decoded<SectionRecord> decoded = decodeSectionRecord(json);
    const SectionRecord* record = acceptedValue(decoded, json);
    if (record == nullptr) {
        return nullptr;
    }
    if (!record->id || !record->versionNumber) {
        log::error("Section record without a usable uuid or version", json);
        return nullptr;
    }
    // A failed read throws rather than passing for a missing section (see Item).
    if (auto existing = fetchFirst<Section>(versionedID(*record->id, *record->versionNumber), context.get())) {
        existing->applyRecord(*record, force);
        return existing;
    }
    // Tested only after the look-up, so a deleted record still reaches a section that is in the
    // store, while a missing section is not made just to be deleted.
    if (!record->stamp.status || *record->stamp.status == rawValue(TrashStatus::deleted)) {
        return nullptr;
    }
    // A record without a kit id yields no version and is refused just below, which is what allows
    // *record->kitID to be read further down.
    const auto version =
        record->kitID
            ? fetchFirst<KitVersion>(KitVersion::numbered(*record->kitID, *record->versionNumber), context.get())
            : nullptr;
    if (!version) {
        log::error("Attempt to insert section but the version is not available");
        return nullptr;
    }
    // The id, kit and version number are set before anything else happens to the new section,
    // because itemsNamingSection() reads them from it, both for the waiting items below and for
    // the asset count in applyRecord().
    auto section = context->insertNewObject<Section>(entityName);
    section->setID(*record->id);
    section->setKitID(*record->kitID);
    section->setVersion(version);
    section->setVersionNumber(*record->versionNumber);
    // The creation time until the record's "date_added" says otherwise.
    section->setCreatedAt(serverNow());
    // Items can arrive before their section; they wait with its id and no section.
    for (const auto& item : Item::query(itemsNamingSection(*section) && isNil("section"), {}, 0, context.get())) {
        item->setSection(section);
    }
    section->applyRecord(*record, force);
    return section;
}

// The record's uuid and version are not compared with this section's, so the caller has to pass
// the section's own record.
void Section::update(const nlohmann::json& json, bool force) {
    const Decoded<SectionRecord> decoded = decodeSectionRecord(json);
    if (const SectionRecord* record = acceptedValue(decoded, json)) {
        applyRecord(*record, force);
    }
}

// The order of steps matters: creator and asset count come before the update rule and so change
// even when local edits win, while a record that loses to them stops there and leaves name and
// display order as they are.
void Section::applyRecord(const SectionRecord& record, bool force) {
    if (record.creatorID != createdBy()) {
        setCreatedBy(record.creatorID);
    }
    if (record.assetCount) {
        const std::int64_t previous = count_assets();
        std::int64_t received = adjustedCount(*record.assetCount, 0);
        // Example: 7 is stored, the service says 5, and 2 active asset items here have never
        // synced; 5 + 2 gives 7, so the local additions are not lost from the count. A section
        // whose object id is still temporary takes the service's number as it is.
        if (!hasTemporaryID() && previous != received) {
            // The service does not know the asset items made here yet.
            ObjectContext* context = managedObjectContext();
            const std::size_t unsynced =
                context == nullptr
                    ? 0
                    : PMObject::count<Item>(itemsNamingSection(*this) && equal("type", rawValue(ItemType::asset)) &&
                                                isNil("lastSync") && equal("status", "active"),
                                            context);
            received = adjustedCount(received, static_cast<std::int64_t>(unsynced));
        }
        setCount_assets(received);
    }
    // Has to be read before _updateIfNeeded(), after which the old error number may be gone.
    const bool hadSyncError = syncError() != 0;
    if (!_updateIfNeeded(record.stamp, force)) {
        return;
    }
    if (record.name != name()) {
        setName(record.name);
    }
    if (record.displayOrder != displayOrder()) {
        setDisplayOrder(record.displayOrder);
    }
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return;
    }
    if (hadSyncError) {
        // The record cleared the section's sync error, so its items may be pushed
        // again. Loaded through the context rather than written behind it, so items
        // already in memory see the change too.
        for (const auto& item : Item::query(itemsNamingSection(*this) && notEqual("syncError", 0), {}, 0, context)) {
            item->setSyncError(0);
        }
    }
    // Items already deleted are not in the query and keep their section; the active and trashed
    // ones lose it and end up in the trash.
    if (trashStatus() == TrashStatus::deleted) {
        for (const auto& item :
             Item::query(equal("section", objectID()) && isIn("status", {"active", "trashed"}), {}, 0, context)) {
            item->setSection(nullptr);
            item->setSectionID(std::nullopt);
            item->setTrashStatus(TrashStatus::trashed);
        }
    }
}

// A missing date is sent as 0, which is what secondsSince1970() makes of it.
nlohmann::json Section::pushPayload() const {
    return nlohmann::json{
        {"uuid", id()},
        {"kit_uuid", kitID()},
        {"name", name()},
        {"status", status()},
        {"display_order", wholeOrder(displayOrder())},
        {"date_updated", secondsSince1970(updatedAt())},
        {"date_added", secondsSince1970(createdAt())},
    };
}

// The two counts are limited separately: with 10 on the version and 2 on the section, a delta of
// -3 leaves 7 and 0. Without a version only the section's own count moves.
void Section::adjustAssetCount(std::int64_t delta) {
    if (const auto owner = version()) {
        owner->adjustAssetCount(delta);
    }
    setCount_assets(adjustedCount(count_assets(), delta));
}

bool Section::deletePermanently() {
    if (managedObjectContext() == nullptr) {
        return false;
    }
    // Returning here keeps a repeated call from lowering the version's section count twice or
    // marking the section again.
    if (trashStatus() == TrashStatus::deleted) {
        return true;
    }
    // Read before the status is overwritten below. A missing or unknown status word reads as
    // active, so such a section lowers the count too.
    if (trashStatus() == TrashStatus::active) {
        if (const auto owner = version()) {
            owner->adjustGroupCount(-1);
        }
    }
    setTrashStatus(TrashStatus::deleted);
    markModified();
    return true;
}

// items() hands back its own list, so detaching items does not disturb the loop. The status is
// compared as a word, which makes an item with any word other than "deleted" or "trashed" count as
// live.
void Section::deleteRecovered() {
    for (const auto& item : items()) {
        item->setSection(nullptr);
        item->setSectionID(std::nullopt);
        const std::string word = item->status();
        if (word != rawValue(TrashStatus::deleted) && word != rawValue(TrashStatus::trashed) && !item->lastSync()) {
            item->moveToTrash();
        }
    }
    // The section goes last, once its items have let go of it.
    if (ObjectContext* context = managedObjectContext()) {
        context->deleteObject(*this);
    }
}

std::shared_ptr<Section> Section::duplicate(KitVersion& version) const {
    ObjectContext* context = version.managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    // Placed before the copy exists, which would otherwise count as the last section.
    double order = 0;
    // A last section at 4 puts the copy at 5; the addition saturates, so the largest order cannot
    // overflow.
    if (const auto last = version.lastActiveSection()) {
        order = static_cast<double>(saturatingAdd(wholeOrder(last->displayOrder()), 1));
    } else if (version.count_groups() > 0) {
        // No active section was found although the version counts some: a count of 3 places the
        // copy at 8.
        order = static_cast<double>(adjustedCount(version.count_groups(), 5));
    }
    auto copy = context->insertNewObject<Section>(entityName);
    copy->setID(newUUIDString());
    copy->setVersionNumber(0);
    copy->setKitID(version.kitID());
    // `version` must already be held by a shared_ptr, since this one joins the existing ownership.
    copy->setVersion(std::static_pointer_cast<KitVersion>(version.shared_from_this()));
    copy->setDisplayOrder(order);
    copy->setName(name());
    markMadeHere(*copy);
    return copy;
}

// Reads the section's own sync error to learn why it was refused, so that number has to be stored
// before the call.
void Section::orphanItems() {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return;
    }
    const bool refusedForPermission = syncError() == static_cast<std::int64_t>(SyncError::Code::permissionDenied);
    for (const auto& object : lightQuery<Item>(equal("section", objectID()), {}, 0, 0, context)) {
        const auto item = std::dynamic_pointer_cast<Item>(object);
        if (!item) {
            continue;
        }
        // Never-synced items skip the detaching below and keep both their section and their
        // status.
        if (!item->lastSync()) {
            if (refusedForPermission) {
                item->setSyncError(syncError());
            }
            continue;
        }
        item->setSection(nullptr);
        item->setSectionID(std::nullopt);
        // Other synced items, such as assets, only lose their section; their status stays.
        if (isTextItem(item->itemType())) {
            item->setTrashStatus(TrashStatus::trashed);
        }
    }
}

}  // namespace plimo
