#include "PlimoCore/Models/Catalog/AssetJSON.hpp"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "Platform/Crypto/Base64.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/JSON/JSONText.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

float finiteFloat(const JSON& value) {
    const float number = value.floatValue();
    return std::isfinite(number) ? number : 0.0f;
}

// The record's "colors" when it is a list of dictionaries, each one colour.
const nlohmann::json* colorList(const nlohmann::json& record) {
    const nlohmann::json* colors = recordField(record, "colors");
    if (colors == nullptr || !colors->is_array()) {
        return nullptr;
    }
    for (const nlohmann::json& color : *colors) {
        if (!color.is_object()) {
            return nullptr;
        }
    }
    return colors;
}

// Why the record must not be used, for the log; none when its identifiers are plain
// names. They name the asset's file, so anything else could reach outside its folder.
std::optional<std::string> unusableIdentifier(const std::string& id, const nlohmann::json& record) {
    if (!isValidRecordIdentifier(id)) {
        return "Refusing asset record with an unusable uuid: " + id;
    }
    const nlohmann::json* fileID = recordField(record, "file_id");
    if (fileID != nullptr && fileID->is_string() && !isValidRecordIdentifier(fileID->get_ref<const std::string&>())) {
        return "Refusing asset record " + id + " with an unusable file_id";
    }
    return std::nullopt;
}

std::string describeDate(const std::optional<Date>& date) {
    if (!date) {
        return "nil";
    }
    return std::to_string(secondsSince1970(date));
}

}  // namespace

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
    return Size{finiteFloat(JSON(nlohmann::json(std::string(parts[0])))),
                finiteFloat(JSON(nlohmann::json(std::string(parts[1]))))};
}

std::shared_ptr<Asset> Asset::insertOrUpdate(const nlohmann::json& record, ObjectContext* moc, bool /*force*/) {
    ObjectContext* context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    const std::optional<std::string> id = trimmedNonEmpty(JSON::field(record, "uuid").stringValue());
    if (!id) {
        return nullptr;
    }
    const nlohmann::json* type = recordField(record, "type");
    if (type == nullptr || !type->is_string()) {
        log::debug([&] { return "Invalid type field for asset update: " + (type ? type->dump() : std::string("nil")); });
        return nullptr;
    }
    if (const auto refusal = unusableIdentifier(*id, record)) {
        log::error(*refusal);
        return nullptr;
    }
    // An asset in the store keeps its local changes unless the record is newer.
    if (auto existing = fetch(*id, context)) {
        existing->update(record, false);
        return existing;
    }
    const std::optional<std::string> scopeID = trimmedNonEmpty(JSON::field(record, "space_id").string());
    if (!scopeID) {
        log::error("Unable to find space for asset, not inserting asset");
        return nullptr;
    }
    auto asset = context->insertNewObject<Asset>(entityName);
    asset->setIsFileNew(false);
    asset->setID(*id);
    asset->setScopeID(*scopeID);
    asset->setCreatedAt(PMObject::date(JSON::field(record, "date_added")).value_or(serverNow()));
    asset->setUpdatedAt(PMObject::date(JSON::field(record, "date_updated")).value_or(localNow()));
    asset->setFileHash("");
    asset->setType(type->get_ref<const std::string&>());
    asset->update(record, true);
    return asset;
}

