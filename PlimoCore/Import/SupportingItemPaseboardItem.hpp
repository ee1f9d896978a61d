// The pasteboard writer of a text item (inline note or heading): the item type and
// the item's text exactly as stored. Both types are promised.
//
// Lives on the main thread, with the item's context; the pasteboard asks it there.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Pasteboard/PasteboardWriter.hpp"
#include "PlimoCore/Import/PlimoItemPasteboardItem.hpp"

namespace plimo {

class SupportingItemPaseboardItem final : public PasteboardWriter, public PlimoItemPasteboardItem {
public:
    // A writer for a text item; none for any other kind (an unrecognised one included).
    static std::shared_ptr<SupportingItemPaseboardItem> make(std::shared_ptr<Item> item);

    std::shared_ptr<Item> item() const override { return item_; }

    // The item type, then plain text.
    const std::vector<std::string>& writableTypes() const override;
    std::optional<PasteboardValue> provide(std::string_view type) override { return pasteboardPropertyList(type); }
    // For the item type {"uri", "id"}; for any other type the item's content as
    // stored, or none without content. Nothing once the item was deleted or left
    // its context.
    std::optional<PasteboardValue> pasteboardPropertyList(std::string_view type) const;

private:
    explicit SupportingItemPaseboardItem(std::shared_ptr<Item> item) : item_(std::move(item)) {}

    const std::shared_ptr<Item> item_;
};

}  // namespace plimo
