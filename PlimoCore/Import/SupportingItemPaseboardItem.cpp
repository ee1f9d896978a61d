/*
 * Offers a text item to the pasteboard, with make() deciding once which items qualify and
 * pasteboardPropertyList() checking on each request that the item is still live before reading it.
 */
#include "PlimoCore/Import/SupportingItemPaseboardItem.hpp"

#include "PlimoCore/Import/ItemPasteboardContent.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"

namespace plimo {

std::shared_ptr<SupportingItemPaseboardItem> SupportingItemPaseboardItem::make(std::shared_ptr<Item> item) {
    // A null item takes the same way out as an unknown raw type: both leave kind empty, so the
    // caller gets nullptr.
    const std::optional<ItemType> kind = item ? itemTypeFromRawValue(item->type()) : std::nullopt;
    if (!kind || !isTextItem(*kind)) {
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<SupportingItemPaseboardItem>(new SupportingItemPaseboardItem(std::move(item)));
}

const std::vector<std::string>& SupportingItemPaseboardItem::writableTypes() const {
    static const std::vector<std::string> types = {std::string(PasteboardType::plimoItem),
                                                   std::string(PasteboardType::string)};
    return types;
}

std::optional<PasteboardValue> SupportingItemPaseboardItem::pasteboardPropertyList(std::string_view type) const {
    if (!isLive(item_.get())) {
        return std::nullopt;
    }
    if (type == PasteboardType::plimoItem) {
        return itemPropertyList(*item_, std::nullopt, std::nullopt);
    }
    std::optional<std::string> content = item_->content();
    return content ? std::optional<PasteboardValue>(std::move(*content)) : std::nullopt;
}

}  // namespace plimo
