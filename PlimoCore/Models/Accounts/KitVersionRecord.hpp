// The service's object of a kit version, decoded once into a plain value that
// KitVersion::insertOrUpdate() and KitVersion::update() apply. Decoding refuses an
// object whose "kit_uuid" or "space_id" is present but no plain name; a missing one
// is the reader's business. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Store/Value.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"

namespace plimo {

// The "counts" object, taken only when every value in it is a whole number.
struct KitVersionCounts {
    std::int64_t fileSize = 0;  // "filesize"; a missing key gives 0
    std::int64_t groups = 0;    // "groups"
    std::int64_t assets = 0;    // "assets"

    bool operator==(const KitVersionCounts&) const = default;
};

struct KitVersionRecord {
    std::optional<std::string> kitID;              // "kit_uuid" as text (a number's too)
    std::optional<std::int64_t> versionNumber;     // "version" as a whole number
    std::optional<std::string> scopeID;            // "space_id" as text
    std::optional<Date> addedAt;                   // "date_added"
    std::optional<Date> updatedAt;                 // "date_updated"
    std::optional<std::string> status;             // "status" as text
    std::optional<KitVersionCounts> counts;        // "counts", see above
    std::optional<std::string> versionIdentifier;  // "version_identifier" as text
    std::optional<std::string> storeStatus;        // "store_status" as text
    std::string notes;                             // "notes" as stringValue
    std::string creatorID;                         // "creator_id" as stringValue
};

// The version record of `object`, or the refusal of an unusable identifier: a kit
// id silently (as a missing one), a space id with the missing space's error line
// "Space ID not found when inserting new kit version".
Decoded<KitVersionRecord> decodeKitVersionRecord(const nlohmann::json& object);

}  // namespace plimo
