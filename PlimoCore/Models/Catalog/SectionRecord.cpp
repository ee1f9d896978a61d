/*
 * Turns a section's JSON record into a plain SectionRecord, checking both identifiers before the
 * remaining fields are read, so that a refused record yields no partial value.
 */
#include "PlimoCore/Models/Catalog/SectionRecord.hpp"

namespace plimo {

Decoded<SectionRecord> decodeSectionRecord(const nlohmann::json& json) {
    const JSON record(json);
    SectionRecord section;
    section.id = trimmedNonEmpty(record["uuid"].string());
    section.kitID = trimmedNonEmpty(record["kit_uuid"].string());
    // A missing id passes this test, so inside the branch the id is present and can be put in the
    // message.
    if (!isUsableOrMissing(section.id)) {
        return RecordRefusal{.level = RecordRefusal::Level::error,
                             .message = "Refusing section record with an unusable uuid: " + *section.id};
    }
    if (!isUsableOrMissing(section.kitID)) {
        return RecordRefusal{.level = RecordRefusal::Level::error,
                             .message = "Attempt to insert section but the version is not available"};
    }
    section.versionNumber = recordVersionNumber(record);
    section.stamp = serverStampOf(json);
    section.creatorID = record["creator_id"].string();
    // Without a "counts" object assetCount stays empty, and applyRecord() then leaves the stored
    // count alone.
    if (const JSON counts = record["counts"]; counts.kind() == JSON::Kind::object) {
        section.assetCount = counts["assets"].numberValue().intValue();
    }
    section.name = record["name"].stringValue();
    section.displayOrder = finiteDoubleValue(record["display_order"]);
    return section;
}

}  // namespace plimo
