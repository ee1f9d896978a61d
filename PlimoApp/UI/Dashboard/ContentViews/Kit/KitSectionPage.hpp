// The page of one section of a kit version: its live items (by display order,
// then creation) as a grid, assets as cells and headings and notes as full-width
// rows. The user may edit (canEdit) exactly when the section belongs to the shared
// draft and the kit grants "edit_content"; then the insert panel sits at the left
// (the grid moves 44 in, the title bar starts at 68 instead of 24) and the empty
// section invites "Add Assets", where a reader sees "Empty Section".
//
// The title bar holds the search field, the kit's options button (in the draft
// only) and "Share Kit"; a search opens the kit search page of the section's
// version. Edit mode (the reorder mode, from the panel's "Reorder" or Ctrl+E)
// pauses the session's sync and disables the search and the title bar buttons;
// leaving it ("Done", Ctrl+S, the page leaving the screen, or the kit page's
// leaveEditMode()) resumes the sync and pushes.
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
// (a blank text goes to the trash) and pushes. GUI thread only.
#pragma once

#include <QPersistentModelIndex>
#include <memory>
#include <optional>

#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/UI/CollectionViewCells/InlineNoteCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/InsertPanel.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitContentPage.hpp"

namespace plimo {
class Section;
}

namespace plimo::app {

class FetchedResultsModel;
class GallerySource;
class KitMessageView;

class KitSectionPage : public ContentPage,
                       public InsertPanelDelegate,
                       public SearchItemDelegate,
                       public InlineNoteCellDelegate {
    Q_OBJECT

public:
    static constexpr int kGridLeftInsetWithPanel = 44;
    static constexpr int kTitleBarInsetWithPanel = 68;
    static constexpr int kTitleBarInset = 24;
    static constexpr int kAnimatedScrollLimit = 500;
    static constexpr double kPopDelay = 0.25;
    static const QMargins kSectionInsets;  // left 38, top 0, right 38, bottom 48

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

signals:
    // The cell of `index` plays its pop (after a goTo to an asset item).
    void itemPopped(const QModelIndex& index);
    // A goTo scroll began; `animated` tells whether it animates.
    void scrollStarted(const QModelIndex& index, bool animated);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void inspectorVisibilityChanged() override;
    void beginEditingText(const QModelIndex& index) override;

private:
    class SectionWatch;
    class SelectionFilter;

    void updateInsertPanel(bool hidden);
    void applyGridInsets();
    void showEmptyStateIfNeeded();
    void rebuildContent();
    void sectionChanged();
    void finishGoTo(const QModelIndex& index, bool animated);
    bool computeCanEdit() const;
    void bindCell(CollectionCell& cell);
    void applyEditModeToCells();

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
    std::unique_ptr<GallerySource> gallery_;
    std::shared_ptr<SectionWatch> sectionWatch_;
    std::optional<Qt::KeyboardModifiers> keyModifiers_;  // while a key event is selecting
    bool handingOver_ = false;
};

}  // namespace plimo::app
