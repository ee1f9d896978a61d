/*
 * Runs a page around a grid of selectable objects, with a title that scrolls away, a fixed title
 * bar, an inspector sliding in from the right and a preview. Subclasses supply the rows through
 * object(); the grid's selection signals copy the items among them into itemSelection_, which the
 * inspector and the context menu read. An event filter on the grid and its viewport turns resizes,
 * keys and right-clicks into the page's actions. The inspector's position comes from
 * inspectorSlide_ alone, whether set by an animation, a resize or restoreState(), the counterpart
 * of saveState().
 */
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "PlimoCore/Import/ItemPasteboardItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ActionMenuItem.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"
#include "PlimoApp/UI/Dashboard/ContentPageTransfer.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DropOverlay.hpp"
#include "PlimoApp/UI/Dashboard/ContextMenus.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/PreviewView.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

namespace plimo::app {

const QMargins ContentPage::kSectionInsets = QMargins(10, 10, 10, 32);

namespace {

// The first two names are keys in the page's description, shared by saving and restoring: changing
// one loses what was stored under it.
const QString kTopIndexPath = QStringLiteral("top_index_path");
const QString kInspectorHidden = QStringLiteral("inspector_hidden");
// Names the slide animation, so that setInspectorHidden() can remove a running one.
const QString kInspectorSlideKey = QStringLiteral("constant");
// The inspector's width plus 2 puts the hidden column 2 beyond the page's right edge.
constexpr int kInspectorHiddenSlide = ContentPage::kInspectorWidth + 2;

QFont contentTitleFont(int size) {
    QFont font;
    font.setPixelSize(size);
    font.setBold(true);
    return font;
}

}  // namespace

CVTitleView::CVTitleView(QWidget* parent) : QWidget(parent), label_(new QLabel(QStringLiteral("Title"), this)) {
    label_->setFont(contentTitleFont(36));
    label_->setStyleSheet(QStringLiteral("color: %1;").arg(style::darkTextColor().name()));
    // The label covers most of this view, so mouse events are let through it to what lies beneath.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    resize(300, kHeight);
}

// The full title is kept in title_ and the label gets a shortened copy, so a wider view can show
// more of it later. resizeEvent() ignores its argument and serves here as the layout step.
void CVTitleView::setTitle(const QString& title) {
    title_ = title;
    resizeEvent(nullptr);
}

void CVTitleView::setHorizontalInsets(int left, int right) {
    left_ = left;
    right_ = right;
    resizeEvent(nullptr);
}

void CVTitleView::resizeEvent(QResizeEvent*) {
    // Inside a content area inset `left_`, the label sits 2 further in, 12 from the
    // right edge and 16 above the bottom.
    const int labelWidth = std::max(0, width() - left_ - 2 - right_ - 12);
    // At a width of 300 with both insets 0, the label is 300 - 2 - 12 = 286 wide. Both measures
    // stop at 0, so a view smaller than its margins gives an empty label, not a negative size.
    label_->setGeometry(left_ + 2, 0, labelWidth, std::max(0, height() - 16));
    label_->setText(label_->fontMetrics().elidedText(title_, Qt::ElideRight, labelWidth));
}

// The cast to FlowGridView holds because collectionView() is the grid handed to the base class in
// the same list. The title label and the toolbar are taken from titleBar_, and members are
// initialised in the order they are declared, so titleBar_ has to be declared before them.
ContentPage::ContentPage(QWidget* parent)
    : CollectionViewPage(new FlowGridView, parent),
      grid_(static_cast<FlowGridView*>(collectionView())),
      titleView_(new CVTitleView),
      titleBar_(new TitleBar(this)),
      titleBarLabel_(titleBar_->titleLabel()),
      toolbar_(titleBar_->toolbar()),
      inspector_(new InspectorController(this)),
      transfer_(new ContentPageTransfer(*this)) {
    grid_->setLayoutSource(this);
    grid_->setSectionInsets(kSectionInsets);
    grid_->setSpacing(kItemSpacing, kItemSpacing);
    grid_->setContentInsets(kTitleBarHeight, 0);
    grid_->setLeadingView(titleView_);
    grid_->viewport()->setAutoFillBackground(true);
    grid_->viewport()->setBackgroundRole(QPalette::Base);
    // Both objects are watched: key and resize events are handled for the grid itself, context
    // menu events for its viewport.
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    // The grid makes no menu of its own; eventFilter() catches the viewport's event and calls
    // openContextMenu().
    grid_->setContextMenuPolicy(Qt::NoContextMenu);
    // Rows that left the selection are handled before those that joined it. If one item stood at
    // an old and a new row, the other order would take it out again.
    connect(grid_, &FlowGridView::selectionUpdated, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (!deselected.isEmpty()) {
                    itemsDeselected(deselected.indexes());
                }
                if (!selected.isEmpty()) {
                    itemsSelected(selected.indexes());
                }
            });
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateTitleVisibility(true); });
    // Only the end of a fast scroll loads the thumbnails of the cells on show again; a slow one
    // needs nothing here.
    connect(grid_, &FlowGridView::scrollingEnded, this, [this](bool fast) {
        if (fast) {
            reloadVisibleThumbnails();
            fastScrollEnded();
        }
    });

    // The page's notice also follows the selection's coalesced one.
    connect(&itemSelection_, &ItemSelection::changed, this, &ContentPage::itemSelectionChanged);
    titleBarLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(style::darkTextColor().name()));
    // The title bar is raised over the grid and then the inspector over the title bar, so the
    // order of these two calls decides which lies on top.
    titleBar_->raise();
    inspector_->raise();
    inspectorSlide_ = kInspectorHiddenSlide;
    // Replaces the "Title" text that CVTitleView starts with.
    setTitle(QString());
}

