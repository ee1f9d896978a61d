// The section page's commands: its right-click menus, the menu actions it answers,
// adding and grouping items, item backgrounds, the kit cover, paste and the
// replacement of an asset's content.
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DuplicateOrReferencePrompt.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"

#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/ActionCoordinator/ActionDeleteItems.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Import/InsertMark.hpp"
#include "PlimoCore/Import/PasteboardItems.hpp"
#include "PlimoCore/Link.hpp"
#include "PlimoCore/LocalAPI/DistributedNotification.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Session/ContextSaving.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Misc/ItemSelection.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/ColorPicker/ColorPickerMenu.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/ReplaceDropController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardImports.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/MultiItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"
#include "PlimoApp/UI/Panels/FontPanel/FontPanel.hpp"

namespace plimo::app {

namespace {

// A count of 1 gives "Group 1 item", a count of 3 gives "Group 3 items".
QString sectionMenuGroupTitle(int count) {
    return QStringLiteral("Group %1 item%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

// The last step of the edits below, called once their changes are made. Without a current session
// it does nothing.
void sectionMenuPush() {
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->push();
    }
}

}  // namespace

// Helpers

QModelIndexList KitSectionPage::sortedSelection() const {
    // A view without a model has no selection model, which counts as an empty selection. Qt does
    // not promise the indexes in row order, and callers rely on front() and back() being the first
    // and last selected rows.
    QModelIndexList selected =
        grid()->selectionModel() != nullptr ? grid()->selectionModel()->selectedIndexes() : QModelIndexList();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return selected;
}

// Keeps the row order of sortedSelection. Rows that no longer resolve to an item are left out, so
// the result can be shorter than the selection.
std::vector<std::shared_ptr<Item>> KitSectionPage::selectedItems() const {
    std::vector<std::shared_ptr<Item>> items;
    for (const QModelIndex& index : sortedSelection()) {
        if (std::shared_ptr<Item> item = itemAtRow(index.row())) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

// No dashboard counts as not free, which disables the commands that depend on it.
bool KitSectionPage::dashboardIsFree() const {
    DashboardController* dashboard = DashboardController::current();
    return dashboard != nullptr && dashboard->isFree();
}

void KitSectionPage::presentAlert(AlertController* alert) { alert->present(this); }

// Adding and arranging

void KitSectionPage::beginCreation(CatalogCreationType type, const std::shared_ptr<Item>& before) {
    // Three routes lead on from here. Files and colours come back later through importHere, fonts
    // and text styles are left to a modal panel, and headings and notes are created at once and
    // opened for editing. A null "before" means the new item has no item to go in front of.
    DashboardController* dashboard = DashboardController::current();
    if (!canEdit_ || !section_ || dashboard == nullptr) {
        return;
    }
    // The import may arrive long after the panel was opened, so nothing is kept alive for it. If
    // the section or the dashboard has gone, the import is dropped; if only the anchor has gone,
    // it still goes into the section, without an anchor.
    const std::weak_ptr<Section> section = section_;
    const std::weak_ptr<Item> anchor = before;
    const auto importHere = [dashboard = QPointer<DashboardController>(dashboard), section,
                             anchor](std::shared_ptr<AssetImport> import) {
        const std::shared_ptr<Section> target = section.lock();
        if (import && target && dashboard) {
            dashboard->imports().processImport(std::move(import), target, anchor.lock());
        }
    };
    switch (type) {
    case CatalogCreationType::fileAsset: dashboard->imports().openImportPanel(importHere); return;
    case CatalogCreationType::colorAsset: dashboard->imports().showColorPanel(importHere); return;
    case CatalogCreationType::textStyle:
    case CatalogCreationType::font: {
        // The panel creates its item itself, so it is told the place up front: in front of the
        // given item, or just the section.
        const InsertMark mark = before ? InsertMark::item(before) : InsertMark::section(section_);
        dashboard->presentModal(new FontPanel(FontPanel::Create{mark, type == CatalogCreationType::textStyle}));
        return;
    }
    case CatalogCreationType::heading:
    case CatalogCreationType::inlineNote: {
        std::shared_ptr<Item> created;
        try {
            created = type == CatalogCreationType::heading ? Item::heading(std::nullopt, *section_, before)
                                                           : Item::inlineNote(std::nullopt, *section_, before);
        } catch (const std::exception& error) {
            log::error(std::string("Error creating text item: ") + error.what());
            return;
        }
        // The model must fetch the new item before indexOf can find its row. Without this the
        // index would be invalid, and the page would neither scroll to the item nor start editing
        // it.
        content_->refetch();
        showEmptyStateIfNeeded();
        const QModelIndex index = indexOf(*created);
        if (!index.isValid()) {
            return;
        }
        // The new row needs its place in the layout before the grid can scroll to it.
        grid()->relayout();
        grid()->scrollTo(index, QAbstractItemView::EnsureVisible);
        // A persistent index moves with its row if others come or go before the timer fires, and
        // turns invalid if the row itself is removed.
        const QPersistentModelIndex kept(index);
        QPointer<KitSectionPage> self(this);
        // The cell exists once the grid has placed the new row.
        QTimer::singleShot(0, this, [self, kept] {
            if (self && kept.isValid()) {
                (void)self->beginEditing(kept, true);
            }
        });
        return;
    }
    }
}

void KitSectionPage::groupSelectedItems() {
    // Puts a new default heading in front of the selected items and moves them all to the end of
    // the group they start in, which is just before the next heading, or the section's end if none
    // follows.
    if (!section_) {
        return;
    }
    const QModelIndexList selected = sortedSelection();
    if (selected.isEmpty() || content_ == nullptr) {
        return;
    }
    std::shared_ptr<Item> anchor;
    // With assets in rows 0 and 1, a note in row 2 and a heading in row 3, selecting rows 0 and 2
    // finds row 3 as the anchor. The result is asset 1, the new heading, asset 0, the note and
    // then the old heading.
    for (int row = selected.front().row(); row < content_->rowCount() && !anchor; ++row) {
        const std::shared_ptr<Item> item = itemAtRow(row);
        if (item && item->itemType() == ItemType::heading) {
            anchor = item;
        }
    }
    // Collected as items before the heading is created, since the new item may shift the rows the
    // selection refers to.
    const std::vector<std::shared_ptr<Item>> grouped = selectedItems();
    std::shared_ptr<Item> heading;
    try {
        heading = Item::heading(std::string(Item::headingDefault), *section_);
    } catch (const std::exception& error) {
        log::error(std::string("Error creating group heading: ") + error.what());
        auto* banner = new NotificationController(QStringLiteral("Error"), QString::fromUtf8(error.what()));
        banner->show(true);
        return;
    }
    // The heading is added first so that it leads the group; the selected items follow in row
    // order.
    AssetImport import;
    import.addItems({heading});
    import.addItems(grouped);
    import.moveItems(*section_, anchor);
    sectionMenuPush();
}

std::shared_ptr<Item> KitSectionPage::insertionPoint(CatalogCreationType type) const {
    // Null is a valid answer and means the end of the section, as in an empty one. Having no clear
    // place is reported by an exception instead, so callers must catch it and not mistake null for
    // failure.
    if (content_ == nullptr || content_->rowCount() == 0) {
        return nullptr;
    }
    QModelIndexList visibleSelected;
    const std::optional<std::pair<int, int>> visible = grid()->visibleRange();
    for (const QModelIndex& index : sortedSelection()) {
        // Only selected rows on screen count. With rows 3 and 40 selected and rows 0 to 12
        // visible, row 3 alone decides. If the grid reports no visible range, no row counts and
        // the call throws.
        if (visible && index.row() >= visible->first && index.row() <= visible->second) {
            visibleSelected << index;
        }
    }
    if (visibleSelected.size() != 1) {
        throw std::runtime_error("No single place to insert at");
    }
    const int row = visibleSelected.front().row();
    const std::shared_ptr<Item> item = itemAtRow(row);
    // Headings and notes go in front of a selected asset, as they introduce it; everything else
    // goes after the selected row. With an asset selected in row 4, a note is inserted before row
    // 4 and a file before row 5.
    if ((type == CatalogCreationType::heading || type == CatalogCreationType::inlineNote) && item &&
        item->itemType() == ItemType::asset) {
        return item;
    }
    // After the last row there is no next item, so null stands for the end.
    return row < content_->rowCount() - 1 ? itemAtRow(row + 1) : nullptr;
}

void KitSectionPage::deleteSelectedItems() {
    if (!canEdit_ || !kit_) {
        return;
    }
    // Building or running the action can throw, for instance when nothing is selected that can go.
    // That is only logged, and the user sees no message.
    try {
        ActionCoordinator::shared().run(std::shared_ptr<Action>(makeDeleteItemsAction(itemSelection())));
    } catch (const std::exception& error) {
        log::debug(std::string("Section: nothing to delete: ") + error.what());
    }
}

QMenu* KitSectionPage::makeBackgroundMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("backgroundMenu"));
    // An entry without a value carries no info at all. performMenuAction reads that as nullopt and
    // so resets the background, whereas "None" sends the text "clear" as a value of its own.
    const auto add = [menu](const QString& title, std::optional<QString> value) {
        std::optional<QVariantMap> info;
        if (value) {
            info = QVariantMap{{MenuItem::kAssetBackgroundKey, *value}};
        }
        menu->addAction(new MenuItem(title, MenuAction::assetBackground, info, menu));
    };
    add(QStringLiteral("Light (Default)"), std::nullopt);
    add(QStringLiteral("Dark"), QStringLiteral("#999999"));
    add(QStringLiteral("Checkered"), QStringLiteral("checkered"));
    add(QStringLiteral("None"), QStringLiteral("clear"));
    return menu;
}

void KitSectionPage::setItemBackground(const std::optional<std::string>& value) {
    if (!kit_) {
        return;
    }
    // The whole batch shares one push after the loop. Each changed item is marked as modified on
    // its own; skipped items stay unmarked.
    for (const std::shared_ptr<Item>& item : itemSelection().items(kit_->kitID())) {
        // Only items that can show a background take one: colours and text styles
        // paint their own.
        if (!item->isValid() || !item->canCustomizeBackgroundColor()) {
            continue;
        }
        item->setBackgroundColor(value);
        item->markModified();
    }
    sectionMenuPush();
}

// The app:: qualifier is required: inside the class the plain name finds this method itself, not
// the free function.
void KitSectionPage::setKitCover(const std::shared_ptr<Asset>& asset) { app::setKitCover(kit_, asset); }

// Menus

QMenu* KitSectionPage::backgroundContextMenu() {
    // This menu is for a section without rows, where there is no item to click on. It offers
    // pasting only, so it is withheld when the page may not be edited.
    if (DashboardController::current() == nullptr || !kit_ || !canEdit_ ||
        (content_ != nullptr && content_->rowCount() > 0)) {
        return nullptr;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("sectionBackgroundMenu"));
    // Each right click builds a new menu, which deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(new MenuItem(QStringLiteral("Paste"), MenuAction::paste, std::nullopt, menu));
    if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->commandRouter().validateMenu(*menu);
    }
    return menu;
}

QMenu* KitSectionPage::contextMenu() {
    // Extends the base class's menu. A null from there means no menu at all, and people who may
    // not edit get the base menu without the entries below.
    if (DashboardController::current() == nullptr || !kit_) {
        return nullptr;
    }
    QMenu* menu = ContentPage::contextMenu();
    if (menu == nullptr) {
        return nullptr;
    }
    menu->setObjectName(QStringLiteral("sectionItemMenu"));
    if (!canEdit_) {
        return menu;
    }
    const std::vector<std::shared_ptr<Item>> selected = selectedItems();
    const auto notes = std::count_if(selected.begin(), selected.end(),
                                     [](const std::shared_ptr<Item>& item) { return isTextItem(item->itemType()); });
    const auto assets = std::count_if(selected.begin(), selected.end(), [](const std::shared_ptr<Item>& item) {
        return item->itemType() == ItemType::asset;
    });
    menu->addSeparator();
    // One heading or note alone offers Edit. A heading together with two assets offers the two
    // asset entries, and two notes offer neither.
    if (selected.size() == 1 && notes == 1) {
        menu->addAction(new MenuItem(QStringLiteral("Edit"), MenuAction::editNote, std::nullopt, menu));
    } else if (assets > 0) {
        menu->addAction(
            new MenuItem(QStringLiteral("Background Color"), MenuAction::itemDisplayOptionsMenu, std::nullopt, menu));
        menu->addAction(new MenuItem(QStringLiteral("Replace file"), MenuAction::replaceFile, std::nullopt, menu));
    }
    menu->addSeparator();
    if (selected.size() == 1) {
        // Held weakly, because the item can be removed while the menu is open. beginCreation then
        // gets null and works without an anchor. Otherwise the new item goes in front of the
        // clicked one, whatever its type, unlike the places insertionPoint chooses.
        const std::weak_ptr<Item> clicked = selected.front();
        QMenu* insert = menu->addMenu(QStringLiteral("Insert..."));
        insert->setObjectName(QStringLiteral("insertMenu"));
        const auto addInsert = [this, insert, clicked](const QString& title, CatalogCreationType type) {
            insert->addAction(title, this, [this, clicked, type] { beginCreation(type, clicked.lock()); });
        };
        addInsert(QStringLiteral("File"), CatalogCreationType::fileAsset);
        addInsert(QStringLiteral("Color"), CatalogCreationType::colorAsset);
        if (Config::has(Config::Feature::fonts)) {
            addInsert(QStringLiteral("Font"), CatalogCreationType::font);
        }
        if (Config::has(Config::Feature::textStyles)) {
            addInsert(QStringLiteral("Text Style"), CatalogCreationType::textStyle);
        }
        insert->addSeparator();
        addInsert(QStringLiteral("Heading"), CatalogCreationType::heading);
        addInsert(QStringLiteral("Inline Note"), CatalogCreationType::inlineNote);
    }
    menu->addAction(sectionMenuGroupTitle(static_cast<int>(selected.size())), this, [this] { groupSelectedItems(); });
    menu->addSeparator();
    menu->addAction(new MenuItem(QStringLiteral("Delete"), MenuAction::delete_, std::nullopt, menu));
    menu->addSeparator();
    // Setting the cover changes the kit itself, so it asks for the kit's edit permission on top of
    // canEdit_, and for exactly one selected item with a suitable asset.
    const std::shared_ptr<Asset> asset = selected.size() == 1 ? selected.front()->asset() : nullptr;
    if (kit_->can(KitPermission::edit) && asset && asset->isKitCoverCandidate()) {
        const std::weak_ptr<Asset> cover = asset;
        menu->addAction(QStringLiteral("Set as Kit Cover"), this, [this, cover] { setKitCover(cover.lock()); });
    }
    // Done last, so that the entries added above are validated along with the rest.
    if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->commandRouter().validateMenu(*menu);
    }
    return menu;
}

