/*
 * Keeps the selected items in lists keyed by kit id, and builds the delete action from them. Items
 * and kits are held weakly, so the reading methods lock each reference and pass over the ones that
 * have gone. Only remove() and removeAll() take entries out of the map.
 */
#include "PlimoApp/UI/Dashboard/ItemSelection.hpp"

#include <algorithm>

#include "PlimoCore/ActionCoordinator/ActionDeleteItems.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"

namespace plimo::app {

bool ItemSelection::add(const std::shared_ptr<Item>& item, const std::shared_ptr<ScopeKit>& kit) {
    if (!item || !kit) {
        return false;
    }
    KitEntry& entry = byKit_[kit->kitID()];
    // Set again on each add, so the entry follows the newest object for that kit id.
    entry.kit = kit;
    const bool present = std::any_of(entry.items.begin(), entry.items.end(),
                                     [&item](const std::weak_ptr<Item>& held) { return held.lock() == item; });
    if (!present) {
        entry.items.push_back(item);
    }
    return !present;
}

// Searches the lists of all kits, as the caller names no kit, and clears out dead references on
// the way. Those do not count towards the result, which is true only when `item` itself was found.
bool ItemSelection::remove(const Item& item) {
    bool removed = false;
    for (auto it = byKit_.begin(); it != byKit_.end();) {
        std::erase_if(it->second.items, [&item, &removed](const std::weak_ptr<Item>& held) {
            const std::shared_ptr<Item> locked = held.lock();
            removed = removed || locked.get() == &item;
            return !locked || locked.get() == &item;
        });
        // Erasing returns the next iterator, so the loop must not advance again after it.
        it = it->second.items.empty() ? byKit_.erase(it) : std::next(it);
    }
    return removed;
}

void ItemSelection::removeAll() { byKit_.clear(); }

bool ItemSelection::isEmpty() const { return kits().empty(); }

std::vector<std::shared_ptr<ScopeKit>> ItemSelection::kits() const {
    std::vector<std::shared_ptr<ScopeKit>> kits;
    for (const auto& [id, entry] : byKit_) {
        const std::shared_ptr<ScopeKit> kit = entry.kit.lock();
        // An entry whose items have all gone may still be in the map; it is passed over here,
        // which makes isEmpty() true even though byKit_ is not empty.
        if (kit && !items(id).empty()) {
            kits.push_back(kit);
        }
    }
    return kits;
}

std::vector<std::shared_ptr<Item>> ItemSelection::items(const std::string& kitID) const {
    std::vector<std::shared_ptr<Item>> items;
    const auto found = byKit_.find(kitID);
    if (found == byKit_.end()) {
        return items;
    }
    for (const std::weak_ptr<Item>& held : found->second.items) {
        if (std::shared_ptr<Item> item = held.lock()) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

}  // namespace plimo::app

namespace plimo::app {

std::unique_ptr<ActionDeleteItems> makeDeleteItemsAction(const ItemSelection& selection) {
    const std::vector<std::shared_ptr<ScopeKit>> kits = selection.kits();
    if (kits.empty()) {
        throwInternalError(InternalError::unknown);
    }
    // The front is the kit with the lowest id, as the map is ordered by it. The local `kits` keeps
    // that kit alive while the action is built.
    const std::shared_ptr<ScopeKit>& kit = kits.front();
    return std::make_unique<ActionDeleteItems>(*kit, selection.items(kit->kitID()));
}

}  // namespace plimo::app
