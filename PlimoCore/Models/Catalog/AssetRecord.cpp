/*
 * Turns one untyped asset record from the service into a typed AssetRecord, or into a refusal with
 * a message. The three identifiers are read and checked first, so a refused record is turned away
 * before its other fields are decoded. After that nothing here refuses the record; where the type
 * or the update date is missing or unreadable, a text of what came instead is kept beside the
 * empty field.
 */
#include "PlimoCore/Models/Catalog/AssetRecord.hpp"

#include "PlimoCore/Models/Catalog/AssetJSON.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"

namespace plimo {
namespace {

// The record's "colors" when it is a list of dictionaries, each one colour; none
// when anything else is in it.
std::optional<std::vector<ColorDictionary>> colorList(const JSON& colors) {
    // One entry that is no dictionary voids the whole list: a list of a dictionary and the number
    // 3 gives none, while an empty list gives an empty vector.
    const JSON::Array* list = colors.arrayPayload();
    if (list == nullptr) {
        return std::nullopt;
    }
    std::vector<ColorDictionary> dictionaries;
    dictionaries.reserve(list->size());
    for (const nlohmann::json& color : *list) {
        if (!color.is_object()) {
            return std::nullopt;
        }
        dictionaries.push_back(decodeColorDictionary(JSON(color)));
    }
    return dictionaries;
}

RecordRefusal refusal(std::string message) {
    return {.level = RecordRefusal::Level::error, .message = std::move(message)};
}

}  // namespace

ColorDictionary decodeColorDictionary(const JSON& dictionary) {
    return {.name = stringField(dictionary["name"]),
            .hue = dictionary["hue"].floatValue(),
            .saturation = dictionary["saturation"].floatValue(),
            .brightness = dictionary["brightness"].floatValue(),
            .alpha = dictionary["alpha"].floatValue(),
            .coverage = dictionary["coverage"].doubleValue()};
}

Decoded<AssetRecord> decodeAssetRecord(const nlohmann::json& json) {
    const JSON record(json);
    AssetRecord asset;
    asset.id = trimmedNonEmpty(record["uuid"].stringValue());
    asset.fileID = stringField(record["file_id"]);
    asset.scopeID = trimmedNonEmpty(record["space_id"].string());
    // The identifiers name the asset's file and its space: anything but a plain name
    // could reach outside the asset's folder.
    if (!isUsableOrMissing(asset.id)) {
        // The dereference holds because a missing uuid passes the check. The next message cannot
        // rely on a uuid being there, hence its value_or.
        return refusal("Refusing asset record with an unusable uuid: " + *asset.id);
    }
    if (!isUsableOrMissing(asset.fileID)) {
        return refusal("Refusing asset record " + asset.id.value_or("") + " with an unusable file_id");
    }
    if (!isUsableOrMissing(asset.scopeID)) {
        return refusal("Unable to find space for asset, not inserting asset");
    }
    const JSON type = record["type"];
    asset.type = stringField(type);
    asset.typeText = type.stringValue();
    if (!asset.type) {
        // Keeps two cases apart: a record without "type" shows as nil, while a JSON null in its
        // place dumps as null.
        const auto found = json.find("type");  // end() for a record that is no object
        asset.typeShown = found == json.end() ? std::string("nil") : found->dump();
    }
    asset.addedAt = PMObject::date(record["date_added"]);
    asset.updatedAt = PMObject::date(record["date_updated"]);
    if (!asset.updatedAt) {
        const auto found = json.find("date_updated");  // end() for a record that is no object
        asset.updatedAtShown = found == json.end() ? std::string("nil") : found->dump();
    }
    asset.fileUpdatedAt = PMObject::date(record["file_updated"]);
    asset.uploaderID = record["uploader_id"].string();
    asset.sourceID = record["source_uuid"].string();
    asset.accessToken = stringField(record["token"]);
    // Without a "count" object the field is left unset, which differs from a count of 0. The
    // number is read as a double, and converting one outside the 64-bit range directly would be
    // undefined, hence the saturating cast.
    if (const JSON count = record["count"]; count.kind() == JSON::Kind::object) {
        asset.globalItemCount = saturatingCast<std::int64_t>(count["items"].doubleValue());
    }
    asset.name = stringField(record["name"]).value_or("");
    asset.notes = record["notes"].stringValue();
    asset.keywords = stringField(record["keywords"]);
    asset.colors = colorList(record["colors"]);
    asset.fileHash = stringField(record["file_hash"]).value_or("");
    asset.fileSize = saturatingCast<std::int64_t>(record["size"].doubleValue());
    // For example "640x480" gives 640 by 480, and the plain number 640 gives none, as it holds no
    // "x".
    asset.dimensions = parseAssetDimensions(record["dimensions"].untypedValue());
    asset.meta = record["meta"].objectPayload();
    return asset;
}

}  // namespace plimo
