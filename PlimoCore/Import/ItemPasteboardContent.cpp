/*
 * Builds the pieces of pasteboard data from the current state of an item or asset. Callers check
 * isLive() first, because itemPropertyList() goes through the object's context to reach the store.
 * The asset functions answer with an empty optional when there is nothing to give, and just the
 * file cut path logs that.
 */
#include "PlimoCore/Import/ItemPasteboardContent.hpp"

#include <vector>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/ObjectURI.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

// Accepts null, so callers can pass the result of a lookup directly. The context is tested before
// the deletion flag.
bool isLive(const ManagedObject* object) {
    return object != nullptr && object->managedObjectContext() != nullptr && !object->isDeleted();
}

nlohmann::json itemPropertyList(const Item& item, const std::optional<std::string>& type,
                                std::optional<std::int64_t> version) {
    // Filled in place: a list of initializers would build and convert each pair first,
    // and a reader of many items asks for one entry each.
    nlohmann::json list(nlohmann::json::value_t::object);
    // A reference into list itself, so the entries added below land in the returned value. emplace
    // keeps an existing entry, which is harmless here because the four keys differ.
    auto& fields = list.get_ref<nlohmann::json::object_t&>();
    fields.emplace("uri", uriRepresentation(item.managedObjectContext()->store(), item.objectID()));
    fields.emplace("id", item.id());
    if (type) {
        fields.emplace("type", *type);
    }
    if (version) {
        fields.emplace("version", *version);
    }
    return list;
}

std::optional<std::string> assetPlainText(Asset& asset) {
    switch (asset.assetType()) {
    case AssetType::color: {
        const std::shared_ptr<Color> color = asset.primaryColor();
        return color ? std::optional("#" + color->color().rgbHex()) : std::nullopt;
    }
    case AssetType::svg: {
        const std::optional<std::vector<std::uint8_t>> bytes = asset.data();
        if (!bytes) {
            return std::nullopt;
        }
        // The bytes are copied unchanged and checked as a whole: one invalid sequence rejects the
        // entire text instead of giving a damaged part of it.
        std::string text(bytes->begin(), bytes->end());
        if (!isValidUTF8(text)) {
            return std::nullopt;
        }
        return text;
    }
    default: return std::nullopt;
    }
}

std::optional<PasteboardValue> assetCutData(Asset& asset, std::string_view type) {
    // Two different failures reach the warning below: a type that maps to no cut, and a cut for
    // which the asset returns no bytes.
    if (const std::optional<FileCutType> cut = fileCutTypeForPasteboardType(type)) {
        if (std::optional<std::vector<std::uint8_t>> bytes = asset.data(*cut)) {
            return PasteboardValue(std::move(*bytes));
        }
    }
    log::warning("Unhandled pasteboard type " + std::string(type));
    return std::nullopt;
}

}  // namespace plimo
