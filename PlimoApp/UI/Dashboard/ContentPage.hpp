// The base of the dashboard's item pages (a kit section, the members list, the
// overviews): a FlowGridView under a 50-high title bar, with a large title that
// scrolls with the content and hands over to the bar's title once it has scrolled
// away, a column layout that follows the user's display scale, the page's item
// selection kept in step with the grid's, and a 240-wide inspector column that
// slides in at the right edge.
//
// Subclasses answer object() for their rows and may replace the hooks; the base
// answers "nothing here". Items take part in selection and menus; kits and
// members do not. The page state (first visible row, inspector, offset, selected
// rows) lives in the page description. GUI thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "PlimoApp/Misc/ItemSelection.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/Dashboard/CollectionViewPage.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorController.hpp"

class QLabel;
class QDropEvent;
#include <QMenu>

namespace plimo {
class Item;
class KitVersion;
class PasteboardWriter;
class ScopeKit;
class ScopeMember;
}  // namespace plimo

namespace plimo::app {

class ContentPageTransfer;
class DropOverlay;
class PreviewView;
class TitleBar;
class Toolbar;
class VQView;

// The large title above a page's content: bold 36-point dark text, 12 in from
// the left plus 2, 12 from the right, 16 above the view's bottom, truncated at
// its tail when the content is narrower than the title.
class CVTitleView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 100;