ContentPage::~ContentPage() {
    // The grid outlives this body as a child; its events must not reach the page's parts any more.
    delete transfer_;
    // A value of 0 means that no resize timer is waiting. A waiting one would call back into this
    // page, so it goes with the page.
    if (resizeTimer_ != 0) {
        UIClock::current().cancel(resizeTimer_);
    }
}

// Both titles get the same text, so updateTitleVisibility() only has to swap which one is shown.
void ContentPage::setTitle(const QString& title) {
    title_ = title;
    titleView_->setTitle(title);
    titleBar_->setTitle(title);
}

void ContentPage::setTitleBarLeftInset(int inset) {
    titleBarLeft_ = inset;
    // The null event asks for a new layout without a real resize; resizeEvent() then skips the
    // base class.
    resizeEvent(nullptr);
}

// Starts from 6 - scale columns, so a larger scale means fewer and bigger cells, then corrects for
// the width. At width 450 and scale 1, 5 columns would be 90 wide, so 4 are used at 112.5. At
// width 1000 and scale 6, the count starts at 0, is raised to 1 and grows to 4 at 250. Adding a
// column to cells over 300 leaves them at least 150 wide, so the second loop cannot undo the
// first.
int ContentPage::columnCount(double width, int scale) {
    // Written as a negation so that a width that is not a number also ends here.
    if (!(width > 0)) {
        return 1;  // nothing to divide: one column
    }
    int columns = 6 - std::clamp(scale, 1, 6);
    while (columns > 1 && width / columns < 100) {
        --columns;
    }
    // Scale 6 gives 0 columns; without this the next loop would divide by zero.
    columns = std::max(columns, 1);
    while (width / columns > 300) {
        ++columns;
    }
    return columns;
}

QSize ContentPage::itemSize(const QModelIndex&, int lineWidth) const {
    const int columns = columnCount(lineWidth, Session::preferredDisplayScale());
    // Four columns have three gaps, which come off before the division. The division rounds down,
    // so a row of cells and gaps never exceeds the line. columnCount() does not count the gaps, so
    // a cell can end up slightly under 100.
    const int side = std::max(0, (lineWidth - kItemSpacing * (columns - 1)) / columns);
    return {side, side};
}

// Having no object means to the callers here that the row cannot join the item selection, be
// dragged or be previewed.
std::optional<Selectable> ContentPage::object(const QModelIndex&) const {
    Logger::warning("object(at:) called but has not been overriden ContentPage subclass");
    return std::nullopt;
}

bool ContentPage::goTo(const SubNavPoint&, bool) {
    Logger::warning("goTo(_:animated) called but has not been overriden ContentPage subclass");
    return false;
}

