// The service's record of an asset, decoded once into a plain value that
// Asset::insertOrUpdate() and Asset::update() apply. Decoding refuses a record whose
// "uuid", "file_id" or "space_id" is present but no plain name (they name the
// asset's file and its space, so anything else could reach outside its folder);
// every other field falls back as the readers document. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Store/Value.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Utilities/Geometry.hpp"

namespace plimo {

// One dictionary of the record's "colors" list, as Color::update() applies it.
struct ColorDictionary {
    std::optional<std::string> name;  // "name" when it is a text
    float hue = 0.0F;                 // "hue", "saturation", "brightness", "alpha": 32-bit readings, 0 unreadable
    float saturation = 0.0F;
    float brightness = 0.0F;
    float alpha = 0.0F;
    double coverage = 0.0;  // "coverage" read as a double, 0 unreadable

    bool operator==(const ColorDictionary&) const = default;
};

struct AssetRecord {
    std::optional<std::string> id;           // "uuid" as text (a number's too), trimmed; none when blank
    std::optional<std::string> type;         // "type" when it is a JSON string
    std::string typeText;                    // "type" as stringValue, which a file change stores
    std::string typeShown;                   // "type" as it came when it is no string, for the log ("nil": absent)
    std::optional<std::string> scopeID;      // "space_id" as text, trimmed; none when blank
    std::optional<Date> addedAt;             // "date_added"
    std::optional<Date> updatedAt;           // "date_updated": the time the local-changes rule compares
    std::string updatedAtShown;              // "date_updated" as it came, for the log when unreadable ("nil": absent)
    std::optional<Date> fileUpdatedAt;       // "file_updated"
    std::optional<std::string> uploaderID;   // "uploader_id" as text
    std::optional<std::string> sourceID;     // "source_uuid" as text
    std::optional<std::string> accessToken;  // "token" when a JSON string
    std::optional<std::int64_t> globalItemCount;         // "count" → "items", when "count" is an object
    std::string name;                                    // "name" when a JSON string, else ""
    std::string notes;                                   // "notes" as stringValue
    std::optional<std::string> keywords;                 // "keywords" when a JSON string
    std::optional<std::vector<ColorDictionary>> colors;  // "colors" when a list of dictionaries only
    std::string fileHash;                                // "file_hash" when a JSON string, else ""
    std::optional<std::string> fileID;                   // "file_id" when a JSON string
    std::int64_t fileSize = 0;                           // "size" as doubleValue, saturated
    std::optional<Size> dimensions;                      // "dimensions", see parseAssetDimensions()
    // "meta" when it is an object: a view into the record, which must outlive the value.
    const nlohmann::json::object_t* meta = nullptr;
};

// The asset record of `record`, or the refusal of an unusable identifier:
// "Refusing asset record with an unusable uuid: <uuid>", "Refusing asset record
// <uuid> with an unusable file_id", or the missing space's line "Unable to find
// space for asset, not inserting asset" (each at error level).
Decoded<AssetRecord> decodeAssetRecord(const nlohmann::json& record);

// One colour dictionary of a "colors" list.
ColorDictionary decodeColorDictionary(const JSON& dictionary);

}  // namespace plimo