// The result says whether the entry is enabled, but some cases also set its title or submenu, so
// the call changes the item. An action newly handled in performMenuAction needs a case here too,
// because the default answer is false.
bool KitSectionPage::validateMenuAction(MenuAction action, MenuItem& item) {
    if (!kit_) {
        return false;
    }
    const bool free = dashboardIsFree();
    // True as soon as the grid has one row of whatever kind; the count is of items, not of
    // sections.
    const bool hasSections = content_ != nullptr && content_->rowCount() > 0;
    const std::vector<std::shared_ptr<Item>> selected = selectedItems();
    const bool someTakeBackground = std::any_of(selected.begin(), selected.end(), [](const auto& selectedItem) {
        return selectedItem->canCustomizeBackgroundColor();
    });
    const int scale = Session::preferredDisplayScale();
    switch (action) {
    case MenuAction::insertNote:
        if (!free || !canEdit_) {
            return false;
        }
        // insertionPoint is asked only for whether it throws; the place itself is worked out again
        // when the command runs, as the selection may differ by then.
        try {
            (void)insertionPoint(CatalogCreationType::inlineNote);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    case MenuAction::groupItems:
        if (!free) {
            return false;
        }
        // The title is set before the answer, so a disabled entry shows the right count as well.
        item.setText(selected.empty() ? QStringLiteral("Group items")
                                      : sectionMenuGroupTitle(static_cast<int>(selected.size())));
        return !selected.empty() && canEdit_;
    case MenuAction::copy: return free && !itemSelection().isEmpty();
    case MenuAction::paste: return free;
    case MenuAction::selectAll:
    case MenuAction::toggleBadges:
    case MenuAction::search: return hasSections;
    // While a preview is open the command stays available even with nothing selected, so the
    // preview can be closed again.
    case MenuAction::togglePreview: return free && (isPreviewing() || !selected.empty());
    case MenuAction::toggleInspector:
        if (!free) {
            return false;
        }
        item.setText(isInspectorHidden() ? QStringLiteral("Show inspector") : QStringLiteral("Hide Inspector"));
        // Hiding is possible at all times while the dashboard is free; showing needs at least one
        // row.
        return !isInspectorHidden() || hasSections;
    case MenuAction::itemDisplayOptionsMenu:
        if (!free || !canEdit_ || !someTakeBackground) {
            return false;
        }
        item.setMenu(makeBackgroundMenu(this));
        return true;
    case MenuAction::replaceFile: {
        if (!free) {
            return false;
        }
        const std::shared_ptr<Asset> asset = selected.size() == 1 ? selected.front()->asset() : nullptr;
        // Empty unless exactly one item with an asset is selected. One colour gives "Change
        // color..." and an enabled entry, while two colours give the plain "Replace..." and a
        // disabled one.
        const std::optional<AssetType> type = asset ? std::optional(asset->assetType()) : std::nullopt;
        item.setText(!type                           ? QStringLiteral("Replace...")
                     : *type == AssetType::color     ? QStringLiteral("Change color...")
                     : *type == AssetType::textStyle ? QStringLiteral("Replace font...")
                     : isImageOrDocument(*type)      ? QStringLiteral("Replace file...")
                                                     : QStringLiteral("Replace..."));
        return canEdit_ && type &&
               (isImageOrDocument(*type) || *type == AssetType::color || *type == AssetType::textStyle);
    }
    case MenuAction::delete_: return free && canEdit_ && !itemSelection().items(kit_->kitID()).empty();
    case MenuAction::editTags:
        return free && canEdit_ && std::any_of(selected.begin(), selected.end(), [](const auto& selectedItem) {
                   return selectedItem->itemType() == ItemType::asset;
               });
    // The scale runs from 1 to kMaxDisplayScale. At 1 zooming out is off, and at the maximum
    // zooming in is off.
    case MenuAction::zoomIn: return free && hasSections && !isPreviewing() && scale < kMaxDisplayScale;
    case MenuAction::zoomOut: return free && hasSections && !isPreviewing() && scale > 1;
    case MenuAction::openInBrowser:
    case MenuAction::copyShareLink: return true;
    case MenuAction::editNote:
        return free && canEdit_ && selected.size() == 1 && isTextItem(selected.front()->itemType());
    case MenuAction::assetBackground: return free && canEdit_ && someTakeBackground;
    default: return false;
    }
}

void KitSectionPage::performMenuAction(MenuAction action, MenuItem& item) {
    if (!kit_ || !section_) {
        return;
    }
    switch (action) {
    case MenuAction::insertNote:
        // insertionPoint throws when the selection does not point to a single place; the command
        // then ends without creating anything.
        try {
            beginCreation(CatalogCreationType::inlineNote, insertionPoint(CatalogCreationType::inlineNote));
        } catch (const std::exception&) {
        }
        return;
    case MenuAction::groupItems: groupSelectedItems(); return;
    case MenuAction::copy: {
        // Every selected item, in the section's order; nothing to write keeps the
        // clipboard as it was.
        std::vector<std::shared_ptr<Item>> copied;
        for (const QModelIndex& index : sortedSelection()) {
            if (std::shared_ptr<Item> item = itemAtRow(index.row())) {
                copied.push_back(std::move(item));
            }
        }
        ItemSelection::copyItems(copied, QtPasteboard::general());
        return;
    }
    case MenuAction::paste: performPaste(); return;
    case MenuAction::selectAll: grid()->selectAll(); return;
    case MenuAction::togglePreview: togglePreview(); return;
    case MenuAction::toggleInspector: toggleInspector(); return;
    case MenuAction::toggleBadges: toggleBadges(); return;
    case MenuAction::replaceFile: {
        const QModelIndexList selected = sortedSelection();
        if (selected.size() == 1) {
            replaceAsset(selected.front());
        }
        return;
    }
    case MenuAction::delete_: deleteSelectedItems(); return;
    case MenuAction::editTags:
        // The inspector is shown first, and only then is its current controller asked for. Which
        // of the two types it has decides where the focus goes; with a controller of some other
        // type the inspector just stays open.
        setInspectorHidden(false, true);
        if (auto* one = qobject_cast<ItemInspector*>(inspector()->currentController())) {
            one->focusTagInput();
        } else if (auto* several = qobject_cast<MultiItemInspector*>(inspector()->currentController())) {
            several->focusTagInput();
        }
        return;
    case MenuAction::zoomIn:
    // Both commands share one path and differ only in the sign of the step; the upper limit is the
    // one validateMenuAction tests.
    case MenuAction::zoomOut: (void)stepDisplayScale(action == MenuAction::zoomIn ? 1 : -1, kMaxDisplayScale); return;
    case MenuAction::openInBrowser:
    case MenuAction::copyShareLink: {
        // The first selected item's place in the kit, else this section's.
        const std::shared_ptr<Item> first = itemSelection().firstItem();
        const Link link = Link::web(std::make_shared<const NavPoint>(
            NavPoint::kit(kit_, first ? KitNavPoint::item(first) : KitNavPoint::section(section_))));
        if (action == MenuAction::openInBrowser) {
            (void)link.open();
        } else {
            (void)link.copy(QtPasteboard::general());
        }
        return;
    }
    case MenuAction::search: searchItem_->textField()->setFocus(Qt::ShortcutFocusReason); return;
    case MenuAction::editNote: {
        const QModelIndexList selected = sortedSelection();
        if (selected.size() == 1) {
            (void)beginEditing(selected.front(), false);
        }
        return;
    }
    case MenuAction::assetBackground: {
        if (!canEdit_) {
            return;
        }
        const std::optional<QVariant> value = item.getInfo(MenuItem::kAssetBackgroundKey);
        // A missing value and one that is not a string both become nullopt, the same as the
        // default entry of makeBackgroundMenu.
        setItemBackground(value && value->typeId() == QMetaType::QString
                              ? std::optional<std::string>(toStdString(value->toString()))
                              : std::nullopt);
        return;
    }
    default: return;
    }
}

// Paste

std::shared_ptr<Item> KitSectionPage::pasteAnchor() const {
    // Pasted content goes in front of the returned item. Without a selection this is null, so it
    // goes to the section's end.
    const QModelIndexList selected = sortedSelection();
    if (selected.isEmpty() || content_ == nullptr) {
        return nullptr;
    }
    // After the last selected item; after the section's last item is its end.
    const int last = selected.back().row();
    // In a section of ten rows with rows 2 and 4 selected, the anchor is the item in row 5. With
    // row 9 selected there is no next row, and null is returned.
    return last < content_->rowCount() - 1 ? itemAtRow(last + 1) : nullptr;
}

std::optional<QByteArray> KitSectionPage::rewrittenSketchData(const QByteArray& data, const std::string& kitID,
                                                              const std::string& sectionID,
                                                              const std::optional<std::string>& anchorID) {
    // Tested before parsing, so oversized data costs no parsing time or memory.
    if (data.size() > kMaxSketchDataBytes) {
        log::error("Error getting sketch data from pasteboard [more than 16 MB]");
        return std::nullopt;
    }
    // With exceptions switched off, malformed text yields a discarded value. That is not an object
    // either, so broken JSON and valid JSON of another shape end in the same branch.
    nlohmann::json object = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (!object.is_object()) {
        log::error("Error getting sketch data from pasteboard [not a JSON object]");
        return std::nullopt;
    }
    // The identifiers are overwritten so that the data names this kit and section, whatever it
    // named when it was copied. The rest of the object is left as it was.
    object["kit_uuid"] = kitID;
    object["section_uuid"] = sectionID;
    if (anchorID) {
        object["item_uuid"] = *anchorID;
    } else {
        // Without an anchor the key has to go; an identifier left from the copied data would point
        // to an item that is not the chosen place.
        object.erase("item_uuid");
    }
    try {
        // dump() throws when a string is not valid UTF-8, so that case is caught here and reported
        // like the other failures.
        return QByteArray::fromStdString(object.dump());
    } catch (const nlohmann::json::exception& error) {
        log::error(std::string("Error getting sketch data from pasteboard [") + error.what() + "]");
        return std::nullopt;
    }
}

void KitSectionPage::performPaste() { performPaste(QtPasteboard::general()); }

// Checks the right to edit first, then the version, and then tries three kinds of content in a
// fixed order: Sketch data, the application's own items, and finally anything else as a general
// import. The first kind that matches ends the paste.
void KitSectionPage::performPaste(Pasteboard& pasteboard) {
    if (kit_) {
        log::debug("Pasted in " + kit_->name());
    }
    DashboardController* dashboard = DashboardController::current();
    if (!kit_ || !section_ || dashboard == nullptr) {
        return;
    }
    // Comes before the version check, so that the offer to open the draft is made only to people
    // who could edit it.
    if (!kit_->can(KitPermission::editContent)) {
        presentAlert(
            new AlertController(QStringLiteral("Oopsy, you can't do that here"),
                                StyledText(std::string("You don't have permission to edit content in this kit.")),
                                std::nullopt, QStringLiteral("Cancel")));
        return;
    }
    // Version number 0 is the draft, which is also the number openDraft fetches; any other number
    // is a released version and is not changed.
    if (section_->versionNumber() != 0) {
        auto* alert = new AlertController(
            QStringLiteral("Oopsy, you can't do that here"),
            StyledText(std::string("Released versions cannot be updated. Open the draft to make changes.")),
            std::nullopt, QStringLiteral("Cancel"));
        alert->setObjectName(QStringLiteral("releasedVersionPasteAlert"));
        // The alert may still be open when the page is gone, so its action holds the page through
        // a guarded pointer.
        QPointer<KitSectionPage> self(this);
        alert->addAction(QStringLiteral("Open draft"), AlertAction::Style::primary, [self](AlertAction&, bool) {
            if (self) {
                self->openDraft();
            }
        });
        presentAlert(alert);
        return;
    }
    // Worked out once, so that each kind of content below goes to the same place.
    const std::shared_ptr<Item> anchor = pasteAnchor();
    try {
        // Kept as a separate list because the pasteboard is cleared further down, and a failed
        // write restores it from here.
        const std::vector<PasteboardItem> contents = pasteboard.items();
        for (const PasteboardItem& entry : contents) {
            const std::optional<PasteboardItem::Data> data = entry.data(PasteboardType::sketchPlugin);
            if (!data) {
                continue;
            }
            Session::trackEvent("Paste", {{"contents", "Sketch"}});
            // The data is rewritten completely before the clipboard is touched, so a failure up to
            // this point needs no undoing.
            const std::optional<QByteArray> rewritten = rewrittenSketchData(
                QByteArray(reinterpret_cast<const char*>(data->data()), static_cast<qsizetype>(data->size())),
                kit_->kitID(), section_->id(), anchor ? std::optional(anchor->id()) : std::nullopt);
            if (!rewritten) {
                return;  // logged; nothing is pasted and the clipboard stays as it was
            }
            PasteboardItem sketch;
            sketch.setData(PasteboardType::sketchPlugin, PasteboardItem::Data(rewritten->begin(), rewritten->end()));
            pasteboard.clearContents();
            if (!pasteboard.writeItems({sketch})) {
                // Put back what was there, so a failed paste loses nothing.
                pasteboard.clearContents();
                (void)pasteboard.writeItems(contents);
                log::error("Error getting sketch data from pasteboard [the clipboard refused the data]");
                return;
            }
            // Posted only after the rewritten data is on the clipboard, so that whoever reacts to
            // the notice finds the new identifiers there.
            DistributedNotification::post(DistributedNotification::Name::didPasteSketchData);
            return;
        }
        if (std::optional<std::vector<std::shared_ptr<Item>>> items = pasteboardItems(pasteboard)) {
            // Sorted by the items' own order, so the result does not depend on the order in which
            // the pasteboard lists them.
            std::sort(items->begin(), items->end(), [](const auto& a, const auto& b) { return *a < *b; });
            Session::trackEvent("Paste", {{"contents", "Items"}});
            auto import = std::make_shared<AssetImport>();
            import->addItems(*items);
            // The user is asked only where references are possible at all. Otherwise the items are
            // duplicated straight away, which is what "false" stands for.
            const std::shared_ptr<KitVersion> version = section_->version();
            if (version && import->canCreateReferences(*version)) {
                QPointer<KitSectionPage> self(this);
                // The prompt is answered later, and the anchor may be deleted by then. The weak
                // pointer then yields null and the items are pasted without an anchor.
                const std::weak_ptr<Item> kept = anchor;
                presentDuplicateOrReferenceAlert(this, [self, import, kept](bool reference) {
                    if (self) {
                        self->addPastedItems(import, kept.lock(), reference);
                    }
                });
            } else {
                addPastedItems(import, anchor, false);
            }
            return;
        }
        Session::trackEvent("Paste", {{"contents", "Other"}});
        dashboard->imports().processImport(std::make_shared<AssetImport>(pasteboard), section_, anchor);
    } catch (const std::exception& error) {
        log::error(std::string("Couldn't paste [") + error.what() + "]");
        auto* banner = new NotificationController(QStringLiteral("Couldn't paste"), QString::fromUtf8(error.what()));
        banner->setObjectName(QStringLiteral("pasteFailedBanner"));
        banner->show(true);
    }
}

// Has its own error handling because it may run from the prompt's callback, when performPaste has
// already returned and its catch block no longer applies. The push is reached only if the copy
// succeeded.
void KitSectionPage::addPastedItems(const std::shared_ptr<AssetImport>& import, const std::shared_ptr<Item>& anchor,
                                    bool reference) {
    if (!section_) {
        return;
    }
    try {
        import->copyItems(*section_, anchor, reference);
    } catch (const std::exception& error) {
        log::error(std::string("Couldn't paste [") + error.what() + "]");
        auto* banner = new NotificationController(QStringLiteral("Couldn't paste"), QString::fromUtf8(error.what()));
        banner->setObjectName(QStringLiteral("pasteFailedBanner"));
        banner->show(true);
        return;
    }
    sectionMenuPush();
}

// Shows the draft counterpart of the current section. The page stack is found by climbing the
// parent widgets, so the page must sit somewhere inside a PageController; otherwise nothing
// happens.
void KitSectionPage::openDraft() {
    if (!section_ || !kit_) {
        return;
    }
    auto* pages = qobject_cast<PageController*>(parentWidget());
    for (QWidget* up = parentWidget(); pages == nullptr && up != nullptr; up = up->parentWidget()) {
        pages = qobject_cast<PageController*>(up);
    }
    if (pages == nullptr) {
        return;
    }
    // The draft section has the same identifier as the released one and differs in the version
    // number. One that is in the trash is not opened and falls through to the draft as a whole.
    const std::shared_ptr<Section> draft = Section::fetch(section_->id(), 0);
    if (draft && draft->trashStatus() == TrashStatus::active) {
        pages->push(KitPageDescription::section(kit_, draft), false);
        return;
    }
    // The draft's sections may not be here yet: showing the draft syncs it.
    const std::shared_ptr<KitVersion> version = kit_->draft();
    if (KitController* kitPage = hostingKitController(*this); kitPage != nullptr && version) {
        kitPage->goTo(SubNavPoint(KitNavPoint::version(version)), false);
    }
}

// Replacing

void KitSectionPage::replaceAsset(const QModelIndex& index) {
    // The asset's type decides the way: files and documents wait for a drop, colours open a picker
    // at the cell, and text styles open the font panel in its update mode. Other types, and items
    // without an asset, are ignored.
    DashboardController* dashboard = DashboardController::current();
    const std::shared_ptr<Item> item = index.isValid() ? itemAtRow(index.row()) : nullptr;
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    if (dashboard == nullptr || !kit_ || !asset) {
        return;
    }
    const AssetType type = asset->assetType();
    if (isImageOrDocument(type)) {
        auto* overlay = new ReplaceDropController();
        replaceController_ = overlay;
        QPointer<KitSectionPage> self(this);
        overlay->show(dashboard, [self, asset](std::shared_ptr<AssetImport> import) {
            if (self) {
                self->replaceFile(asset, import);
            }
        });
        return;
    }
    if (type == AssetType::color) {
        // Must come before replaceColor, which gives up when the cell lies outside the visible
        // part of the grid.
        grid()->scrollTo(index, QAbstractItemView::EnsureVisible);
        replaceColor(asset, index);
        return;
    }
    if (type == AssetType::textStyle) {
        dashboard->presentModal(new FontPanel(FontPanel::Update{asset}));
    }
}

void KitSectionPage::replaceFile(const std::shared_ptr<Asset>& asset, const std::shared_ptr<AssetImport>& import) {
    // A missing import is treated as an empty one. The replacement needs exactly one file, so none
    // and several are both turned down with the same alert before the asset is touched.
    const std::vector<std::shared_ptr<ImportItem>> items =
        import ? import->processedItems() : std::vector<std::shared_ptr<ImportItem>>();
    if (items.size() != 1) {
        auto* alert = new AlertController(
            QStringLiteral("Multiple files found"),
            StyledText(std::string("Drop, choose, or paste a supported file to use as the replacement.")), std::nullopt,
            QStringLiteral("Okay"));
        alert->setObjectName(QStringLiteral("replaceMultipleFilesAlert"));
        presentAlert(alert);
        return;
    }
    try {
        asset->replaceFile(*items.front());
        // Saved as the library always is: the old file's download may have stored the
        // asset since this page read it, and the replacement's values win over that.
        if (!saveContext(*asset->managedObjectContext())) {
            throw std::runtime_error("The replacement could not be stored");
        }
    } catch (const std::exception& error) {
        log::error(std::string("Error replacing file [") + error.what() + "]");
        presentAlert(new AlertController(QStringLiteral("Error"),
                                         StyledText(std::string("Something went wrong replacing this asset.")),
                                         std::nullopt, QStringLiteral("Okay")));
        return;
    }
    // Sent now, so teammates see the new file without waiting for the next sync.
    sectionMenuPush();
}

void KitSectionPage::replaceColor(const std::shared_ptr<Asset>& asset, const QModelIndex& index) {
    const std::shared_ptr<Color> color = asset->primaryColor();
    // The rectangle is in viewport coordinates. An empty one, or one outside the viewport, leaves
    // the pop-up nothing to hang from, so no picker opens.
    const QRect shown = grid()->visualRect(index);
    if (!color || shown.isEmpty() || !grid()->viewport()->rect().intersects(shown)) {
        return;
    }
    // The pop-up hangs from the cell, which may be painted rather than a widget.
    auto* anchor = new QWidget(grid()->viewport());
    anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    anchor->setGeometry(shown);
    anchor->show();
    // The picker does not keep the asset alive. If it is removed while the picker is open, the
    // choice finds no primary colour and is dropped.
    const std::weak_ptr<Asset> target = asset;
    const QColor current = toQColor(color->color());
    auto* picker = new ColorPickerMenu(current, [target, current](const QColor& chosen) {
        const std::shared_ptr<Asset> changed = target.lock();
        const std::shared_ptr<Color> primary = changed ? changed->primaryColor() : nullptr;
        if (!primary || chosen == current) {
            return;  // the same colour writes nothing
        }
        primary->update(toColorValue(chosen));
        // The change is made on the colour object, so the asset has to be marked as modified
        // separately before the push.
        changed->markModified();
        sectionMenuPush();
    });
    auto* menu = new MenuController(picker);
    menu->setObjectName(QStringLiteral("replaceColorMenu"));
    connect(menu, &QObject::destroyed, anchor, &QObject::deleteLater);
    menu->present(anchor, this,
                  MenuController::Options(MenuController::Option::alignTop) | MenuController::Option::alignLeft);
}

}  // namespace plimo::app
