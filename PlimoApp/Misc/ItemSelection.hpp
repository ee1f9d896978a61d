// The items selected on one page of the dashboard, grouped by the kit each was
// selected in, with the number of selected assets and of selected notes and
// headings, and one coalesced change notice for each burst of changes.
//
// The selection walks its kits in the order their first item arrived and each
// kit's items in the order they were added, so "first" means the first selected
// one still there. Adding and removing take constant time: each kit keeps a list
// of its items, and `kitOf_` finds an item's kit and entry by its id.
//
// Items and kits are held weakly (the context owns them and a sync may delete one
// while it is selected): a deleted one drops out of every answer that returns
// objects, while the counts keep it until it is removed. Each item is counted by
// the type it had when added, so removing it always undoes its own count.
//
// add() and remove() never announce anything; the owner calls scheduleChange()
// after each one that reported a change. The notice comes 10 ms later on the UI
// clock, once for every change made before it, to the delegate and as the signal
// changed(). A pending notice ends with the selection. GUI thread only.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

namespace plimo {
class Item;
class Pasteboard;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class ItemSelection;

// The one observer of a selection's change notices, held weakly (a QObject).
class ItemSelectionDelegate {
public:
    virtual ~ItemSelectionDelegate() = default;
    virtual void itemSelectionDidChange(ItemSelection& selection) = 0;
};

class ItemSelection : public QObject {
    Q_OBJECT

public:
    static constexpr double kChangeDelay = 0.01;

    explicit ItemSelection(QObject* parent = nullptr);
    ~ItemSelection() override;

    // The delegate, a QObject that implements ItemSelectionDelegate; none clears it.
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }
    ItemSelectionDelegate* delegate() const { return delegate_.get(); }

    // Adds `item` of `kit`; false (nothing changes) when the item is selected
    // already, whatever kit it came with, or when either is missing. An item joins
    // the entry of its kit's id; the entry keeps the kit it was made with.
    bool add(const std::shared_ptr<Item>& item, const std::shared_ptr<ScopeKit>& kit);
    // Removes `item`; false when it was not selected.
    bool remove(const Item& item);
    bool remove(const std::string& itemID);
    // Empties the selection and schedules the notice, also when it was empty.
    void removeAll();

    // Starts the notice unless one is pending.
    void scheduleChange();
    // Delivers the notice now: clears the pending timer, then tells the delegate
    // (when it is still there) and emits changed().
    void publishChange();
    bool isChangePending() const { return changeTimer_ != 0; }

    // The number of selected items, of assets, and of notes and headings (items
    // of an unknown type count in neither).
    std::size_t count() const { return kitOf_.size(); }
    bool isEmpty() const { return kitOf_.empty(); }
    std::int64_t assetCount() const { return assetCount_; }
    std::int64_t noteCount() const { return noteCount_; }
    bool contains(const std::string& itemID) const { return kitOf_.contains(itemID); }

    // The kits of the entries that still exist, in walk order.
    std::vector<std::shared_ptr<ScopeKit>> kits() const;
    // The selected items of the kit `kitID` that still exist, in walk order; empty
    // when the kit has no entry.
    std::vector<std::shared_ptr<Item>> items(const std::string& kitID) const;
    // The first item of the kit `kitID`, or of the whole selection without an id.
    std::shared_ptr<Item> firstItem(const std::optional<std::string>& kitID = std::nullopt) const;
    // The first selected item of type asset with its entry's kit (whether or not
    // its asset is present); none without one.
    std::optional<std::pair<std::shared_ptr<ScopeKit>, std::shared_ptr<Item>>> firstAsset() const;
    // The first (kit, item) for which `match` answers true; the walk stops there.
    std::optional<std::pair<std::shared_ptr<ScopeKit>, std::shared_ptr<Item>>> first(
        const std::function<bool(const ScopeKit&, const Item&)>& match) const;
    // Every selected item that still exists with its entry's kit, in walk order,
    // until `body` answers false.
    void forEach(const std::function<bool(const std::shared_ptr<ScopeKit>&, const std::shared_ptr<Item>&)>& body) const;

    // The place of the one selected item in its kit; none unless exactly one item
    // is selected.
    std::optional<NavPoint> navPoint() const;

    // Copies every selected item that has a pasteboard writer to `pasteboard`
    // (cleared first), tracking "Copied Assets"; without any writer the pasteboard,
    // the metrics and the log are left alone.
    void copy(Pasteboard& pasteboard) const;
    // The same for `items`, in their order: assets with their file cuts, headings and
    // notes with their text.
    static void copyItems(const std::vector<std::shared_ptr<Item>>& items, Pasteboard& pasteboard);
    // The same onto the application's clipboard.
    void copy() const;

    // "N Items in selection", then per kit a line "kitID (name) : count".
    std::string description() const;
    // Appends, per item, a line with the item's id and type and, for an asset, a
    // line with the asset's debug description.
    void debugSelectionText(std::string& text) const;

signals:
    // The coalesced notice, after the delegate's.
    void changed();

private:
    struct Entry {
        std::weak_ptr<Item> item;
        std::string id;
        ItemType countedAs;
    };
    struct KitSet {
        std::string kitID;
        std::weak_ptr<ScopeKit> kit;
        std::list<Entry> items;
    };
    // Where a selected item is held: its kit's set and its entry there.
    struct Place {
        std::list<KitSet>::iterator kit;
        std::list<Entry>::iterator entry;
    };

    void uncount(ItemType type);
    // The set of `kit`, made at the end of the walk when it has none.
    std::list<KitSet>::iterator kitSet(const std::shared_ptr<ScopeKit>& kit);

    std::list<KitSet> kits_;
    std::unordered_map<std::string, std::list<KitSet>::iterator> kitIndex_;
    std::unordered_map<std::string, Place> kitOf_;  // item id -> its place
    // The set the last add used: a burst of adds from one page stays in one kit.
    std::list<KitSet>::iterator lastKit_ = kits_.end();
    std::int64_t noteCount_ = 0;
    std::int64_t assetCount_ = 0;
    UIClock::TimerId changeTimer_ = 0;
    WeakDelegate<ItemSelectionDelegate> delegate_;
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