void ContentPage::reloadData() { updateTitleVisibility(false); }

// Selection

void ContentPage::itemsSelected(const QModelIndexList& indexes) {
    for (const QModelIndex& index : indexes) {
        const std::optional<Selectable> selected = object(index);
        if (!selected || selected->kind != Selectable::Kind::item) {
            break;  // the walk stops at the first row that is not an item
        }
        // A notice is scheduled only when add() reports true, so rows that change nothing cause
        // none.
        if (itemSelection_.add(selected->item, selected->kit)) {
            itemSelection_.scheduleChange();
        }
    }
}

// A row that is not an item is passed over and the walk goes on, whereas itemsSelected() stops
// there.
void ContentPage::itemsDeselected(const QModelIndexList& indexes) {
    for (const QModelIndex& index : indexes) {
        const std::optional<Selectable> deselected = object(index);
        if (deselected && deselected->kind == Selectable::Kind::item && deselected->item &&
            itemSelection_.remove(*deselected->item)) {
            itemSelection_.scheduleChange();
        }
    }
}

// Inspector

double ContentPage::inspectorOffset() const { return inspectorSlide_; }

void ContentPage::setInspectorOffset(double offset) {
    inspectorSlide_ = offset;
    placeInspector(offset);
}

void ContentPage::placeInspector(double offset) {
    // On a page 1000 wide the hidden offset gives x = 1002, just out of sight, and the title bar
    // then takes the full 1000. At offset 0 the column ends flush with the right edge.
    const int x = width() - kInspectorWidth + static_cast<int>(std::lround(offset));
    inspector_->setGeometry(x, 0, kInspectorWidth, height());
    // Shown from the first frame of its slide in, so that its fields can take the
    // keyboard at once (Edit Tags).
    inspector_->setVisible(!inspectorHidden_ || offset < kInspectorHiddenSlide);
    // The title bar ends where the inspector begins.
    titleBar_->setGeometry(titleBarLeft_, 0, std::max(0, std::min(width(), x) - titleBarLeft_), kTitleBarHeight);
}

void ContentPage::setInspectorHidden(bool hidden, bool animated) {
    // Asking for the state the page is already in does nothing: no animation, no stored setting
    // and no notice to subclasses.
    if (hidden == inspectorHidden_) {
        return;
    }
    inspectorHidden_ = hidden;
    // Both ways: shown, the column follows the selection again; hidden, it keeps
    // following so that it is current when it slides back.
    inspector_->setSelection(&itemSelection_);
    // Pages that share the setting write it to the session; the others keep theirs in the page
    // description, through saveState().
    if (sharesInspectorVisibility()) {
        Session::setInspectorHidden(hidden);
    }
    const double target = hidden ? kInspectorHiddenSlide : 0;
    // The grid gets its final inset at once and not step by step with the slide, so its cells need
    // not be laid out anew for every frame.
    grid_->setContentInsets(kTitleBarHeight, hidden ? 0 : kInspectorWidth);
    AnimationEngine& engine = AnimationEngine::shared();
    if (animated) {
        engine.add(
            this, kInspectorSlideKey, [this] { return QVariant(inspectorOffset()); },
            [this](const QVariant& value) { setInspectorOffset(value.toDouble()); },
            std::make_unique<BasicAnimation>(std::nullopt, QVariant(target), AnimationEngine::kDefaultFadeDuration));
        // inspectorHidden_ has changed already, so placing the column at its present offset
        // applies the new visibility without waiting for the animation's next step.
        placeInspector(inspectorSlide_);
    } else {
        // A slide still running has to go first, or its next step would move the column away from
        // the target.
        engine.remove(this, kInspectorSlideKey);
        setInspectorOffset(target);
    }
    inspectorVisibilityChanged();
}

void ContentPage::toggleInspector() {
    setInspectorHidden(!inspectorHidden_, true);
    // The action names the opposite of the state just entered.
    Metrics::track("Toggled Inspector", {{"action", inspectorHidden_ ? "show" : "hide"}});
}

