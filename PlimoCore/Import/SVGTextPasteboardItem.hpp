// The pasteboard writer that puts an SVG asset's markup on the pasteboard as plain
// text, beside the item type; for a Sketch object it offers the item type only
// with data. Both types are promised.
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

class SVGTextPasteboardItem final : public PasteboardWriter, public PlimoItemPasteboardItem {
public:
    // A writer for an item whose asset is SVG or one of the four Sketch kinds; none
    // for any other item.
    static std::shared_ptr<SVGTextPasteboardItem> make(std::shared_ptr<Item> item);

    std::shared_ptr<Item> item() const override { return item_; }
    // Never set by anything here; answered for the URL type when it is.
    const std::optional<std::string>& tempURL() const { return tempURL_; }

    // The item type, then plain text.
    const std::vector<std::string>& writableTypes() const override;
    std::optional<PasteboardValue> provide(std::string_view type) override { return pasteboardPropertyList(type); }
    // For the item type {"uri", "type", "id"}; for the URL type the URL of the stored
    // file; for plain text the asset's plain text; for a file cut's type its bytes.
    // None once the item's asset is gone, deleted or out of its context.
    std::optional<PasteboardValue> pasteboardPropertyList(std::string_view type) const;

private:
    explicit SVGTextPasteboardItem(std::shared_ptr<Item> item) : item_(std::move(item)) {}

    const std::shared_ptr<Item> item_;
    const std::optional<std::string> tempURL_;
};

}  // namespace plimo
