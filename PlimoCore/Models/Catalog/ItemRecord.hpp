// The service's record of an item, decoded once into a plain value that
// Item::insertOrUpdate() and Item::update() apply. Decoding refuses a record whose
// "uuid", "kit_uuid", "section_uuid" or "asset_uuid" is present but no plain name;
// a missing one is the reader's business (a new item needs its kit id). The nested
// "asset" is decoded with it. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/Catalog/AssetRecord.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"

namespace plimo {

// The record's "data" object.
struct ItemData {
    std::optional<std::string> content;          // "content" when a string, trimmed; none when blank
    std::int64_t displaySize = 0;                // "display_size" as doubleValue, non-finite as 0, saturated
    std::optional<std::string> displayStyle;     // as "content"
    std::optional<std::string> backgroundColor;  // as "content"

    bool operator==(const ItemData&) const = default;
};

struct ItemRecord {
    std::optional<std::string> id;              // "uuid" as stringValue, trimmed; none when blank
    std::optional<std::int64_t> versionNumber;  // "version" as a whole number
    std::optional<std::string> kitID;           // "kit_uuid" as text (a number's too), trimmed
    std::optional<std::string> type;            // "type" when a string, as it is
    std::optional<std::string> assetID;         // "asset_uuid" when a string
    ServerStamp stamp;                          // "date_added", "date_updated", "status"
    std::optional<std::string> sectionID;       // "section_uuid" when a string, trimmed; none when blank
    double displayOrder = 0;                    // "display_order" as doubleValue, non-finite as 0
    std::optional<ItemData> data;               // "data" when it is an object
    std::optional<Decoded<AssetRecord>> asset;  // "asset" when it is an object
};

// The item record of `record`, or the refusal of an unusable identifier, logged at
// error level: "Refusing item record with an unusable uuid: <uuid>", the missing
// kit's line "Unable to insert item <uuid> without a kit id", or "Refusing item
// record <uuid> with an unusable section_uuid" (or asset_uuid).
Decoded<ItemRecord> decodeItemRecord(const nlohmann::json& record);

}  // namespace plimo