// Shared visibility comes from the session. Otherwise the description decides, and a missing value
// or one that is not a bool means hidden. With neither source the inspector is shown.
void ContentPage::restoreInspectorState() {
    bool hidden = false;
    if (sharesInspectorVisibility()) {
        hidden = Session::inspectorHidden();
    } else if (const std::shared_ptr<PageDescription>& description = pageDescription()) {
        const std::optional<QVariant> stored = description->value(kInspectorHidden);
        hidden = stored && stored->typeId() == QMetaType::Bool ? stored->toBool() : true;
    }
    setInspectorHidden(hidden, false);
}

// The choice is kept for asset cells as a whole, then applied to those now on show. Selected cells
// are left as they are.
void ContentPage::toggleBadges() {
    const bool show = !AssetCell::showTypeBadges();
    AssetCell::chooseShowTypeBadges(show);
    if (const auto* cells = qobject_cast<const CellDelegate*>(grid_->itemDelegate())) {
        for (CollectionCell* cell : cells->visibleCells()) {
            if (auto* asset = qobject_cast<AssetCell*>(cell); asset != nullptr && !asset->isSelected()) {
                asset->setNameHidden(!show, true);
            }
        }
    }
}

void ContentPage::reloadVisibleThumbnails() {
    if (const auto* cells = qobject_cast<const CellDelegate*>(grid_->itemDelegate())) {
        for (CollectionCell* cell : cells->visibleCells()) {
            if (auto* asset = qobject_cast<AssetCell*>(cell)) {
                asset->loadThumbnail();
            }
        }
    }
}

// Title

void ContentPage::updateTitleVisibility(bool animated) {
    (void)animated;  // the two titles swap at once: a fade would only blur the hand-over
    // The titles swap 24 before the large one's view has scrolled out completely. Were that view
    // 80 high, the small title would appear from scroll value 57 on.
    const int y = grid_->verticalScrollBar()->value();
    const bool passed = y > titleView_->height() - 24;
    // isVisibleTo() reads the label's own state even while the page is off the screen, where
    // isVisible() would be false. This matters when a page is restored before it is shown.
    if (titleBarLabel_->isVisibleTo(titleBar_) == passed) {
        return;
    }
    titleView_->label()->setVisible(!passed);
    titleBarLabel_->setVisible(passed);
}

bool ContentPage::isLargeTitleShown() const { return titleView_->label()->isVisibleTo(titleView_); }

bool ContentPage::shouldBeginDrag(const QModelIndex& index, Qt::KeyboardModifiers modifiers) {
    // With Shift or Ctrl held, the press is left to changing the selection.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
        return false;
    }
    const std::optional<Selectable> row = object(index);
    if (!row || row->kind != Selectable::Kind::item || !row->item) {
        return false;
    }
    QItemSelectionModel* selection = grid_->selectionModel();
    // A drag from a selected row takes the whole selection along; from an unselected row, that row
    // becomes the selection first.
    if (!selection->isSelected(index)) {
        selection->select(index, QItemSelectionModel::ClearAndSelect);
    }
    return true;
}

std::shared_ptr<PasteboardWriter> ContentPage::pasteboardWriter(const QModelIndex& index) const {
    const std::optional<Selectable> row = object(index);
    if (!row || !row->item || row->item->itemType() != ItemType::asset) {
        return nullptr;
    }
    return ItemPasteboardItem::make(row->item);
}

void ContentPage::draggingEntered(const QDropEvent&) {
    if (DropOverlay* overlay = dropOverlay()) {
        overlay->showNoKitMessage();
    }
}

Qt::DropAction ContentPage::dragOperation(const QDropEvent& drag) {
    // Qt gives a null source when the drag comes from another application, so the overlay appears
    // only for those. The base page answers IgnoreAction and so accepts no drop.
    setDropOverlayVisible(drag.source() == nullptr);
    return Qt::IgnoreAction;
}

bool ContentPage::performDrop(QDropEvent&) {
    log::warning("Perform drag should be override in subsclasses of DashboardCollectionViewPage");
    setDropOverlayVisible(false);
    return false;
}

// Returns false when the scale is already at its limit, and then nothing is stored or laid out:
// scale 1 with step -1 stays 1. A stored scale above maxScale is brought down to it, so 6 with
// step 1 and a maximum of 4 gives 4. maxScale must be at least 1 for the clamp to be valid.
bool ContentPage::stepDisplayScale(int step, int maxScale) {
    const int scale = Session::preferredDisplayScale();
    const int next = std::clamp(scale + step, 1, maxScale);
    if (next == scale) {
        return false;
    }
    Session::setPreferredDisplayScale(next);
    grid_->relayout();
    return true;
}

