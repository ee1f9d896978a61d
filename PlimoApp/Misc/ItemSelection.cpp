/*
 * Keeps a set of selected items grouped by kit, in the order they were added, and tells listeners
 * when it changes. A list of kits holds a list of entries each, while two indexes lead from an
 * item id and a kit id into those lists, so adding and removing need no search. Items and kits are
 * held weakly: one that has been deleted stays recorded but is skipped on reading. Notices are
 * delayed and merged by a timer, and the reading methods build on one walk over the live items.
 */
#include "PlimoApp/Misc/ItemSelection.hpp"

#include <iterator>

#include "Platform/Pasteboard/Pasteboard.hpp"
#include "PlimoCore/ActionCoordinator/ActionDeleteItems.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Import/ItemPasteboardItem.hpp"
#include "PlimoCore/Import/SupportingItemPaseboardItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"

namespace plimo::app {

ItemSelection::ItemSelection(QObject* parent) : QObject(parent) {}

// The timer's callback captures `this`, so a pending one must not outlive the selection.
ItemSelection::~ItemSelection() {
    if (changeTimer_ != 0) {
        UIClock::current().cancel(changeTimer_);
    }
}

// Returns false and changes nothing for a null argument or an id already held, even under another
// kit. Like remove(), it sends no notice; the caller schedules or publishes one.
bool ItemSelection::add(const std::shared_ptr<Item>& item, const std::shared_ptr<ScopeKit>& kit) {
    if (!item || !kit) {
        return false;
    }
    // Reserves the id with an empty place, which is filled in below once the entry exists; one
    // look-up serves both the duplicate test and the insertion.
    const auto [held, added] = kitOf_.try_emplace(item->id());
    if (!added) {
        return false;
    }
    const ItemType type = item->itemType();
    switch (type) {
    case ItemType::asset: ++assetCount_; break;
    case ItemType::inlineNote:
    case ItemType::heading: ++noteCount_; break;
    case ItemType::unknown: break;
    }
    const std::list<KitSet>::iterator set = kitSet(kit);
    // The counted type is kept in the entry, so removal lowers the same counter even if the item's
    // type has changed or the item is gone.
    set->items.push_back(Entry{item, held->first, type});
    held->second = Place{set, std::prev(set->items.end())};
    return true;
}

// Finds the kit's set or makes a new one at the end. A new set is empty, and the caller must add
// an entry at once: elsewhere a set in the list has at least one.
std::list<ItemSelection::KitSet>::iterator ItemSelection::kitSet(const std::shared_ptr<ScopeKit>& kit) {
    // The same live kit object as last time (a dead one never matches): no look-up by its id.
    if (lastKit_ != kits_.end() && lastKit_->kit.lock() == kit) {
        return lastKit_;
    }
    std::string kitID = kit->kitID();
    auto found = kitIndex_.find(kitID);
    if (found == kitIndex_.end()) {
        kits_.push_back(KitSet{kitID, kit, {}});
        found = kitIndex_.emplace(std::move(kitID), std::prev(kits_.end())).first;
    }
    // Adding many items of one kit in a row then takes the short way above. List iterators stay
    // valid while other sets come and go.
    lastKit_ = found->second;
    return lastKit_;
}

bool ItemSelection::remove(const Item& item) { return remove(item.id()); }

bool ItemSelection::remove(const std::string& itemID) {
    const auto held = kitOf_.find(itemID);
    if (held == kitOf_.end()) {
        return false;
    }
    // Copied because erasing the index entry destroys the original; the steps below still need
    // both iterators.
    const Place place = held->second;
    kitOf_.erase(held);
    uncount(place.entry->countedAs);
    place.kit->items.erase(place.entry);
    // A kit leaves with its last item, so kits() doesn't report kits without entries.
    if (place.kit->items.empty()) {
        // The remembered iterator would otherwise point at an erased set, and the next add() would
        // read it.
        if (lastKit_ == place.kit) {
            lastKit_ = kits_.end();
        }
        // Must precede the list erase, since the id used as the key is stored in the set itself.
        kitIndex_.erase(place.kit->kitID);
        kits_.erase(place.kit);
    }
    return true;
}

void ItemSelection::uncount(ItemType type) {
    switch (type) {
    case ItemType::asset: --assetCount_; break;
    case ItemType::inlineNote:
    case ItemType::heading: --noteCount_; break;
    case ItemType::unknown: break;
    }
}

void ItemSelection::removeAll() {
    assetCount_ = 0;
    noteCount_ = 0;
    kits_.clear();
    kitIndex_.clear();
    kitOf_.clear();
    // The set it pointed to is gone; the end position means no kit is remembered.
    lastKit_ = kits_.end();
    scheduleChange();
}

// Merges a burst of changes into one notice, sent kChangeDelay after the first of them; later ones
// don't restart the wait.
void ItemSelection::scheduleChange() {
    if (changeTimer_ != 0) {
        return;  // the pending notice covers this change too
    }
    changeTimer_ = UIClock::current().singleShot(kChangeDelay, this, [this] {
        // Cleared before publishing, so that publishChange() has no fired timer to cancel and a
        // listener that changes the selection can schedule a new notice.
        changeTimer_ = 0;
        publishChange();
    });
}

// Sends the notice at once and drops a pending one, which would only repeat it. The delegate hears
// of it before the signal's receivers.
void ItemSelection::publishChange() {
    if (changeTimer_ != 0) {
        UIClock::current().cancel(changeTimer_);
        changeTimer_ = 0;
    }
    if (ItemSelectionDelegate* delegate = this->delegate()) {
        delegate->itemSelectionDidChange(*this);
    }
    emit changed();
}

std::vector<std::shared_ptr<ScopeKit>> ItemSelection::kits() const {
    std::vector<std::shared_ptr<ScopeKit>> kits;
    for (const KitSet& entry : kits_) {
        if (std::shared_ptr<ScopeKit> kit = entry.kit.lock()) {
            kits.push_back(std::move(kit));
        }
    }
    return kits;
}

// An unknown kit gives an empty list, as does one whose items have all been deleted.
std::vector<std::shared_ptr<Item>> ItemSelection::items(const std::string& kitID) const {
    std::vector<std::shared_ptr<Item>> items;
    const auto found = kitIndex_.find(kitID);
    if (found == kitIndex_.end()) {
        return items;
    }
    for (const Entry& held : found->second->items) {
        if (std::shared_ptr<Item> item = held.item.lock()) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

// Visits live pairs kit by kit until `body` returns false. The body must not add or remove items,
// as that could erase the set or entry being visited.
void ItemSelection::forEach(
    const std::function<bool(const std::shared_ptr<ScopeKit>&, const std::shared_ptr<Item>&)>& body) const {
    for (const KitSet& entry : kits_) {
        const std::shared_ptr<ScopeKit> kit = entry.kit.lock();
        for (const Entry& held : entry.items) {
            const std::shared_ptr<Item> item = held.item.lock();
            // A deleted kit hides its items here even if they are still alive, unlike in items().
            if (kit && item && !body(kit, item)) {
                return;
            }
        }
    }
}

std::optional<std::pair<std::shared_ptr<ScopeKit>, std::shared_ptr<Item>>> ItemSelection::first(
    const std::function<bool(const ScopeKit&, const Item&)>& match) const {
    std::optional<std::pair<std::shared_ptr<ScopeKit>, std::shared_ptr<Item>>> found;
    // The walk's result is inverted: false stops it, so a match returns false.
    forEach([&](const std::shared_ptr<ScopeKit>& kit, const std::shared_ptr<Item>& item) {
        if (match(*kit, *item)) {
            found.emplace(kit, item);
            return false;
        }
        return true;
    });
    return found;
}

// With a kit id only that kit is looked at; without one, the first live item of any kit is taken.
// Null when there is none.
std::shared_ptr<Item> ItemSelection::firstItem(const std::optional<std::string>& kitID) const {
    if (kitID) {
        const std::vector<std::shared_ptr<Item>> kitItems = items(*kitID);
        return kitItems.empty() ? nullptr : kitItems.front();
    }
    const auto found = first([](const ScopeKit&, const Item&) { return true; });
    return found ? found->second : nullptr;
}

std::optional<std::pair<std::shared_ptr<ScopeKit>, std::shared_ptr<Item>>> ItemSelection::firstAsset() const {
    return first([](const ScopeKit&, const Item& item) { return item.itemType() == ItemType::asset; });
}

// Only a selection of exactly one item has a place to navigate to.
std::optional<NavPoint> ItemSelection::navPoint() const {
    if (count() != 1) {
        return std::nullopt;
    }
    const auto only = first([](const ScopeKit&, const Item&) { return true; });
    if (!only) {
        return std::nullopt;  // the one selected item was deleted
    }
    return NavPoint::kit(only->first, KitNavPoint::item(only->second));
}

void ItemSelection::copy(Pasteboard& pasteboard) const {
    std::vector<std::shared_ptr<Item>> items;
    forEach([&items](const std::shared_ptr<ScopeKit>&, const std::shared_ptr<Item>& item) {
        items.push_back(item);
        return true;
    });
    copyItems(items, pasteboard);
}

void ItemSelection::copyItems(const std::vector<std::shared_ptr<Item>>& items, Pasteboard& pasteboard) {
    std::vector<std::shared_ptr<PasteboardWriter>> writers;
    for (const std::shared_ptr<Item>& item : items) {
        // A heading or note goes as the text item a drag carries (its text included);
        // the asset writer has nothing to give for a heading.
        std::shared_ptr<PasteboardWriter> writer;
        if (item && isTextItem(item->itemType())) {
            writer = SupportingItemPaseboardItem::make(item);
        } else {
            writer = ItemPasteboardItem::make(item);
        }
        if (writer) {
            writers.push_back(std::move(writer));
        }
    }
    // Checked before the clipboard is cleared, so copying nothing keeps its present contents.
    if (writers.empty()) {
        return;
    }
    Metrics::track("Copied Assets");
    Logger::debug("Copied Assets: " + std::to_string(writers.size()));
    pasteboard.clearContents();
    // A refused write leaves the clipboard empty, which the user sees at the paste.
    (void)pasteboard.writeObjects(writers);
}

void ItemSelection::copy() const { copy(QtPasteboard::general()); }

std::string ItemSelection::description() const {
    std::string text = std::to_string(count()) + " Items in selection";
    for (const KitSet& entry : kits_) {
        const std::shared_ptr<ScopeKit> kit = entry.kit.lock();
        // The number covers every recorded entry, deleted items included; a deleted kit shows an
        // empty name.
        text += "\n" + entry.kitID + " (" + (kit ? kit->name() : std::string()) +
                ") : " + std::to_string(entry.items.size());
    }
    return text;
}

void ItemSelection::debugSelectionText(std::string& text) const {
    forEach([&text](const std::shared_ptr<ScopeKit>&, const std::shared_ptr<Item>& item) {
        text += "\nItem " + item->id() + " (" + std::string(rawValue(item->itemType())) + ")";
        if (const std::shared_ptr<Asset> asset = item->asset()) {
            text += "\n" + asset->debugDescription();
        }
        return true;
    });
}

// Covers the items of the first live kit only. With no live kit, or no live item in it, it raises
// an internal error instead of returning an action with nothing to delete.
std::unique_ptr<ActionDeleteItems> makeDeleteItemsAction(const ItemSelection& selection) {
    const std::vector<std::shared_ptr<ScopeKit>> kits = selection.kits();
    if (kits.empty()) {
        throwInternalError(InternalError::unknown);
    }
    const std::shared_ptr<ScopeKit>& kit = kits.front();
    const std::vector<std::shared_ptr<Item>> items = selection.items(kit->kitID());
    if (items.empty()) {
        throwInternalError(InternalError::unknown);
    }
    return std::make_unique<ActionDeleteItems>(*kit, items);
}

}  // namespace plimo::app
