// The items selected on a page, grouped by the kit they belong to. Holds items and
// kits weakly: a sync may delete them while they are selected, and a deleted one
// simply drops out of every answer. GUI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plimo {
class Item;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class ItemSelection {
public:
    // Adds `item` of `kit` (nothing when it is selected already); true when it was added.
    bool add(const std::shared_ptr<Item>& item, const std::shared_ptr<ScopeKit>& kit);
    // True when `item` was selected.
    bool remove(const Item& item);
    void removeAll();

    bool isEmpty() const;
    // The kits with selected items that still exist, by kit id.
    std::vector<std::shared_ptr<ScopeKit>> kits() const;
    // The selected items of the kit `kitID` that still exist, in selection order.
    std::vector<std::shared_ptr<Item>> items(const std::string& kitID) const;

private:
    struct KitEntry {
        std::weak_ptr<ScopeKit> kit;
        std::vector<std::weak_ptr<Item>> items;
    };
    std::map<std::string, KitEntry> byKit_;
};

}  // namespace plimo::app

namespace plimo {
class ActionDeleteItems;
}

namespace plimo::app {

// The undoable deletion of the selected items of the selection's first kit (a
// page's selection holds one kit). Throws InternalError::unknown, making nothing,
// when no selected item is left. The caller runs it on the shared undo stack.
std::unique_ptr<ActionDeleteItems> makeDeleteItemsAction(const ItemSelection& selection);

}  // namespace plimo::app
