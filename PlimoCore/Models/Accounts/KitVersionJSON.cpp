#include <cmath>
#include <limits>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"

namespace plimo {
namespace {

// The "counts" object when every value in it is a whole number; none otherwise
// (a fraction or a text spoils the whole object).
const nlohmann::json* wholeCounts(const nlohmann::json& json) {
    const nlohmann::json* counts = recordField(json, "counts");
    if (counts == nullptr || !counts->is_object()) {
        return nullptr;
    }
    for (const auto& [key, count] : counts->items()) {
        if (!count.is_number() || !wholeNumber(JSON(count))) {
            return nullptr;
        }
    }
    return counts;
}

std::int64_t countIn(const nlohmann::json& counts, std::string_view key) {
    return wholeNumber(JSON::field(counts, key)).value_or(0);
}

}  // namespace

std::optional<std::pair<std::string, std::int64_t>> KitVersion::recordKey(const nlohmann::json& json) {
    std::optional<std::string> kitID = JSON::field(json, "kit_uuid").string();
    const std::optional<std::int64_t> number = recordVersionNumber(json);
    if (!kitID || !number) {
        return std::nullopt;
    }
    return std::pair(std::move(*kitID), *number);
}

std::shared_ptr<KitVersion> KitVersion::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc, bool force) {
    ObjectContext* context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    const auto key = recordKey(json);
    if (!key) {
        return nullptr;
    }
    return insertOrUpdate(json, *context, force, fetch(key->first, key->second, context));
}

std::shared_ptr<KitVersion> KitVersion::insertOrUpdate(const nlohmann::json& json, ObjectContext& context, bool force,
                                                       std::shared_ptr<KitVersion> existing) {
    const auto key = recordKey(json);
    if (!key) {
        return nullptr;
    }
    std::shared_ptr<KitVersion> version = std::move(existing);
    const bool madeNow = !version;
    if (madeNow) {
        const std::optional<std::string> scopeID = JSON::field(json, "space_id").string();
        if (!scopeID) {
            log::error("Space ID not found when inserting new kit version");
            return nullptr;
        }
        const Date now = localNow();
        version = context.insertNewObject<KitVersion>(entityName);
        version->setScopeID(*scopeID);
        version->setKitID(key->first);
        version->setVersionNumber(key->second);
        version->setVersionIdentifier(std::to_string(key->second));
        version->setCreatedAt(PMObject::date(JSON::field(json, "date_added")).value_or(now));
        version->setUpdatedAt(now);
        version->setStoreStatus(rawValue(StoreStatus::inactive));
        version->setStatus(rawValue(TrashStatus::active));
    }
    version->apply(json, force, madeNow);
    return version;
}

void KitVersion::update(const nlohmann::json& json, bool force) { apply(json, force, false); }

void KitVersion::apply(const nlohmann::json& json, bool force, bool madeNow) {
    setLastSync(localNow());
    // A record without a creation date (search results, upload answers) leaves the
    // one already known.
    if (const std::optional<Date> added = PMObject::date(JSON::field(json, "date_added"))) {
        setCreatedAt(*added);
    }
    if (const std::optional<std::string> space = JSON::field(json, "space_id").string(); space && *space != scopeID()) {
        setScopeID(*space);
    }
    if (const std::optional<std::string> word = JSON::field(json, "status").string(); word && *word != status()) {
        setStatus(*word);
        if (versionNumber() == 0) {
            // The draft's status is the kit's own.
            if (const std::shared_ptr<ScopeKit> kit = source()) {
                kit->setStatus(*word);
            }
        }
    }
    if (const nlohmann::json* counts = wholeCounts(json)) {
        const std::int64_t previousAssets = count_assets();
        setCount_size(countIn(*counts, "filesize"));
        setCount_groups(countIn(*counts, "groups"));
        setCount_assets(countIn(*counts, "assets"));
        if (count_assets() != previousAssets && !madeNow) {
            addUnsyncedAssetCount();
        }
    }
    if (const std::optional<std::string> identifier = JSON::field(json, "version_identifier").string();
        identifier && *identifier != versionIdentifier()) {
        setVersionIdentifier(*identifier);
    }
    if (const std::optional<std::string> store = JSON::field(json, "store_status").string();
        store && *store != storeStatus()) {
        setStoreStatus(*store);
    }

    const Date serverDate = PMObject::date(JSON::field(json, "date_updated")).value_or(localNow());
    const std::optional<Date> localDate = updatedAt();
    if (!force && !hasTemporaryID() && hasUpdates() && localDate && !serverDateWins(serverDate, *localDate)) {
        log::debug("Skipping kit version update");
        return;
    }
    setUpdatedAt(serverDate);
    setHasUpdates(false);
    if (std::string text = JSON::field(json, "notes").stringValue(); text != notes()) {
        setNotes(std::move(text));
    }
    if (std::string creator = JSON::field(json, "creator_id").stringValue(); creator != createdBy()) {
        setCreatedBy(std::move(creator));
    }
}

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
