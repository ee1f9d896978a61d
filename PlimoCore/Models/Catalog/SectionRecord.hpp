// The service's record of a section, decoded once into a plain value that
// Section::insertOrUpdate() and Section::update() apply. Decoding refuses a record
// whose "uuid" or "kit_uuid" is present but no plain name; a missing one is the
// reader's business. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"

namespace plimo {

struct SectionRecord {
    std::optional<std::string> id;              // "uuid" as text (a number's too), trimmed; none when blank
    std::optional<std::int64_t> versionNumber;  // "version" as a whole number
    std::optional<std::string> kitID;           // "kit_uuid" as text, trimmed; none when blank
    ServerStamp stamp;                          // "date_added", "date_updated", "status"
    std::optional<std::string> creatorID;       // "creator_id" as text
    std::optional<std::int64_t> assetCount;     // "counts" → "assets" as numberValue, when "counts" is an object
    std::string name;                           // "name" as stringValue
    double displayOrder = 0;                    // "display_order" as doubleValue, non-finite as 0
};

// The section record of `record`, or the refusal of an unusable identifier, logged
// at error level: "Refusing section record with an unusable uuid: <uuid>", or the
// missing version's line "Attempt to insert section but the version is not
// available" for an unusable kit id.
Decoded<SectionRecord> decodeSectionRecord(const nlohmann::json& record);

}  // namespace plimo