    explicit CVTitleView(QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QString title() const { return title_; }
    void setTitle(const QString& title);
    // Moves the title in from the left and right (12 and 0 at first).
    void setHorizontalInsets(int left, int right);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
    QString title_ = QStringLiteral("Title");
    int left_ = 12;
    int right_ = 0;
};

// What a row of a content page shows.
struct Selectable {
    enum class Kind { kit, item, scopeMember };
    Kind kind = Kind::item;
    std::shared_ptr<ScopeKit> kit;  // kit and item rows
    std::shared_ptr<KitVersion> version;
    std::shared_ptr<Item> item;
    std::shared_ptr<ScopeMember> member;
};

class ContentPage : public CollectionViewPage,
                    public FlowGridLayoutSource,
                    public SubNavPointHandler,
                    public AssetCellDelegate {
    Q_OBJECT

public:
    static constexpr int kTitleBarHeight = 50;
    static constexpr int kItemSpacing = 4;
    static constexpr int kInspectorWidth = 240;
    static constexpr double kSelectionCoalescing = ItemSelection::kChangeDelay;
    static constexpr double kLiveResizeIdle = 0.15;
    static const QMargins kSectionInsets;  // 10, 10, 32, 10 (left, top, right, bottom: 10/10/10/32)

    explicit ContentPage(QWidget* parent = nullptr);
    ~ContentPage() override;

    FlowGridView* grid() const { return grid_; }
    CVTitleView* contentTitleView() const { return titleView_; }
    TitleBar* titleBar() const { return titleBar_; }
    QLabel* titleBarLabel() const { return titleBarLabel_; }
    // The title bar's buttons, at its right end.
    Toolbar* toolbar() const { return toolbar_; }
    InspectorController* inspector() const { return inspector_; }
    ItemSelection& itemSelection() { return itemSelection_; }

    QString title() const { return title_; }
    void setTitle(const QString& title);
    void setTitleBarLeftInset(int inset);

    // The column count for a grid `width` wide at display scale `scale` (1-6):
    // 6 - scale, fewer while columns would be narrower than 100, more while wider
    // than 300; at least 1 (also for no width at all).
    static int columnCount(double width, int scale);

    // The row's content, or none. The base logs that a subclass should answer.
    virtual std::optional<Selectable> object(const QModelIndex& index) const;
    // Shows a place inside the page; the base logs and answers false.
    bool goTo(const SubNavPoint& target, bool animated) override;
    virtual void reloadData();
    // True: the inspector follows the session-wide flag; false: this page's description.
    virtual bool sharesInspectorVisibility() const { return false; }

    bool isInspectorHidden() const { return inspectorHidden_; }
    void setInspectorHidden(bool hidden, bool animated);
    void toggleInspector();
    void restoreInspectorState();
    // Flips the application's show-type-badges setting.
    void toggleBadges();
    // Zoom: the preferred display scale moved by `step` within 1 to `maxScale`; the
    // grid lays out again only when the scale changed (the answer).
    bool stepDisplayScale(int step, int maxScale);

    // The right-click menu for the current selection; none without one. The base
    // gives the selection menu, with "Show in Kit" in its page entries' place when
    // the selection names a place (one item) in a kit other than the one whose page
    // holds this one: there it would only show the same page again.
    virtual QMenu* contextMenu();
    // The menu of a right click on no item; the base offers none.
    virtual QMenu* backgroundContextMenu() { return nullptr; }
    // The menu opened by the last right click, while it is open.
    QMenu* shownContextMenu() const { return shownMenu_; }

    enum class Badge { error, uploading, type };
    // A click on an item's status badge: the sync-error menu (none for an item
    // without an error) and the upload notice; false
    // for anything the cell should handle itself.
    bool didClickBadge(const QModelIndex& index, Badge badge, const QPoint& at);
    // The menu `badge` of `item` opens, owned by this page and gone once closed: the
    // item's sync-error menu (none without an error) or the one line "Waiting to
    // sync"; none for the type badge. popUpBadgeMenu() shows it with its first entry
    // at `at` of `widget`.
    QMenu* badgeMenu(const std::shared_ptr<Item>& item, Badge badge);
    void popUpBadgeMenu(QMenu* menu, QWidget* widget, const QPoint& at);
    // An asset cell's badge click, answered by didClickBadge().
    bool assetCell(AssetCell& cell, const BadgeStack::Badge& badge, const QPoint& at) override;
    // Asks the visible asset cells for their thumbnails again (after a fast scroll,
    // which leaves them at the sizes they had).
    void reloadVisibleThumbnails();

    void updateTitleVisibility(bool animated);
    bool isLargeTitleShown() const;

    // The drop overlay of the content navigator showing this page, made hidden on
    // first use; none outside a navigator. Shown, it covers this page.
    DropOverlay* dropOverlay();
    void setDropOverlayVisible(bool visible);

    // Drags, drops and copies (see ContentPageTransfer, which asks these hooks).
    ContentPageTransfer& transfer() const { return *transfer_; }
    // Whether a press on `index` may start a drag of the selection: not with Shift
    // or Ctrl held, only on an item; an item not selected becomes the only selection.
    virtual bool shouldBeginDrag(const QModelIndex& index, Qt::KeyboardModifiers modifiers);
    // The writer that puts the row's content on a pasteboard; the base writes asset
    // items only.
    virtual std::shared_ptr<PasteboardWriter> pasteboardWriter(const QModelIndex& index) const;
    // A drag entered the grid; the base only prepares the refusal overlay's texts.
    virtual void draggingEntered(const QDropEvent& drag);
    // What a drop of `drag` here would do. The base takes nothing: it shows the
    // refusal overlay for drags from other programs and hides it for our own.
    virtual Qt::DropAction dragOperation(const QDropEvent& drag);
    // A drop the page took; the base refuses it (logged), hiding the overlay.
    virtual bool performDrop(QDropEvent& drop);
    // The drag left the grid; the base hides the overlay.
    virtual void draggingExited();
    // A drag of `rows` out of the grid is about to run, and has ended.
    virtual void dragSessionWillBegin(const QModelIndexList&) {}
    virtual void dragSessionEnded() {}
    // A double click's copy of the row's asset to the clipboard.
    void copyItem(const QModelIndex& index);

    // The quick preview over the page (made on first use). Space toggles it for the
    // first selected row; a row that is no downloaded asset says "Preview
    // unavailable". While it shows, the title bar's buttons are disabled and the
    // inspector follows the previewed item; closed, the grid selects that item.
    bool isPreviewing() const;
    PreviewView* previewView() const { return preview_; }
    void togglePreview();
    void showPreview(const QModelIndex& index);
    void closePreview(bool animated = true);
    // Return while previewing: starts editing the name in the inspector when it is
    // shown with one asset's panel (and the kit lets the user edit); else nothing.
    void beginEditingNameInInspector();

    void saveState() override;
    void restoreState() override;

    QSize itemSize(const QModelIndex& index, int lineWidth) const override;

signals:
    // The item selection changed; once for all changes of one turn.
    void itemSelectionChanged();

protected:
    // Return on one selected heading or note of an editable kit: the page starts
    // editing its text.
    virtual void beginEditingText(const QModelIndex&) {}
    // Return on one selected asset of an editable kit: opens the name field of its
    // asset cell (once the grid shows the cell, when it scrolled there just now);
    // nothing where the cell may not rename.
    virtual void beginRenaming(const QModelIndex& index);
    // A scroll burst longer than a viewport ended; a live resize ended.
    virtual void fastScrollEnded() {}
    virtual void liveResizeEnded() {}
    // The inspector was just shown or hidden (its column already moving).
    virtual void inspectorVisibilityChanged() {}
    // Selection callbacks of the grid; the members page replaces them.
    virtual void itemsSelected(const QModelIndexList& indexes);
    virtual void itemsDeselected(const QModelIndexList& indexes);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setTitleBarButtonsEnabled(bool enabled);
    bool handleKeyPress(QKeyEvent* event);
    bool handleKeyRelease(QKeyEvent* event);
    void openContextMenu(const QPoint& viewportPoint);
    // Whether this page is shown inside the kit page of `kit`.
    bool isInsideKitPageOf(const std::shared_ptr<ScopeKit>& kit) const;
    void popUp(QMenu* menu, const QPoint& viewportPoint) { popUpBadgeMenu(menu, grid_->viewport(), viewportPoint); }
    void placeInspector(double offset);
    // The page or its grid changed size: a live resize runs until the size has
    // stayed put for kLiveResizeIdle.
    void liveResizing();
    double inspectorOffset() const;
    void setInspectorOffset(double offset);

    FlowGridView* grid_;
    CVTitleView* titleView_;
    TitleBar* titleBar_;
    QLabel* titleBarLabel_;
    Toolbar* toolbar_;
    InspectorController* inspector_;
    ContentPageTransfer* transfer_;
    PreviewView* preview_ = nullptr;
    ItemSelection itemSelection_;
    QString title_;
    int titleBarLeft_ = 0;
    bool handleEnter_ = false;
    bool inspectorHidden_ = true;
    double inspectorSlide_ = 0;  // 0: shown; kInspectorWidth + 2: hidden
    UIClock::TimerId resizeTimer_ = 0;
    QPointer<QMenu> shownMenu_;
};

}  // namespace plimo::app
