// The page of one section of a kit version: its live items (by display order,
// then creation) as a grid, assets as cells and headings and notes as full-width
// rows. The user may edit (canEdit) exactly when the section belongs to the shared
// draft and the kit grants "edit_content"; then the insert panel sits at the left
// (the grid moves 44 in, the title bar starts at 68 instead of 24) and the empty
// section invites "Add Assets", where a reader sees "Empty Section".
//
// The title bar holds the search field, the kit's options button (in the draft
// only) and "Share Kit"; a search opens the kit search page of the section's
// version. Edit mode (the reorder mode, from the panel's "Reorder", Ctrl+E, E
// during a drag or a drag held a moment) pauses the session's sync and disables
// the search and the title bar buttons; a red bar along the bottom says that the
// changes sync at "Done" for as long as it lasts. Leaving it ("Done", Ctrl+S, the
// page leaving the screen, or the kit page's leaveEditMode()) resumes the sync and
// pushes.
//
// Headings and notes are selectable only in an editable draft, and with the
// keyboard only with Shift held (or in edit mode). A relayout keeps the middle
// item of the first visible row in place (a text row keeps itself). When the
// section leaves the active state while shown, the page logs "Section deleted
// while viewing" and the kit page goes back one page, then to the section's
// version.
//
// In an editable draft the user edits a heading or note in place (Return on it
// alone, a double click, or beginEditing()): each change is kept as the item's
// editing content and the row follows its height; the end of editing commits it
// (a blank text goes to the trash) and pushes.
//
// Editors add to the section by dropping (an insert panel tile, files from other
// programs, or the page's own items in edit mode, which reorders them) where the
// insertion bar shows, by pasting after the selection, and through the right-click
// menu and the menu commands the page answers. Dragging items out shows "Press E to
// reorder"; E, Ctrl+E or holding the drag for 1.3 s enters edit mode. An asset's
// file is replaced through the replace overlay, a colour through the colour panel,
// a text style or font through the font panel. GUI thread only.
#pragma once

#include <QByteArray>
#include <QPersistentModelIndex>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/UI/CollectionViewCells/InlineNoteCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/CatalogCreationType.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/InsertPanel.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/ReplaceDropController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/SectionDropPosition.hpp"
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

namespace plimo {
class Asset;
class AssetImport;
class Pasteboard;
class Section;
}  // namespace plimo

