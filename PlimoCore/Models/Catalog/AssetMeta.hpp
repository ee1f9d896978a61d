// One meta entry of an asset: one JSON value under a key, for the open-ended data
// that an asset carries besides its fixed attributes (a Sketch object's plug-in
// identifier and hash, its nested symbols and style attributes, a text style's
// values and font). Stored as entity "AssetMeta"; not synced by itself, it travels
// in its asset's "meta" object.
//
// How a value is stored: a string in `stringValue`; an object or an array as its
// compact JSON text in `data`; a number or a Boolean as text in `stringValue`
// ("110.0", "true"), so it reads back as a string. At most one of the two is set,
// and a null value is never stored: the writers delete the entry instead. Strings
// inside stored objects and arrays stay strings whatever they spell.
//
// The entry caches its decoded value until it turns into a fault. Lives on its
// context's queue, like its asset.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Store/ManagedObject.hpp"
#include "PlimoCore/JSON/CodableJSON.hpp"

namespace plimo {

class Asset;
class ObjectContext;

class AssetMeta : public ManagedObject {
public:
    static constexpr std::string_view entityName = "AssetMeta";

    // The keys the framework reads or writes. Any other key that arrives in a meta
    // dictionary is stored the same way and reached by its text.
    enum class Key {
        externalID,             // "external_id": the Sketch plug-in's identifier of the object (text)
        externalHash,           // "external_hash": the plug-in's hash of the object (text)
        sketchFormatVersion,    // "sketch_format_version" (text)
        sketchNestedSymbols,    // "sketch_nested_symbols": identifiers (array of texts)
        sketchNestedStyles,     // "sketch_nested_styles": identifiers (array of texts)
        sketchStyleAttributes,  // "sketch_style_attributes" (object)
        sketchPathName,         // "sketch_pathname": the layer's slash-separated path (text)
        embeddedFileCuts,       // "embedded_cuts": file cut names joined by commas (text)
        textStyle,              // "text_style": a text style's values (object)
        font,                   // "font": a text style's font (object)
        source,                 // "source": no content fixed
        sketchObjectID,         // "sketch_object_id": the object's own id in its design document (text)
    };

    std::string key() const { return string("key"); }
    void setKey(std::string_view key) { ManagedObject::setValue("key", key); }
    std::optional<std::string> stringValue() const { return optionalString("stringValue"); }
    std::optional<Binary> data() const { return binary("data"); }
    std::shared_ptr<Asset> asset() const;
    void setAsset(const std::shared_ptr<Asset>& asset);

    // The stored value: the cached one, else `data` decoded, else `stringValue` as a
    // string, else null. Data that does not decode (which no writer here produces)
    // reads as null, logged with the asset's id and the key. The cache itself, so
    // that a read copies nothing: it lasts until the value is next written or the
    // entry turns into a fault.
    const CodableJSON& jsonValue() const;
    // Stores `value` as the header says. None changes nothing stored (logged "Attempt
    // to set nil value for meta"). A number or Boolean is stored as text after the
    // warning "Error encoding json value: ..." (they are no JSON document). Null, or
    // an object or array that cannot be encoded (a number that is not finite, text
    // that is not UTF-8), stores nothing, logged the same way; the entry then keeps
    // its old value, and so do later reads.
    void setJSONValue(const std::optional<CodableJSON>& value);

    // Stores `value` (an untyped JSON value) and returns this entry; for a null value
    // deletes the entry from its context instead and returns nullptr.
    std::shared_ptr<AssetMeta> setValue(const nlohmann::json& value);
    using ManagedObject::setValue;

    // The entry of `key` of `asset` in `moc` (else the current session's context for
    // this thread), or nullptr: none found, no context, or a failed fetch (not logged).
    static std::shared_ptr<AssetMeta> fetch(std::string_view key, const Asset& asset, ObjectContext* moc = nullptr);

    // Stores `value` under `key` of `asset`, in the asset's context: in the entry found
    // there, else in a new entry (none is made for a null value). Returns the entry
    // that now holds the value; nullptr when the value was null, when the asset has no
    // context, or when the look-up failed (logged; nothing is inserted then, so a
    // failed look-up never makes a second entry of a key).
    static std::shared_ptr<AssetMeta> set(const nlohmann::json& value, std::string_view key, Asset& asset);

protected:
    void willTurnIntoFault() override { json_.reset(); }

private:
    friend class Asset;

    // Inserts a new entry of `key` for `asset` into `context` holding `value`.
    // Requires: `value` is not null.
    static std::shared_ptr<AssetMeta> insert(ObjectContext& context, std::string_view key, Asset& asset,
                                             const nlohmann::json& value);

    mutable std::optional<CodableJSON> json_;
};

std::string_view rawValue(AssetMeta::Key key);
// The key whose raw value is exactly `rawValue`, or none.
std::optional<AssetMeta::Key> assetMetaKeyFromRawValue(std::string_view rawValue);

}  // namespace plimo
