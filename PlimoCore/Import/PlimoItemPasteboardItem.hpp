// What every pasteboard writer of a catalog item has in common: the item it carries.
// The reader of the item type recognises the writers of this process by it and takes
// their items without a store look-up.
#pragma once

#include <memory>

namespace plimo {

class Item;

// Lives where its writer lives (the main thread).
class PlimoItemPasteboardItem {
public:
    virtual ~PlimoItemPasteboardItem() = default;
    // The catalog item the writer carries, kept alive while the pasteboard keeps the writer.
    virtual std::shared_ptr<Item> item() const = 0;

protected:
    PlimoItemPasteboardItem() = default;
    PlimoItemPasteboardItem(const PlimoItemPasteboardItem&) = default;
    PlimoItemPasteboardItem& operator=(const PlimoItemPasteboardItem&) = default;
};

}  // namespace plimo
