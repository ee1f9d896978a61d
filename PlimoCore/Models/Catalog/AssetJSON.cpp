/*
 * Turns the JSON description of an asset into changes on a stored Asset, and an Asset back into
 * the JSON and header for its upload. Incoming JSON is decoded to an AssetRecord, matched to an
 * existing object by id or given a new one, and handed to applyRecord, which spreads it over
 * identity, editable fields, colours, file and meta. The steps share the asset's stored state:
 * type, hash, dates and flags as they stand decide what the record may overwrite, so the order of
 * reads and setters matters.
 */
#include "PlimoCore/Models/Catalog/AssetJSON.hpp"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "Platform/Crypto/Base64.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/JSON/JSONText.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetRecord.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

// NaN and both infinities become 0, so a parsed dimension is finite and can be compared with the
// stored one.
float finiteFloat(const JSON& value) {
    const float number = value.floatValue();
    return std::isfinite(number) ? number : 0.0f;
}

std::string describeDate(const std::optional<Date>& date) {
    if (!date) {
        return "nil";
    }
    return std::to_string(secondsSince1970(date));
}

}  // namespace

// "640x480" gives 640 and 480. "640" has one part and gives none; a third part, as in "640x480x2",
// is ignored.
std::optional<Size> parseAssetDimensions(const nlohmann::json& value) {
    std::string text;
    if (value.is_string()) {
        text = value.get<std::string>();
    } else if (value.is_number()) {
        text = JSON(value).stringValue();
    } else {
        return std::nullopt;
    }
    const std::vector<std::string_view> parts = split(text, 'x');
    if (parts.size() < 2) {
        return std::nullopt;
    }
    // The parts are views into text, which must live until they are copied here. Wrapping them as
    // JSON strings leaves the number parsing to floatValue.
    const nlohmann::json width(parts[0]);
    const nlohmann::json height(parts[1]);
    return Size{finiteFloat(JSON(width)), finiteFloat(JSON(height))};
}

// The force argument has no effect: an existing asset is updated unforced, a new one forced. Null
// means no context, no id, a record not accepted, or a refusal by insertOrUpdateRecord.
std::shared_ptr<Asset> Asset::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc, bool /*force*/) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    // A record without an id is dropped silently, before its other ids are judged.
    if (!trimmedNonEmpty(JSON::field(json, "uuid").stringValue())) {
        return nullptr;
    }
    const Decoded<AssetRecord> decoded = decodeAssetRecord(json);
    const AssetRecord* record = acceptedValue(decoded, json);
    return record != nullptr ? insertOrUpdateRecord(*record, context.get()) : nullptr;
}

std::shared_ptr<Asset> Asset::insertOrUpdateRecord(const AssetRecord& record, ObjectContext* moc) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr || !record.id) {
        return nullptr;
    }
    // Checked before the lookup, so a record without a valid type leaves an existing asset
    // untouched too.
    if (!record.type) {
        log::debug("Invalid type field for asset update: " + record.typeShown);
        return nullptr;
    }
    // An asset in the store keeps its local changes unless the record is newer.
    // A failed read throws rather than passing for a missing asset: inserting then
    // would store the asset twice.
    if (auto existing = fetchByID<Asset>(*record.id, context.get())) {
        // Unforced, so local edits and a replacement file awaiting upload can hold out; identity,
        // colours and meta are applied regardless.
        existing->applyRecord(record, false);
        return existing;
    }
    // Only an insertion needs the scope; an existing asset was updated above without it.
    if (!record.scopeID) {
        log::error("Unable to find space for asset, not inserting asset");
        return nullptr;
    }
    auto asset = context->insertNewObject<Asset>(entityName);
    asset->setIsFileNew(false);
    asset->setID(*record.id);
    asset->setScopeID(*record.scopeID);
    asset->setCreatedAt(record.addedAt.value_or(serverNow()));
    asset->setUpdatedAt(record.updatedAt.value_or(localNow()));
    asset->setFileHash("");
    // Must precede applyRecord, because applyColors and applyFile branch on the stored type.
    asset->setType(*record.type);
    asset->applyRecord(record, true);
    return asset;
}

// Ids are not compared here, so the caller must pass the JSON of this very asset. Force overrides
// both the local-changes rule and the hold on a new file.
void Asset::update(const nlohmann::json& json, bool force) {
    const Decoded<AssetRecord> decoded = decodeAssetRecord(json);
    if (const AssetRecord* record = acceptedValue(decoded, json)) {
        applyRecord(*record, force);
    }
}

// Colours come before the file, so applyColors goes by the type held before applyFile may change
// it.
void Asset::applyRecord(const AssetRecord& record, bool force) {
    applyIdentity(record);
    applyEditableFields(record, force);
    applyColors(record);
    applyFile(record, force);
    applyMeta(record);
}

void Asset::applyIdentity(const AssetRecord& record) {
    if (record.uploaderID && record.uploaderID != createdBy()) {
        setCreatedBy(record.uploaderID);
    }
    if (record.sourceID != sourceID()) {
        setSourceID(record.sourceID);
    }
    setAccessToken(record.accessToken);
    if (record.globalItemCount && globalItemCount() != *record.globalItemCount) {
        setGlobalItemCount(*record.globalItemCount);
    }
    // Once set, this stops uploadInfo from adding the item unless the file is new.
    setLastSync(localNow());
}

