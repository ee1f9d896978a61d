/*
 * Turns the service's JSON for one item into an ItemRecord or a refusal, without touching any
 * store. The four identifiers are read and checked first, so a refused record ends before its
 * other fields are decoded. The nested objects come last and are left unset when they are not
 * objects.
 */
#include "PlimoCore/Models/Catalog/ItemRecord.hpp"

#include "PlimoCore/Utilities/NumberExtensions.hpp"

namespace plimo {
namespace {

RecordRefusal refusal(std::string message) {
    return {.level = RecordRefusal::Level::error, .message = std::move(message)};
}

ItemData decodeData(const JSON& data) {
    return {.content = trimmedString(data["content"]),
            .displaySize = saturatingCast<std::int64_t>(finiteDoubleValue(data["display_size"])),
            .displayStyle = trimmedString(data["display_style"]),
            .backgroundColor = trimmedString(data["background_color"])};
}

}  // namespace

Decoded<ItemRecord> decodeItemRecord(const nlohmann::json& json) {
    const JSON record(json);
    ItemRecord item;
    item.id = trimmedNonEmpty(record["uuid"].stringValue());
    item.kitID = trimmedNonEmpty(record["kit_uuid"].string());
    item.sectionID = trimmedString(record["section_uuid"]);
    item.assetID = stringField(record["asset_uuid"]);
    // A missing id passes this test, so a refusal means the id is present and can be dereferenced
    // for the message.
    if (!isUsableOrMissing(item.id)) {
        return refusal("Refusing item record with an unusable uuid: " + *item.id);
    }
    // Empty when the uuid is missing; the messages below then name no item.
    const std::string id = item.id.value_or("");
    if (!isUsableOrMissing(item.kitID)) {
        return refusal("Unable to insert item " + id + " without a kit id");
    }
    if (!isUsableOrMissing(item.sectionID)) {
        return refusal("Refusing item record " + id + " with an unusable section_uuid");
    }
    if (!isUsableOrMissing(item.assetID)) {
        return refusal("Refusing item record " + id + " with an unusable asset_uuid");
    }
    item.versionNumber = recordVersionNumber(record);
    item.type = stringField(record["type"]);
    item.stamp = serverStampOf(json);
    item.displayOrder = finiteDoubleValue(record["display_order"]);
    if (const JSON data = record["data"]; data.kind() == JSON::Kind::object) {
        item.data = decodeData(data);
    }
    // A refused asset does not refuse the item: the refusal is kept in `item.asset` for the reader
    // to handle.
    if (const nlohmann::json* asset = record["asset"].objectValue()) {
        item.asset = decodeAssetRecord(*asset);
    }
    return item;
}

}  // namespace plimo