void ContentPage::draggingExited() { setDropOverlayVisible(false); }

void ContentPage::copyItem(const QModelIndex& index) { transfer_->copyItem(index); }

// Preview

bool ContentPage::isPreviewing() const { return preview_ != nullptr && preview_->isOpen(); }

void ContentPage::beginEditingNameInInspector() {
    if (inspectorHidden_) {
        return;
    }
    if (auto* panel = qobject_cast<ItemInspector*>(inspector_->currentController())) {
        panel->beginEditingName();
    }
}

void ContentPage::togglePreview() {
    if (isPreviewing()) {
        closePreview();
        return;
    }
    QModelIndexList selected = grid_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return;
    }
    // The selected indexes come in no fixed order. Sorting makes the topmost row the one
    // previewed: of rows 7, 3 and 5, row 3 opens.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    showPreview(selected.front());
}

void ContentPage::showPreview(const QModelIndex& index) {
    if (isPreviewing()) {
        return;
    }
    const std::optional<Selectable> row = object(index);
    if (!row || !row->item || row->item->itemType() != ItemType::asset) {
        return;
    }
    const std::shared_ptr<Asset> asset = row->item->asset();
    // An asset that is not downloaded gets a short message, while a row that is no asset is
    // ignored silently above.
    if (!asset || !asset->isDownloaded()) {
        auto* toast = new Toast(QStringLiteral("Preview unavailable"));
        toast->show(this, ContentPageTransfer::kToastSeconds);
        return;
    }
    // The preview is made on first use and kept, so its two signals are connected only once.
    if (preview_ == nullptr) {
        preview_ = new PreviewView(*this);
        connect(preview_, &PreviewView::moved, this, [this](const QModelIndex& moved) {
            const std::optional<Selectable> shown = object(moved);
            if (shown && shown->item) {
                // While the preview moves from item to item only the item selection follows it;
                // the grid's own selection is brought in line when the preview is dismissed.
                itemSelection_.removeAll();
                itemSelection_.add(shown->item, shown->kit);
            }
        });
        connect(preview_, &PreviewView::dismissed, this, [this] {
            setTitleBarButtonsEnabled(true);
            const QModelIndex current = preview_->currentIndex();
            // A page leaving the screen may have let its rows go before the preview closed.
            if (current.isValid() && current.model() == grid_->model()) {
                // Closing on the row the preview was opened from leaves the grid's scroll position
                // alone.
                if (current != preview_->sourceIndex()) {
                    grid_->scrollTo(current);
                }
                grid_->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
            }
            grid_->setFocus();
        });
    }
    // The buttons stay disabled until the preview's dismissed signal enables them again.
    setTitleBarButtonsEnabled(false);
    preview_->open(index);
}

void ContentPage::setTitleBarButtonsEnabled(bool enabled) {
    for (const std::shared_ptr<Toolbar::Item>& item : toolbar_->items) {
        // Toolbar items whose view is not a button are passed over.
        if (auto* button = qobject_cast<QAbstractButton*>(item->view())) {
            button->setEnabled(enabled);
        }
    }
}

void ContentPage::closePreview(bool animated) {
    if (isPreviewing()) {
        preview_->close(animated);
    }
}

// Climbs to the nearest ContentNavigator and returns null when there is none, so callers have to
// check. A new overlay becomes the navigator's child, not the page's, and so survives this page
// for its neighbours to use. The navigator holds it in a QPointer, so a deleted overlay reads as
// null and is made again.
DropOverlay* ContentPage::dropOverlay() {
    ContentNavigator* navigator = nullptr;
    for (QWidget* up = parentWidget(); up != nullptr && navigator == nullptr; up = up->parentWidget()) {
        navigator = qobject_cast<ContentNavigator*>(up);
    }
    if (navigator == nullptr) {
        return nullptr;
    }
    if (auto* overlay = qobject_cast<DropOverlay*>(navigator->dropOverlay())) {
        return overlay;
    }
    auto* overlay = new DropOverlay(navigator);
    overlay->hide();
    navigator->setDropOverlay(overlay);
    return overlay;
}

