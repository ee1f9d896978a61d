/*
 * Decodes a version object into a plain record without touching the store. Only an unusable kit or
 * space id refuses the object; other fields that cannot be read are left empty or at a default,
 * and the code applying the record decides what that means.
 */
#include "PlimoCore/Models/Accounts/KitVersionRecord.hpp"

#include "PlimoCore/Models/General/PMObject.hpp"

namespace plimo {
namespace {

// The counts when every value is a whole number; none otherwise (a fraction or a
// text spoils the whole object).
std::optional<KitVersionCounts> wholeCounts(const JSON& counts) {
    const JSON::Object* values = counts.objectPayload();
    if (values == nullptr) {
        return std::nullopt;
    }
    // Keys that are not read below are checked too: {"filesize": 10, "extra": 1.5} gives no
    // counts, while {"filesize": 10} gives 10, 0 and 0.
    for (const auto& [key, count] : *values) {
        if (!count.is_number() || !wholeNumber(JSON(count))) {
            return std::nullopt;
        }
    }
    return KitVersionCounts{.fileSize = wholeNumber(counts["filesize"]).value_or(0),
                            .groups = wholeNumber(counts["groups"]).value_or(0),
                            .assets = wholeNumber(counts["assets"]).value_or(0)};
}

}  // namespace

Decoded<KitVersionRecord> decodeKitVersionRecord(const nlohmann::json& json) {
    const JSON object(json);
    KitVersionRecord version;
    version.kitID = object["kit_uuid"].string();
    version.scopeID = object["space_id"].string();
    if (!isUsableOrMissing(version.kitID)) {
        return unnamedRecordRefusal("a kit version", "kit_uuid");
    }
    if (!isUsableOrMissing(version.scopeID)) {
        return RecordRefusal{.level = RecordRefusal::Level::error,
                             .message = "Space ID not found when inserting new kit version"};
    }
    version.versionNumber = recordVersionNumber(object);
    version.addedAt = PMObject::date(object["date_added"]);
    version.updatedAt = PMObject::date(object["date_updated"]);
    version.status = object["status"].string();
    // Bad counts cost only themselves: the rest of the record still applies, and
    // KitVersion::apply() keeps the stored counters.
    version.counts = wholeCounts(object["counts"]);
    version.versionIdentifier = object["version_identifier"].string();
    version.storeStatus = object["store_status"].string();
    // Notes and creator are plain strings, so absent and empty look alike to apply(), unlike the
    // optional fields above, which it skips when absent.
    version.notes = object["notes"].stringValue();
    version.creatorID = object["creator_id"].stringValue();
    return version;
}

}  // namespace plimo
