/*
 * Offers a catalog item as the item type and as plain text, working out the data only when a type
 * is asked for. make() decides once whether the item qualifies; pasteboardPropertyList() looks at
 * the item and its asset anew on each request.
 */
#include "PlimoCore/Import/SVGTextPasteboardItem.hpp"

#include "PlimoCore/Import/ItemPasteboardContent.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Utilities/FileURL.hpp"

namespace plimo {

std::shared_ptr<SVGTextPasteboardItem> SVGTextPasteboardItem::make(std::shared_ptr<Item> item) {
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    if (!asset) {
        return nullptr;
    }
    // The kind is checked only here; later requests do not test it again.
    const AssetType type = asset->assetType();
    if (type != AssetType::svg && !isSketchBundle(type)) {
        return nullptr;
    }
    return std::shared_ptr<SVGTextPasteboardItem>(new SVGTextPasteboardItem(std::move(item)));
}

const std::vector<std::string>& SVGTextPasteboardItem::writableTypes() const {
    // Static because the caller gets a reference, which must outlive the call.
    static const std::vector<std::string> types = {std::string(PasteboardType::plimoItem),
                                                   std::string(PasteboardType::string)};
    return types;
}

std::optional<PasteboardValue> SVGTextPasteboardItem::pasteboardPropertyList(std::string_view type) const {
    // Time may pass between offering and asking, so the item is tested before its asset is
    // fetched, and the asset before it is read.
    const std::shared_ptr<Asset> asset = isLive(item_.get()) ? item_->asset() : nullptr;
    if (!isLive(asset.get())) {
        return std::nullopt;
    }
    if (type == PasteboardType::plimoItem) {
        return itemPropertyList(*item_, std::string(rawValue(asset->assetType())), std::nullopt);
    }
    if (type == PasteboardType::url) {
        if (tempURL_) {
            return *tempURL_;
        }
        const std::optional<std::filesystem::path> stored = asset->fileURL();
        return stored ? std::optional<PasteboardValue>(fileURLString(*stored)) : std::nullopt;
    }
    if (type == PasteboardType::string) {
        std::optional<std::string> text = assetPlainText(*asset);
        return text ? std::optional<PasteboardValue>(std::move(*text)) : std::nullopt;
    }
    // Types not handled above are treated as those of a file cut.
    return assetCutData(*asset, type);
}

}  // namespace plimo