void ContentPage::setDropOverlayVisible(bool visible) {
    DropOverlay* overlay = dropOverlay();
    if (overlay == nullptr) {
        return;
    }
    if (visible) {
        // The overlay lives in the navigator's coordinates: a page whose corner lies at (180, 0)
        // there gets an overlay at that point with the page's size. Raising it puts it above its
        // sibling widgets.
        overlay->setGeometry(QRect(mapTo(overlay->parentWidget(), QPoint(0, 0)), size()));
        overlay->raise();
    }
    overlay->setVisible(visible);
}

// Menus

QMenu* ContentPage::contextMenu() {
    SelectionContextMenu built = selectionContextMenu(itemSelection_);
    if (!built.menu) {
        return nullptr;
    }
    QMenu* menu = built.menu.release();
    // Passing the flags again keeps the menu a popup window; setParent() with the parent alone
    // would reset them and embed it in the page.
    menu->setParent(this, menu->windowFlags());
    // The menu deletes itself on closing, and as a child it goes with the page at the latest.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // "Show in Kit" is added only if the selection leads to a place and the page is not already
    // inside that kit. The point is copied into the action, which outlives this function.
    if (const std::optional<NavPoint> point = itemSelection_.navPoint();
        point && built.insertionIndex > 0 && !isInsideKitPageOf(point->scopeKit())) {
        insertMenuAction(
            *menu, built.insertionIndex,
            new ActionMenuItem(
                QStringLiteral("Show in Kit"), [point = *point](ActionMenuItem&) { navigateDashboard(point); }, menu));
    }
    // Validation comes last so that it covers the inserted entry too.
    if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->commandRouter().validateMenu(*menu);
    }
    return menu;
}

// Only the nearest navigator counts; the walk ends there whatever it shows. Kits are compared by
// their IDs, so two objects for the same kit match.
bool ContentPage::isInsideKitPageOf(const std::shared_ptr<ScopeKit>& kit) const {
    if (!kit) {
        return false;
    }
    for (const QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (const auto* navigator = qobject_cast<const ContentNavigator*>(up)) {
            const auto* place = dynamic_cast<const DashboardPageDescription*>(navigator->pageDescription().get());
            const std::shared_ptr<ScopeKit>& shown = place != nullptr ? place->navPoint().scopeKit() : nullptr;
            return shown && shown->kitID() == kit->kitID();
        }
    }
    return false;
}

void ContentPage::openContextMenu(const QPoint& viewportPoint) {
    const QModelIndex index = grid_->indexAt(viewportPoint);
    if (!index.isValid()) {
        if (QMenu* menu = backgroundContextMenu()) {
            popUp(menu, viewportPoint);
        }
        return;
    }
    QItemSelectionModel* selection = grid_->selectionModel();
    // A right-click on a selected row keeps the whole selection for the menu; on another row it
    // selects that row alone.
    if (!selection->isSelected(index)) {
        selection->select(index, QItemSelectionModel::ClearAndSelect);
        // Selecting does not move the current index, and NoUpdate moves it without touching the
        // selection just made.
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    // The menu reads the item selection, which follows the grid's at once.
    if (QMenu* menu = contextMenu()) {
        popUp(menu, viewportPoint);
    }
}

void ContentPage::popUpBadgeMenu(QMenu* menu, QWidget* widget, const QPoint& at) {
    shownMenu_ = menu;
    menu->popup(widget->mapToGlobal(at));
}

// Null means there is nothing to open: for the type badge, and for an error badge without an item
// or without a built menu. An uploading item gets a single disabled line.
QMenu* ContentPage::badgeMenu(const std::shared_ptr<Item>& item, Badge badge) {
    QMenu* menu = nullptr;
    switch (badge) {
    case Badge::error:
        if (std::unique_ptr<QMenu> built = item ? errorContextMenu(item) : nullptr) {
            menu = built.release();
            menu->setParent(this, menu->windowFlags());
        }
        break;
    case Badge::uploading:
        menu = new QMenu(this);
        menu->addAction(QStringLiteral("Waiting to sync"))->setEnabled(false);
        break;
    case Badge::type: break;
    }
    if (menu != nullptr) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
    }
    return menu;
}