void Asset::applyEditableFields(const AssetRecord& record, bool force) {
    // The local-changes rule guards only the name, notes and tags.
    const std::optional<Date> local = updatedAt();
    // A record without a date is refused even when forced. With one, the dates are compared only
    // if the asset has a permanent id, unsent changes and a local date; otherwise the record wins
    // outright.
    if (record.updatedAt &&
        (force || hasTemporaryID() || !hasUpdates() || !local || serverDateWins(*record.updatedAt, *local))) {
        setHasUpdates(false);
        setUpdatedAt(*record.updatedAt);
        setName(record.name);
        setNotes(record.notes);
        setKeywords(record.keywords);
        return;
    }
    log::info("Ignoring data for asset " + id() + ": force: " + describe(force) +
              " updates: " + describe(hasUpdates()) + " local: " + describeDate(local) +
              " incoming: " + (record.updatedAt ? describeDate(record.updatedAt) : record.updatedAtShown));
}

// No colour list leaves the colours alone, while an empty one deletes them all. Otherwise the set
// is rebuilt: three stored and two incoming means three deletions and two insertions.
void Asset::applyColors(const AssetRecord& record) {
    ObjectContext* context = managedObjectContext();
    if (!record.colors || context == nullptr) {
        return;
    }
    const std::vector<ColorDictionary>& dictionaries = *record.colors;
    // Needs the asset to be owned by a shared_ptr already; otherwise shared_from_this throws.
    const auto self = std::static_pointer_cast<Asset>(shared_from_this());
    if (assetType() == AssetType::color && !dictionaries.empty()) {
        // A colour asset is its one colour.
        const auto existing = colors();
        auto color = existing.empty() ? context->insertNewObject<Color>(Color::entityName) : existing.front();
        color->applyDictionary(dictionaries.front());
        color->setAsset(self);
        return;
    }
    for (const auto& color : colors()) {
        context->deleteObject(*color);
    }
    for (const ColorDictionary& dictionary : dictionaries) {
        auto color = context->insertNewObject<Color>(Color::entityName);
        color->applyDictionary(dictionary);
        color->setAsset(self);
    }
}

void Asset::applyFile(const AssetRecord& record, bool force) {
    // A colour has no file, so it counts as downloaded, as in refreshDownloadState, and any file
    // id in the record is passed over.
    if (assetType() == AssetType::color) {
        setFileHash(record.fileHash);
        setWidth(0);
        setHeight(0);
        setFileSize(0);
        setIsDownloaded(true);
        setIsFileNew(false);
        return;
    }
    if (!record.fileID) {
        return;
    }
    const std::string& newFileID = *record.fileID;
    // Same hash, same content: only the name can differ. An asset stored under its own id "a1"
    // that receives file id "f9" has its file moved, or copied if shared, without a new download.
    if (record.fileHash == fileHash()) {
        if (fileKey() != newFileID) {
            updateFileID(newFileID);
        }
        return;
    }
    if (isFileNew() && !force) {
        // The user's replacement waits for its upload; a pull must not undo it.
        log::info("Keeping the new file of asset " + id() + " until it is uploaded");
        return;
    }
    // Must run before the setters below. It finds the old file through the current file id and
    // type, and does nothing once isDownloaded is false.
    removeFileIfOnlyReference();
    setFileID(newFileID);
    setFileHash(record.fileHash);
    setIsDownloaded(false);
    setIsFileNew(false);
    setFileUpdatedAt(record.fileUpdatedAt.value_or(localNow()));
    setType(record.typeText);
    if (record.fileSize != fileSize()) {
        setFileSize(record.fileSize);
    }
    if (record.dimensions) {
        const auto newWidth = static_cast<float>(record.dimensions->width);
        const auto newHeight = static_cast<float>(record.dimensions->height);
        if (!(newWidth == width()) || !(newHeight == height())) {
            setWidth(newWidth);
            setHeight(newHeight);
        }
    }
}

void Asset::applyMeta(const AssetRecord& record) {
    if (record.meta != nullptr) {
        updateMeta(*record.meta);
    }
}

// Notes and keywords are left out when absent, while meta is sent even when empty. The dimensions
// use the "x" that parseAssetDimensions splits on.
nlohmann::json Asset::uploadInfo() const {
    nlohmann::json colorValues = nlohmann::json::array();
    for (const auto& color : colors()) {
        colorValues.push_back(color->jsonValue());
    }
    const double updated = secondsSince1970(updatedAt());
    nlohmann::json info{
        {"uuid", id()},
        {"date_updated", updated},
        {"date_added", secondsSince1970(createdAt())},
        {"timestamp", updated},
        {"name", name()},
        {"type", type()},
        {"size", fileSize()},
        {"dimensions", formatShortest(width()) + "x" + formatShortest(height())},
        {"colors", std::move(colorValues)},
    };
    if (const auto text = notes()) {
        info["notes"] = *text;
    }
    if (const auto tags = keywords()) {
        info["keywords"] = *tags;
    }
    nlohmann::json metaObject = nlohmann::json::object();
    for (const auto& [key, entry] : meta()) {
        metaObject[key] = entry->jsonValue().anyValue();
    }
    info["meta"] = std::move(metaObject);
    // The item's own payload goes along only for a new file or an asset that no record has yet
    // been applied to.
    if (isFileNew() || !lastSync()) {
        if (const auto item = originalItem()) {
            info["item"] = item->pushPayload();
        }
    }
    return info;
}

// Base64 keeps the JSON, which may hold any characters, within what a header value can carry.
std::map<std::string, std::string> Asset::uploadMetaHeader() const {
    std::string text;
    try {
        text = jsonData(uploadInfo());
    } catch (const std::invalid_argument& error) {
        // A number JSON cannot hold (a NaN from a broken meta value): send an empty
        // description rather than a wrong one.
        log::error(std::string("Unable to describe asset ") + id() + " for its upload: " + error.what());
        text = "{}";
    }
    return {{std::string(kAssetMetaHeader), base64Encode(text)}};
}

}  // namespace plimo