namespace plimo::app {

class AlertController;
class FetchedResultsModel;
class GallerySource;
class KitMessageView;

class KitSectionPage : public ContentPage,
                       public InsertPanelDelegate,
                       public SearchItemDelegate,
                       public InlineNoteCellDelegate,
                       public MenuActionHandler,
                       public ToastDelegate {
    Q_OBJECT

public:
    static constexpr int kGridLeftInsetWithPanel = 44;
    static constexpr int kTitleBarInsetWithPanel = 68;
    static constexpr int kTitleBarInset = 24;
    static constexpr int kNarrowSearchWidth = 96;
    static constexpr int kAnimatedScrollLimit = 500;
    static constexpr double kPopDelay = 0.25;
    static const QMargins kSectionInsets;  // left 38, top 0, right 38, bottom 48
    static constexpr int kMaxDisplayScale = 6;
    static constexpr double kReorderHintDelay = 0.2;
    static constexpr double kReorderEditModeDelay = 1.3;
    static constexpr double kReorderHintDuration = 3;
    // Sketch data larger than this is not pasted.
    static constexpr qsizetype kMaxSketchDataBytes = 16 * 1024 * 1024;

    explicit KitSectionPage(QWidget* parent = nullptr);
    ~KitSectionPage() override;

    std::shared_ptr<ScopeKit> kit() const { return kit_; }
    std::shared_ptr<Section> section() const { return section_; }
    bool canEdit() const { return canEdit_; }
    bool isEditing() const { return isEditing_; }
    InsertPanel* insertPanel() const { return insertPanel_; }
    SearchItem* searchItem() const { return searchItem_.get(); }
    KitMessageView* emptyView() const { return emptyView_; }
    // The identifiers of the title bar's items in order ("search", "options", "share").
    QStringList toolbarIdentifiers() const;
    // The items shown, in order.
    std::vector<std::shared_ptr<Item>> items() const;
    QModelIndex indexOf(const Item& item) const;

    // The message of an empty section for an editor or a reader.
    static KitMessage emptyMessage(bool canEdit);
    // Whether the row may be selected now: assets always; headings, notes and
    // unknown items only in an editable draft, and from the keyboard only with
    // Shift held unless in edit mode. `keyboard` names the modifiers of a key event
    // that is selecting, none for a click or no event.
    bool maySelect(const QModelIndex& index, std::optional<Qt::KeyboardModifiers> keyboard) const;
    // The row a relayout keeps in place: the first visible row when it is a text
    // row, else the middle of the first visible row's items; invalid when none shows.
    QModelIndex layoutAnchor() const;

    // Opens the editor of the heading or note at `index` (selecting all its text
    // when `selectAll`); false when the row shows no such cell or the page may not
    // edit.
    bool beginEditing(const QModelIndex& index, bool selectAll, std::optional<QPoint> clickAt = std::nullopt);

    void enterEditMode();
    void exitEditMode();
    void toggleEditing() override;

    void restoreState() override;
    void saveState() override;
    void reloadData() override;
    bool goTo(const SubNavPoint& target, bool animated) override;
    std::optional<Selectable> object(const QModelIndex& index) const override;
    bool sharesInspectorVisibility() const override { return true; }
    QSize itemSize(const QModelIndex& index, int lineWidth) const override;
    Kind kind(const QModelIndex& index) const override;

    void searchItemDidChangeText(SearchItem&, const QString&) override {}
    void searchItemDidPressReturn(SearchItem& item) override;
    void searchItemDidCancel(SearchItem&) override;
    void searchItemWillCancel(SearchItem&) override {}

    void inlineNoteCellDidBeginEditing(InlineNoteCell& cell) override;
    void inlineNoteCellDidChangeText(InlineNoteCell& cell, const QString& text) override;
    void inlineNoteCellDidEndEditing(InlineNoteCell& cell) override;
    void inlineNoteCellWillShowMenu(InlineNoteCell&, QMenu&) override {}

    // --- Adding and arranging items

    // Adds an item of `type` before `before` (none: at the end): files through the
    // import panel, a colour through the colour panel, a text style or font through
    // the font panel, a heading or note at once, then edited. Nothing unless the page
    // may edit and a dashboard shows it.
    void beginCreation(CatalogCreationType type, const std::shared_ptr<Item>& before);
    // Moves the selected items, after a new heading "Heading", just before the first
    // heading at or after the first selected item (none: to the end); pushes. A
    // heading that cannot be made shows "Error" and changes nothing.
    void groupSelectedItems();
    // Where a new item of `type` goes: none (the end) while the section is empty;
    // with one visible selected item, before it for a text item placed before an
    // asset, else after it (none after the last). Throws std::runtime_error when not
    // exactly one visible item is selected.
    std::shared_ptr<Item> insertionPoint(CatalogCreationType type) const;
    // The selected items go to the trash as one undoable action.
    void deleteSelectedItems();
    // "Light (Default)", "Dark", "Checkered", "None": command items of the item
    // background, owned by `parent`.
    static QMenu* makeBackgroundMenu(QWidget* parent);
    // Stores `value` as the background of every selected asset item that can take
    // one (none: the default light background), then pushes.
    void setItemBackground(const std::optional<std::string>& value);
    // Makes `asset` the kit's cover; a banner says how it went.
    void setKitCover(const std::shared_ptr<Asset>& asset);

    QMenu* contextMenu() override;
    QMenu* backgroundContextMenu() override;

    bool validateMenuAction(MenuAction action, MenuItem& item) override;
    void performMenuAction(MenuAction action, MenuItem& item) override;

    // --- Paste

    // Puts what `pasteboard` holds after the selection: design tool data is sent
    // back to the plug-in with this place written in, catalog items are copied (or
    // referenced, when the user chooses and may), anything else is imported. Alerts
    // refuse a reader and a released version.
    void performPaste();
    void performPaste(Pasteboard& pasteboard);
    // The item pasted things go before: the one after the last selected item; none
    // (the end) without a selection or when the last item is selected.
    std::shared_ptr<Item> pasteAnchor() const;
    // `data` (a JSON object of at most 16 MB) with "kit_uuid", "section_uuid" and
    // "item_uuid" set (the last removed without an anchor); none for anything else.
    static std::optional<QByteArray> rewrittenSketchData(const QByteArray& data, const std::string& kitID,
                                                         const std::string& sectionID,
                                                         const std::optional<std::string>& anchorID);
    // Shows this section in the shared draft, or the draft when it has no such section.
    void openDraft();

    // --- Replacing

    // Replaces the content of the asset at `index`: a file through the replace
    // overlay, a colour through the colour panel, a text style or font through the
    // font panel; nothing for other kinds.
    void replaceAsset(const QModelIndex& index);
    ReplaceDropController* replaceController() const { return replaceController_; }

    // --- Drags and drops

    // Headings, notes and unknown items are dragged only where the page may edit;
    // otherwise the content page's rule holds.
    bool shouldBeginDrag(const QModelIndex& index, Qt::KeyboardModifiers modifiers) override;
    // A heading or note writes itself as a supporting item where the page may edit
    // (so it can be reordered or moved to another section), else nothing; other
    // items as the content page writes them.
    std::shared_ptr<PasteboardWriter> pasteboardWriter(const QModelIndex& index) const override;
    void draggingEntered(const QDropEvent& drag) override;
    Qt::DropAction dragOperation(const QDropEvent& drag) override;
    bool performDrop(QDropEvent& drop) override;
    void draggingExited() override;
    void dragSessionWillBegin(const QModelIndexList& rows) override;
    void dragSessionEnded() override;
    const SectionDropTarget& dropTarget() const { return target_; }
    // The bar that marks where a drop goes (a child of the grid's viewport); none
    // before the first drag.
    QWidget* insertionBar() const { return insertionBar_; }

    // The reorder hint of the drag numbered `dragNumber`: shown after 0.2 s, and
    // edit mode after 1.3 s, while that drag still runs.
    void showReorderHint(int dragNumber);
    Toast* reorderHint() const { return dragToast_; }

    void toastWillShow(Toast& toast) override;
    void toastWillHide(Toast& toast) override;

signals:
    // The cell of `index` plays its pop (after a goTo to an asset item).
    void itemPopped(const QModelIndex& index);
    // A goTo scroll began; `animated` tells whether it animates.
    void scrollStarted(const QModelIndex& index, bool animated);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inspectorVisibilityChanged() override;
    void beginEditingText(const QModelIndex& index) override;

private:
    class SectionWatch;
    class SelectionFilter;

    void updateInsertPanel(bool hidden);
    void applyGridInsets();
    void placeEmptyView();
    void placeEditBar();
    void showEmptyStateIfNeeded();
    void rebuildContent();
    void sectionChanged();
    void finishGoTo(const QModelIndex& index, bool animated);
    bool computeCanEdit() const;
    void bindCell(CollectionCell& cell);
    void applyEditModeToCells();
    // Drops
    bool isOwnDrag(const QDropEvent& drag) const;
    void clearDropTarget();
    void showDropTarget(const SectionDropTarget& target);
    // The bar in the theme's primary colour with rounded ends.
    void paintInsertionBar();
    Qt::DropAction placeDropTarget(const QDropEvent& drag, Qt::DropAction operation);
    std::shared_ptr<Item> itemAtRow(int row) const;
    std::shared_ptr<Item> targetItem() const;
    bool enterEditModeFromDrag();
    // Menus and paste
    std::vector<std::shared_ptr<Item>> selectedItems() const;
    QModelIndexList sortedSelection() const;
    bool dashboardIsFree() const;
    void addPastedItems(const std::shared_ptr<AssetImport>& import, const std::shared_ptr<Item>& anchor,
                        bool reference);
    void presentAlert(AlertController* alert);
    void replaceColor(const std::shared_ptr<Asset>& asset, const QModelIndex& index);
    void replaceFile(const std::shared_ptr<Asset>& asset, const std::shared_ptr<AssetImport>& import);

    std::shared_ptr<ScopeKit> kit_;
    std::shared_ptr<Section> section_;
    bool isEditing_ = false;
    bool canEdit_ = false;
    InsertPanel* insertPanel_;
    std::shared_ptr<SearchItem> searchItem_;
    std::shared_ptr<Toolbar::Item> optionsItem_;
    std::shared_ptr<Toolbar::Item> shareItem_;
    FetchedResultsModel* content_ = nullptr;
    std::shared_ptr<Section> contentSection_;  // the section content_ was made for
    KitMessageView* emptyView_;
    KitNoticeBar editBar_;
    std::unique_ptr<GallerySource> gallery_;
    std::shared_ptr<SectionWatch> sectionWatch_;
    std::optional<Qt::KeyboardModifiers> keyModifiers_;  // while a key event is selecting
    bool keyPressing_ = false;                           // a key is down on the grid
    bool handingOver_ = false;
    SectionDropTarget target_;
    QWidget* insertionBar_ = nullptr;
    std::vector<std::weak_ptr<Item>> draggedItems_;  // the page's own drag, resolved at the drop
    bool ownDragRunning_ = false;
    int dragNumber_ = 0;
    QPointer<Toast> dragToast_;
    QPointer<ReplaceDropController> replaceController_;
};

}  // namespace plimo::app
