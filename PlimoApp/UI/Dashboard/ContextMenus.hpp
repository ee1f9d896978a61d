// The right-click menus of the dashboard's content: the menu of a page's item
// selection, the "Copy as..." submenu of one item (its file cuts, SVG code and
// export, or a colour's formats), the developer entries, the menu of an item whose
// last sync failed, and the menu of a kit. Each call builds a new menu, which the
// caller owns and shows; nothing is cached. GUI thread only.
#pragma once

#include <QMenu>
#include <memory>
#include <optional>

namespace plimo {
class Asset;
class Color;
class Item;
class KitVersion;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class ItemSelection;
class NavPoint;

struct SelectionContextMenu {
    std::unique_ptr<QMenu> menu;  // none for an empty selection
    // Where the caller's own entries go: after the separator, before "Copy Share Link".
    int insertionIndex = 0;
};

// The menu of `selection`: copy entries for one item (or the count line and a copy
// for several), then the link entries and, for one asset in a developer session,
// the developer entries.
SelectionContextMenu selectionContextMenu(const ItemSelection& selection);
// Inserts `action` into `menu` at `index` (appended past the end).
void insertMenuAction(QMenu& menu, int index, QAction* action);

// The copy-as submenu of `item`: a colour's formats, or a downloaded asset's cuts,
// "SVG Code" and "Export"; none without an asset, colour or download.
std::unique_ptr<QMenu> copyAsMenu(const std::shared_ptr<Item>& item);
// The colour in each of its four notations; choosing one copies it and says so.
std::unique_ptr<QMenu> colorFormatMenu(const std::shared_ptr<Color>& color);
// Whether the developer entries show: debug mode, or a debug build.
bool developerEntriesShown();
// Appends the developer entries for `asset` to `menu`.
void addDebugOptions(const std::shared_ptr<Asset>& asset, QMenu& menu);
// The menu of an item that carries a sync error or that this version cannot read;
// none for an item without either.
std::unique_ptr<QMenu> errorContextMenu(const std::shared_ptr<Item>& item);
// The menu of `kit`: edit and removal entries as the kit allows, then with the
// shared draft its recently deleted and recovered items, or without a version the
// kit's links.
std::unique_ptr<QMenu> kitContextMenu(const std::shared_ptr<ScopeKit>& kit,
                                      const std::shared_ptr<KitVersion>& version = nullptr);
// Shows `point` in the current dashboard; nothing without one.
void navigateDashboard(const NavPoint& point);

}  // namespace plimo::app