void Asset::update(const nlohmann::json& record, bool force) {
    if (const auto refusal = unusableIdentifier(id(), record)) {
        log::error(*refusal);
        return;
    }
    if (const auto uploader = JSON::field(record, "uploader_id").string(); uploader && uploader != createdBy()) {
        setCreatedBy(uploader);
    }
    if (const auto source = JSON::field(record, "source_uuid").string(); source != sourceID()) {
        setSourceID(source);
    }
    const Date fileTime = PMObject::date(JSON::field(record, "file_updated")).value_or(localNow());
    const nlohmann::json* token = recordField(record, "token");
    setAccessToken(token && token->is_string() ? std::optional<std::string>(token->get<std::string>()) : std::nullopt);
    if (const nlohmann::json* count = recordField(record, "count"); count && count->is_object()) {
        const std::int64_t items = saturatingCast<std::int64_t>(JSON::field(*count, "items").doubleValue());
        if (globalItemCount() != items) {
            setGlobalItemCount(items);
        }
    }
    setLastSync(localNow());

    // The local-changes rule, which guards only the name, notes and tags.
    const nlohmann::json* dateUpdated = recordField(record, "date_updated");
    const std::optional<Date> incoming = dateUpdated ? PMObject::date(*dateUpdated) : std::nullopt;
    const std::optional<Date> local = updatedAt();
    if (incoming && (force || hasTemporaryID() || !hasUpdates() || !local ||
                     serverDateWins(*incoming, *local))) {
        setHasUpdates(false);
        setUpdatedAt(*incoming);
        const nlohmann::json* newName = recordField(record, "name");
        setName(newName && newName->is_string() ? newName->get_ref<const std::string&>() : std::string());
        setNotes(JSON::field(record, "notes").stringValue());
        const nlohmann::json* tags = recordField(record, "keywords");
        setKeywords(tags && tags->is_string() ? std::optional<std::string>(tags->get<std::string>()) : std::nullopt);
    } else {
        log::info("Ignoring data for asset " + id() + ": force: " + describe(force) + " updates: " +
                  describe(hasUpdates()) + " local: " + describeDate(local) + " incoming: " +
                  (incoming ? describeDate(incoming) : dateUpdated ? dateUpdated->dump() : std::string("nil")));
    }

    ObjectContext* context = managedObjectContext();
    if (const nlohmann::json* colors = colorList(record); colors && context != nullptr) {
        const auto self = std::static_pointer_cast<Asset>(shared_from_this());
        if (assetType() == AssetType::color && !colors->empty()) {
            // A colour asset is its one colour.
            const auto existing = this->colors();
            auto color = existing.empty() ? context->insertNewObject<Color>(Color::entityName) : existing.front();
            color->update(colors->front());
            color->setAsset(self);
        } else {
            for (const auto& color : this->colors()) {
                context->deleteObject(*color);
            }
            for (const nlohmann::json& dictionary : *colors) {
                auto color = context->insertNewObject<Color>(Color::entityName);
                color->update(dictionary);
                color->setAsset(self);
            }
        }
    }

    const nlohmann::json* hashField = recordField(record, "file_hash");
    const std::string hash = hashField && hashField->is_string() ? hashField->get<std::string>() : std::string();
    const nlohmann::json* fileIDField = recordField(record, "file_id");
    if (assetType() == AssetType::color) {
        setFileHash(hash);
        setWidth(0);
        setHeight(0);
        setFileSize(0);
        setIsDownloaded(true);
        setIsFileNew(false);
    } else if (fileIDField != nullptr && fileIDField->is_string()) {
        const std::string& newFileID = fileIDField->get_ref<const std::string&>();
        if (hash == fileHash()) {
            if (fileKey() != newFileID) {
                updateFileID(newFileID);
            }
        } else if (isFileNew() && !force) {
            // The user's replacement waits for its upload; a pull must not undo it.
            log::info("Keeping the new file of asset " + id() + " until it is uploaded");
        } else {
            removeFileIfOnlyReference();
            setFileID(newFileID);
            setFileHash(hash);
            setIsDownloaded(false);
            setIsFileNew(false);
            setFileUpdatedAt(fileTime);
            setType(JSON::field(record, "type").stringValue());
            const std::int64_t size = saturatingCast<std::int64_t>(JSON::field(record, "size").doubleValue());
            if (size != fileSize()) {
                setFileSize(size);
            }
            if (const nlohmann::json* dimensions = recordField(record, "dimensions")) {
                if (const auto parsed = parseAssetDimensions(*dimensions)) {
                    const auto newWidth = static_cast<float>(parsed->width);
                    const auto newHeight = static_cast<float>(parsed->height);
                    if (!(newWidth == width()) || !(newHeight == height())) {
                        setWidth(newWidth);
                        setHeight(newHeight);
                    }
                }
            }
        }
    }

    if (const nlohmann::json* meta = recordField(record, "meta"); meta && meta->is_object()) {
        updateMeta(meta->get_ref<const nlohmann::json::object_t&>());
    }
}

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
    if (isFileNew() || !lastSync()) {
        if (const auto item = originalItem()) {
            info["item"] = item->pushPayload();
        }
    }
    return info;
}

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