bool ContentPage::didClickBadge(const QModelIndex& index, Badge badge, const QPoint& at) {
    const std::optional<Selectable> selected = index.isValid() ? object(index) : std::nullopt;
    if (!selected || selected->kind != Selectable::Kind::item || badge == Badge::type) {
        return false;
    }
    if (QMenu* menu = badgeMenu(selected->item, badge)) {
        popUp(menu, at);
    }
    // The click counts as handled even when no menu could be built for the badge.
    return true;
}

bool ContentPage::assetCell(AssetCell& cell, const BadgeStack::Badge& badge, const QPoint& at) {
    switch (badge.kind) {
    case BadgeStack::Badge::Kind::error: return didClickBadge(cell.index(), Badge::error, at);
    case BadgeStack::Badge::Kind::uploading: return didClickBadge(cell.index(), Badge::uploading, at);
    case BadgeStack::Badge::Kind::type: return didClickBadge(cell.index(), Badge::type, at);
    }
    return false;
}

// Keys

bool ContentPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_) {
        if (event->type() == QEvent::Resize) {
            // Before the grid lays its cells out at the new size (the page's own
            // resize event comes only after its layout has resized the grid).
            liveResizing();
        } else if (event->type() == QEvent::KeyPress) {
            // True stops the key before the grid sees it, false lets the grid handle it as usual.
            // A resize, by contrast, goes on to the base filter below.
            return handleKeyPress(static_cast<QKeyEvent*>(event));
        }
        if (event->type() == QEvent::KeyRelease) {
            return handleKeyRelease(static_cast<QKeyEvent*>(event));
        }
    } else if (watched == grid_->viewport() && event->type() == QEvent::ContextMenu) {
        openContextMenu(static_cast<QContextMenuEvent*>(event)->pos());
        return true;
    }
    return CollectionViewPage::eventFilter(watched, event);
}

bool ContentPage::handleKeyPress(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    // The press only notes whether the grid had the focus; the editing itself waits for the
    // release.
    case Qt::Key_Enter: handleEnter_ = grid_->hasFocus(); return true;
    case Qt::Key_Escape: return true;  // swallowed: nothing above the page may close on it
    case Qt::Key_Space:
        // Ignoring repeats keeps a held Space from opening and closing the preview in turn. With a
        // modifier the key is swallowed without effect.
        if (!event->isAutoRepeat() && event->modifiers() == Qt::NoModifier) {
            togglePreview();
        }
        return true;
    default: return false;
    }
}

bool ContentPage::handleKeyRelease(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A release counts only if its press was noted here, so a Return pressed elsewhere and let go
    // over the grid does nothing. A repeated release clears the mark until the next press sets it,
    // and releasing another key leaves it as it was.
    if (!isReturn || !handleEnter_ || event->isAutoRepeat()) {
        handleEnter_ = handleEnter_ && !isReturn;
        return false;
    }
    handleEnter_ = false;
    // Over an open preview, Return edits the name in the inspector and does not reach the cell
    // behind it.
    if (isPreviewing()) {
        beginEditingNameInInspector();
        return true;
    }
    const QModelIndexList selected = grid_->selectionModel()->selectedIndexes();
    if (selected.size() != 1) {
        return false;  // passed on
    }
    const QModelIndex index = selected.front();
    const std::optional<Selectable> object = this->object(index);
    if (!object) {
        return false;
    }
    if (object->kind != Selectable::Kind::item || !object->kit ||
        !object->kit->can(ScopeKit::Permission::editContent)) {
        return true;  // consumed: nothing to edit here
    }
    if (object->item && isTextItem(object->item->itemType())) {
        // Scrolling first brings the row into view, since editing needs a cell on show.
        grid_->scrollTo(index);
        beginEditingText(index);
        return true;
    }
    if (object->item && object->item->asset()) {
        grid_->scrollTo(index);
        beginRenaming(index);
        return true;
    }
    return false;
}

