// The service's record of an item and the payload pushed for it.
#include "PlimoCore/Models/Catalog/Item.hpp"

#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"

namespace plimo {
namespace {

// A text field of a record as the item stores it: a string, trimmed; none when it
// is missing, of another kind or blank.
std::optional<std::string> trimmedString(const nlohmann::json& record, std::string_view key) {
    const JSON value = JSON::field(record, key);
    const std::string* text = value.stringPayload();
    return text ? trimmedNonEmpty(*text) : std::nullopt;
}

// Writes `value` over `current` through `store` when they differ; an absent value
// clears a set field.
template <typename Store>
void applyOptional(const std::optional<std::string>& value, const std::optional<std::string>& current, Store store) {
    if (value != current) {
        store(value);
    }
}

}  // namespace

std::shared_ptr<Item> Item::insertOrUpdate(const nlohmann::json& record, ObjectContext* moc, bool force) {
    ObjectContext* context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    const std::optional<std::string> id = trimmedNonEmpty(JSON::field(record, "uuid").stringValue());
    const std::optional<std::int64_t> versionNumber = recordVersionNumber(record);
    if (!id || !versionNumber) {
        return nullptr;
    }
    if (!isValidRecordIdentifier(*id)) {
        log::error("Refusing item record with an unusable uuid: " + *id);
        return nullptr;
    }
    if (auto existing = fetch(*id, *versionNumber, context)) {
        existing->update(record, force);
        return existing;
    }
    const JSON type = JSON::field(record, "type");
    const JSON status = JSON::field(record, "status");
    if (type.stringPayload() == nullptr || status.stringPayload() == nullptr ||
        *status.stringPayload() == rawValue(TrashStatus::deleted)) {
        return nullptr;
    }
    const std::optional<std::string> kitID = trimmedNonEmpty(JSON::field(record, "kit_uuid").string());
    if (!kitID) {
        log::error("Unable to insert item " + *id + " without a kit id");
        return nullptr;
    }
    const auto version = KitVersion::fetch(*kitID, *versionNumber, context);
    if (!version) {
        log::error("Attempt to insert item " + *id + " but the version is not available");
        return nullptr;
    }
    auto item = context->insertNewObject<Item>(entityName);
    item->setType(*type.stringPayload());
    item->setID(*id);
    item->setVersion(version);
    item->setVersionNumber(*versionNumber);
    item->setKitID(*kitID);
    const JSON assetID = JSON::field(record, "asset_uuid");
    item->setAssetID(assetID.stringPayload() ? std::optional<std::string>(*assetID.stringPayload()) : std::nullopt);
    // The creation time until the record's "date_added" says otherwise.
    item->setCreatedAt(serverNow());
    item->update(record, force);
    return item;
}

void Item::update(const nlohmann::json& record, bool force) {
    if (_updateIfNeeded(record, force)) {
        const std::optional<std::string> newSectionID = trimmedString(record, "section_uuid");
        if (newSectionID) {
            if (newSectionID != sectionID()) {
                setSectionID(newSectionID);
                // None while the section has not arrived; its reader attaches the item then.
                setSection(Section::fetch(*newSectionID, versionNumber(), managedObjectContext()));
            }
        } else if (sectionID()) {
            setSectionID(std::nullopt);
            setSection(nullptr);
        }
        const JSON newType = JSON::field(record, "type");
        if (newType.stringPayload() != nullptr && *newType.stringPayload() != type()) {
            setType(*newType.stringPayload());
        }
        const double order = finiteDoubleValue(JSON::field(record, "display_order"));
        if (order != displayOrder()) {
            setDisplayOrder(order);
        }
        if (const nlohmann::json* dataField = recordField(record, "data"); dataField && dataField->is_object()) {
            const nlohmann::json& data = *dataField;
            applyOptional(trimmedString(data, "content"), content(),
                          [this](const std::optional<std::string>& value) { setContent(value); });
            const std::int64_t size = saturatingCast<std::int64_t>(finiteDoubleValue(JSON::field(data, "display_size")));
            if (size != displaySize()) {
                setDisplaySize(size);
            }
            applyOptional(trimmedString(data, "display_style"), displayStyle(),
                          [this](const std::optional<std::string>& value) { setDisplayStyle(value); });
            applyOptional(trimmedString(data, "background_color"), backgroundColor(),
                          [this](const std::optional<std::string>& value) { setBackgroundColor(value); });
        }
    }
    const nlohmann::json* assetRecord = recordField(record, "asset");
    if (assetRecord == nullptr || !assetRecord->is_object()) {
        return;
    }
    if (const auto placed = asset()) {
        placed->update(*assetRecord, false);
        return;
    }
    const auto placed = Asset::insertOrUpdate(*assetRecord, managedObjectContext(), false);
    setAsset(placed);
    setAssetID(placed ? std::optional<std::string>(placed->id()) : std::nullopt);
}

nlohmann::json Item::pushPayload() const {
    nlohmann::json payload{
        {"uuid", id()},
        {"kit_uuid", kitID()},
        {"status", status()},
        {"type", type()},
        {"display_order", saturatingCast<std::int64_t>(displayOrder())},
        {"date_updated", secondsSince1970(updatedAt())},
        {"date_added", secondsSince1970(createdAt())},
    };
    if (const auto section = sectionID()) {
        payload["section_uuid"] = *section;
    }
    if (const auto asset = assetID()) {
        payload["asset_uuid"] = *asset;
    }
    nlohmann::json data = nlohmann::json::object();
    if (const auto text = content()) {
        data["content"] = *text;
    }
    data["display_size"] = std::to_string(displaySize());
    if (const auto style = displayStyle()) {
        data["display_style"] = *style;
    }
    if (const auto color = backgroundColor()) {
        data["background_color"] = *color;
    }
    payload["data"] = std::move(data);
    return payload;
}

}  // namespace plimo
