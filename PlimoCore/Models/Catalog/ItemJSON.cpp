// The service's record of an item and the payload pushed for it.
#include "PlimoCore/Models/Catalog/Item.hpp"

#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/ItemRecord.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"

namespace plimo {
namespace {

// Writes `value` over `current` through `store` when they differ; an absent value
// clears a set field.
template <typename Store>
void applyOptional(const std::optional<std::string>& value, const std::optional<std::string>& current, Store store) {
    // Two absent values compare equal, so a record that repeats what is stored causes no write
    // and, for the content, keeps the display text already built.
    if (value != current) {
        store(value);
    }
}

}  // namespace

// Looks for a stored item before it checks what creation needs, so a record for a known item may
// lack the type, status or kit id. Each refusal returns before the insertion, which leaves nothing
// to undo in the context.
std::shared_ptr<Item> Item::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc, bool force) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    const Decoded<ItemRecord> decoded = decodeItemRecord(json);
    const ItemRecord* record = acceptedValue(decoded, json);
    if (record == nullptr) {
        return nullptr;
    }
    if (!record->id || !record->versionNumber) {
        // Nothing names the item: dropped, and counted as refused.
        logRefusal(unnamedRecordRefusal("an item", "uuid or version"), json);
        return nullptr;
    }
    const std::string& id = *record->id;
    // A failed read throws rather than passing for a missing item: inserting then
    // would store the item twice.
    if (auto existing = fetchFirst<Item>(versionedID(id, *record->versionNumber), context.get())) {
        // A "deleted" status is passed on to an item that exists; only the creation below turns it
        // away.
        existing->applyRecord(*record, force);
        return existing;
    }
    // Passed over without a log entry: with status "trashed" and a type the item is still made,
    // with "deleted" or no status it is not.
    if (!record->type || !record->stamp.status || *record->stamp.status == rawValue(TrashStatus::deleted)) {
        return nullptr;
    }
    if (!record->kitID) {
        logRefusal(
            {.level = RecordRefusal::Level::error, .message = "Unable to insert item " + id + " without a kit id"},
            json);
        return nullptr;
    }
    const auto version =
        fetchFirst<KitVersion>(KitVersion::numbered(*record->kitID, *record->versionNumber), context.get());
    if (!version) {
        log::error("Attempt to insert item " + id + " but the version is not available");
        return nullptr;
    }
    // The identity is set before applyRecord() runs, because applyFields() looks the section up by
    // this item's versionNumber(). These values stay even when the update rule then keeps the
    // record's other fields out.
    auto item = context->insertNewObject<Item>(entityName);
    item->setType(*record->type);
    item->setID(id);
    item->setVersion(version);
    item->setVersionNumber(*record->versionNumber);
    item->setKitID(*record->kitID);
    // Kept when the record nests no asset; otherwise applyAsset() sets it again from the asset it
    // obtains.
    item->setAssetID(record->assetID);
    // The creation time until the record's "date_added" says otherwise.
    item->setCreatedAt(serverNow());
    item->applyRecord(*record, force);
    return item;
}

// The record's uuid and version are not compared with this item's here, so the caller must pass
// the record that belongs to it.
void Item::update(const nlohmann::json& json, bool force) {
    const Decoded<ItemRecord> decoded = decodeItemRecord(json);
    if (const ItemRecord* record = acceptedValue(decoded, json)) {
        applyRecord(*record, force);
    }
}

// The rule decides on the item's own fields only. The nested asset is handled even when they are
// kept out, and `force` is not handed down to it, so forcing an item does not force its asset.
void Item::applyRecord(const ItemRecord& record, bool force) {
    if (_updateIfNeeded(record.stamp, force)) {
        applyFields(record);
    }
    if (record.asset) {
        applyAsset(record);
    }
}

void Item::applyFields(const ItemRecord& record) {
    if (record.sectionID) {
        // The section is looked up only when the id changes: an item already holding "S1" that
        // gets "S1" again keeps its relation as it is, even an empty one.
        if (record.sectionID != sectionID()) {
            setSectionID(record.sectionID);
            // None while the section has not arrived; its reader attaches the item then.
            setSection(Section::fetch(*record.sectionID, versionNumber(), managedObjectContext()));
        }
    } else if (sectionID()) {
        // A record without a section id takes the item out of its section; id and relation are
        // cleared together so that they agree.
        setSectionID(std::nullopt);
        setSection(nullptr);
    }
    if (record.type && *record.type != type()) {
        setType(*record.type);
    }
    if (record.displayOrder != displayOrder()) {
        setDisplayOrder(record.displayOrder);
    }
    // No data block leaves content, size, style and colour alone, whereas a block that lacks the
    // content, style or colour clears that field.
    if (!record.data) {
        return;
    }
    const ItemData& data = *record.data;
    applyOptional(data.content, content(), [this](const std::optional<std::string>& value) { setContent(value); });
    if (data.displaySize != displaySize()) {
        setDisplaySize(data.displaySize);
    }
    applyOptional(data.displayStyle, displayStyle(),
                  [this](const std::optional<std::string>& value) { setDisplayStyle(value); });
    applyOptional(data.backgroundColor, backgroundColor(),
                  [this](const std::optional<std::string>& value) { setBackgroundColor(value); });
}

void Item::applyAsset(const ItemRecord& item) {
    // An asset refusal never logs its record, so the nested object need not come along.
    const AssetRecord* record = acceptedValue(*item.asset, nlohmann::json());
    // An asset already placed is updated in place, and a refused asset record leaves it and its id
    // untouched.
    if (const auto placed = asset()) {
        if (record != nullptr) {
            placed->applyRecord(*record, false);
        }
        return;
    }
    // With no asset placed, a refused record or a failed insertion gives nullptr here. The id
    // follows the object, so an asset id stored earlier is then cleared too.
    const auto placed = record != nullptr ? Asset::insertOrUpdateRecord(*record, managedObjectContext()) : nullptr;
    setAsset(placed);
    setAssetID(placed ? std::optional<std::string>(placed->id()) : std::nullopt);
}

// Unset section, asset, content, style and colour are left out instead of being sent as null. The
// display order is stored as a double but sent as an integer.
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
    // Sent as text, so size 2 becomes "2"; as it is always present, the data object is never
    // empty.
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