// Tries the row's cell at once and, if there is none yet, once more on the next turn of the event
// loop. The persistent index follows the row if the model changes meanwhile and turns invalid if
// the row is removed. There is no third attempt.
void ContentPage::beginRenaming(const QModelIndex& index) {
    const auto renameShownCell = [this](const QModelIndex& shown) {
        auto* cells = qobject_cast<CellDelegate*>(grid_->itemDelegate());
        auto* cell = cells != nullptr ? dynamic_cast<AssetCell*>(cells->cellForIndex(shown)) : nullptr;
        if (cell != nullptr) {
            (void)cell->beginEditingName();
        }
        return cell != nullptr;
    };
    if (renameShownCell(index)) {
        return;
    }
    // The row was out of view: its cell exists once the grid has placed it.
    QTimer::singleShot(0, this, [renameShownCell, kept = QPersistentModelIndex(index)] {
        if (kept.isValid()) {
            (void)renameShownCell(kept);
        }
    });
}

void ContentPage::resizeEvent(QResizeEvent* event) {
    // setTitleBarLeftInset() passes null, which must not reach the base class. Placing by the
    // current slide keeps the inspector right even when a resize falls within its animation.
    if (event != nullptr) {
        CollectionViewPage::resizeEvent(event);
    }
    placeInspector(inspectorSlide_);
    liveResizing();
}

void ContentPage::liveResizing() {
    // Thumbnails and the title follow the size once resizing has paused: until then
    // the cells, laid out anew at every step, stretch the pictures they have.
    grid_->setInLiveResize(true);
    UIClock& clock = UIClock::current();
    // Each resize step cancels the waiting timer and starts another, so the work below runs once,
    // kLiveResizeIdle after the last step.
    if (resizeTimer_ != 0) {
        clock.cancel(resizeTimer_);
    }
    resizeTimer_ = clock.singleShot(kLiveResizeIdle, this, [this] {
        // Cleared first, because the timer has fired: a resize caused by the calls below must not
        // try to cancel it.
        resizeTimer_ = 0;
        grid_->setInLiveResize(false);
        updateTitleVisibility(true);
        reloadVisibleThumbnails();
        liveResizeEnded();
    });
}

// State

void ContentPage::saveState() {
    // A pooled page may show another place next: nothing of this one stays over it.
    closePreview(false);
    // Cleared after the preview is closed, because its dismissed handler can select a row in the
    // grid and so fill the item selection again.
    itemSelection_.removeAll();
    if (const std::shared_ptr<PageDescription>& description = pageDescription()) {
        const QModelIndex top = grid_->firstVisibleIndex();
        // The place is stored as a pair of section 0 and row, so row 40 becomes [0, 40]. With no
        // row visible no value is passed.
        description->setValue(top.isValid() ? std::optional<QVariant>(QVariantList{0, top.row()}) : std::nullopt,
                              kTopIndexPath);
        description->setValue(QVariant(inspectorHidden_), kInspectorHidden);
    }
    CollectionViewPage::saveState();
}

void ContentPage::restoreState() {
    CollectionViewPage::restoreState();
    if (const std::shared_ptr<PageDescription>& description = pageDescription()) {
        const std::optional<QVariant> top = description->value(kTopIndexPath);
        const QVariantList pair = top ? top->toList() : QVariantList();
        // A missing or malformed pair, or a grid without a model, leaves the scroll position as it
        // is. So does a saved row for which the grid has no frame.
        if (pair.size() == 2 && grid_->model() != nullptr) {
            const QModelIndex index = grid_->model()->index(pair[1].toInt(), 0);
            const QRect frame = grid_->itemFrame(index);
            if (!frame.isNull()) {
                // The saved row was the first crossing the viewport: it goes back to the top edge.
                grid_->scrollTo(index, QAbstractItemView::PositionAtTop);
                grid_->verticalScrollBar()->setValue(frame.top());
            }
        }
    }
    // A position close to the top goes fully to the top, so that the large title is not left half
    // scrolled: 60 becomes 0, while 100 stays.
    if (grid_->verticalScrollBar()->value() < 100) {
        grid_->verticalScrollBar()->setValue(0);
    }
    restoreInspectorState();
    // Comes after the scrolling, on which it depends. The scroll bar reports only changes, so a
    // position that stayed the same would not have updated the titles.
    updateTitleVisibility(false);
}

}  // namespace plimo::app
