/*
 * Keeps one JSON value per key of an asset in two store attributes, text and encoded bytes, with a
 * decoded copy cached on the entry. A write through AssetMeta::set looks the key up in the asset's
 * own context, then goes on to setValue for an entry that exists or to insert for a new one; both
 * lead to setJSONValue, the step that picks the attribute. Reads start at jsonValue, which fills
 * the cache from whichever attribute is set. Code that changes the stored value must also replace
 * or drop that cache, or later reads return the old value.
 */
#include "PlimoCore/Models/Catalog/AssetMeta.hpp"

#include <string>
#include <utility>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"
#include "PlimoCore/Utilities/RawValueTable.hpp"

namespace plimo {
namespace {

// These texts are what the store holds in "key", so altering one leaves entries stored under the
// old text out of reach of its enumerator. "external_id" is also spelled out in the item queries
// that search by plug-in identifier.
constexpr RawValueTable<AssetMeta::Key, 12> kKeys({{
    {AssetMeta::Key::externalID, "external_id"},
    {AssetMeta::Key::externalHash, "external_hash"},
    {AssetMeta::Key::sketchFormatVersion, "sketch_format_version"},
    {AssetMeta::Key::sketchNestedSymbols, "sketch_nested_symbols"},
    {AssetMeta::Key::sketchNestedStyles, "sketch_nested_styles"},
    {AssetMeta::Key::sketchStyleAttributes, "sketch_style_attributes"},
    {AssetMeta::Key::sketchPathName, "sketch_pathname"},
    {AssetMeta::Key::embeddedFileCuts, "embedded_cuts"},
    {AssetMeta::Key::textStyle, "text_style"},
    {AssetMeta::Key::font, "font"},
    {AssetMeta::Key::source, "source"},
    {AssetMeta::Key::sketchObjectID, "sketch_object_id"},
}});

// The entry of `key` of `asset` in `context`, or nullptr. Throws StoreError.
std::shared_ptr<AssetMeta> fetchEntry(ObjectContext& context, std::string_view key, const Asset& asset) {
    FetchRequest request(std::string(AssetMeta::entityName), equal("asset", asset.objectID()) && equal("key", key));
    // One row is enough because set reuses an entry it finds. Were there two for a key, either
    // could come back, as the request has no sort.
    request.fetchLimit = 1;
    const auto found = context.fetch(request);
    return found.empty() ? nullptr : std::dynamic_pointer_cast<AssetMeta>(found.front());
}

// Who the entry belongs to, for log lines: the asset's id and the key, never the value.
std::string describeEntry(const AssetMeta& entry) {
    const auto asset = entry.asset();
    return "asset " + (asset ? asset->id() : std::string("(none)")) + ", key " + entry.key();
}

}  // namespace

std::string_view rawValue(AssetMeta::Key key) { return kKeys.rawValue(key); }

std::optional<AssetMeta::Key> assetMetaKeyFromRawValue(std::string_view rawValue) { return kKeys.value(rawValue); }

std::shared_ptr<Asset> AssetMeta::asset() const { return object<Asset>("asset"); }

void AssetMeta::setAsset(const std::shared_ptr<Asset>& asset) { setObject("asset", asset); }

// `data` is asked first and `stringValue` only when `data` is unset, which is why the writers
// clear the attribute they do not use. A failed decode leaves `value` at its default and caches
// that too, so the warning is not repeated on each read.
const CodableJSON& AssetMeta::jsonValue() const {
    if (json_) {
        return *json_;
    }
    CodableJSON value;
    if (const auto bytes = data()) {
        try {
            value =
                CodableJSON::decodeText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        } catch (const JSONError& error) {
            log::warning("Unreadable meta data for " + describeEntry(*this) + ": " + error.what());
        }
    } else if (auto text = stringValue()) {
        value = CodableJSON::string(std::move(*text));
    }
    json_ = std::move(value);
    return *json_;
}

void AssetMeta::setJSONValue(const std::optional<CodableJSON>& value) {
    if (!value) {
        json_.reset();
        log::warning("Attempt to set nil value for meta");
        return;
    }
    const CodableJSON::Payload& payload = value->payload();
    switch (value->kind()) {
    case CodableJSON::Kind::string:
        // Clearing `data` matters here: left behind, it would win over the new text as soon as the
        // cache is dropped.
        ManagedObject::setValue("stringValue", std::get<std::string>(payload));
        ManagedObject::setValue("data", nullptr);
        json_ = value;
        return;
    case CodableJSON::Kind::object:
    case CodableJSON::Kind::array:
        try {
            // Encoding comes before both attribute writes, so a throw leaves the stored value
            // whole.
            const std::string text = value->encodeText();
            ManagedObject::setValue("data", Binary(text.begin(), text.end()));
            ManagedObject::setValue("stringValue", nullptr);
            json_ = value;
        } catch (const JSONError& error) {
            // Nothing was stored, so the cache must not claim otherwise.
            json_.reset();
            log::warning(std::string("Error encoding json value: ") + error.what() + " (" + describeEntry(*this) + ")");
        }
        return;
    case CodableJSON::Kind::number:
    case CodableJSON::Kind::boolean:
    case CodableJSON::Kind::null: break;
    }
    // A bare number, Boolean or null is no JSON document: the first two are kept as
    // text (and read back as strings), null stores nothing.
    log::warning("Error encoding json value: a " +
                 std::string(value->kind() == CodableJSON::Kind::null ? "null" : "number or Boolean") +
                 " is no JSON document (" + describeEntry(*this) + ")");
    // The cache is dropped and not set to `value`, because the store keeps text: after writing
    // true, a read must give the string "true", the same before and after the entry turns into a
    // fault.
    json_.reset();
    if (value->kind() == CodableJSON::Kind::boolean) {
        ManagedObject::setValue("stringValue", std::get<bool>(payload) ? "true" : "false");
        ManagedObject::setValue("data", nullptr);
    } else if (value->kind() == CodableJSON::Kind::number) {
        ManagedObject::setValue("stringValue", formatShortest(std::get<double>(payload)));
        ManagedObject::setValue("data", nullptr);
    }
}

std::shared_ptr<AssetMeta> AssetMeta::setValue(const nlohmann::json& value) {
    const CodableJSON json = CodableJSON::fromValue(value);
    if (json.kind() != CodableJSON::Kind::null) {
        setJSONValue(json);
        return std::static_pointer_cast<AssetMeta>(shared_from_this());
    }
    // An entry without a context has nothing to be deleted from; the result is nullptr either way.
    if (ObjectContext* context = managedObjectContext()) {
        context->deleteObject(*this);
    }
    return nullptr;
}

std::shared_ptr<AssetMeta> AssetMeta::fetch(std::string_view key, const Asset& asset, ObjectContext* moc) {
    const std::shared_ptr<ObjectContext> context = PMObject::resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    try {
        return fetchEntry(*context, key, asset);
    } catch (const StoreError&) {
        return nullptr;
    }
}

std::shared_ptr<AssetMeta> AssetMeta::set(const nlohmann::json& value, std::string_view key, Asset& asset) {
    ObjectContext* context = asset.managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    std::shared_ptr<AssetMeta> entry;
    try {
        entry = fetchEntry(*context, key, asset);
    } catch (const StoreError& error) {
        log::error("Meta look-up failed for asset " + asset.id() + ", key " + std::string(key),
                   nlohmann::json(error.what()));
        return nullptr;
    }
    if (entry) {
        return entry->setValue(value);
    }
    // No entry and a null value: there is nothing to delete, and insert requires a value that is
    // not null.
    if (CodableJSON::fromValue(value).kind() == CodableJSON::Kind::null) {
        return nullptr;
    }
    return insert(*context, key, asset, value);
}

std::shared_ptr<AssetMeta> AssetMeta::insert(ObjectContext& context, std::string_view key, Asset& asset,
                                             const nlohmann::json& value) {
    // Asset and key go in before the value, since setJSONValue names both in its warnings.
    auto entry = context.insertNewObject<AssetMeta>(entityName);
    entry->setAsset(std::static_pointer_cast<Asset>(asset.shared_from_this()));
    entry->setKey(key);
    entry->setJSONValue(CodableJSON::fromValue(value));
    return entry;
}

}  // namespace plimo
