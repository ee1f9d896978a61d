// The section page as a drop target and as the source of drags: what may be
// dragged and written, the insertion bar, the drop routes and the reorder hint.
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"

#include <QDropEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <algorithm>

#include "Platform/Pasteboard/PasteboardWriter.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/SupportingItemPaseboardItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/Pasteboard/QtDragInfo.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DropOverlay.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/GallerySource.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardImports.hpp"

namespace plimo::app {

namespace {

// A drag's number for the framework's import cache: one per drag over the grid.
std::int64_t sectionDropIdentity = 0;

}  // namespace

// Callers pass rows from Qt indexes, from a remembered drop target and from neighbour sums such as
// last + 1. A row outside the model, or a page without a model, gives null, which callers read as
// "no item".
std::shared_ptr<Item> KitSectionPage::itemAtRow(int row) const {
    if (content_ == nullptr || row < 0 || row >= content_->rowCount()) {
        return nullptr;
    }
    // The cast is not checked at run time, so the model must hold nothing but Item objects.
    return std::static_pointer_cast<Item>(content_->object(row));
}

// Looks the row up afresh on each call, so the answer follows the model if rows shift during a
// drag. Null for the other target kinds.
std::shared_ptr<Item> KitSectionPage::targetItem() const {
    return target_.kind == SectionDropTarget::Kind::insertBefore ? itemAtRow(target_.row) : nullptr;
}

bool KitSectionPage::shouldBeginDrag(const QModelIndex& index, Qt::KeyboardModifiers modifiers) {
    const std::shared_ptr<Item> item = itemAtRow(index.row());
    if (!item) {
        return false;
    }
    // Headings, notes and unknown items: only where they can be put back.
    if (!canEdit_ && isSupporting(item->itemType())) {
        return false;
    }
    return ContentPage::shouldBeginDrag(index, modifiers);
}

// Follows the same rule as shouldBeginDrag: supporting items can be written only by someone who
// may edit. A null result means there is nothing to write for that row.
std::shared_ptr<PasteboardWriter> KitSectionPage::pasteboardWriter(const QModelIndex& index) const {
    const std::shared_ptr<Item> item = itemAtRow(index.row());
    if (!item) {
        return nullptr;
    }
    if (isSupporting(item->itemType())) {
        return canEdit_ ? SupportingItemPaseboardItem::make(item) : nullptr;
    }
    return ContentPage::pasteboardWriter(index);
}

// Two signs are accepted because one may be missing: the flag holds from dragSessionWillBegin to
// dragSessionEnded even when the event names no source, and the source check compares with the
// grid's viewport.
bool KitSectionPage::isOwnDrag(const QDropEvent& drag) const {
    return ownDragRunning_ || (drag.source() != nullptr && drag.source() == grid()->viewport());
}

// Resets the target, the bar and the overlay together, so that a later performDrop cannot act on a
// place that is no longer shown.
void KitSectionPage::clearDropTarget() {
    target_ = {};
    if (insertionBar_ != nullptr) {
        insertionBar_->hide();
    }
    setDropOverlayVisible(false);
}

// The target's bar is given in content coordinates. With the grid scrolled by 300, a bar at y 500
// is placed at y 200 in the viewport. A target without a bar is still stored and stays valid for
// the drop; only the bar is hidden.
void KitSectionPage::showDropTarget(const SectionDropTarget& target) {
    target_ = target;
    if (!target.bar) {
        if (insertionBar_ != nullptr) {
            insertionBar_->hide();
        }
        return;
    }
    if (insertionBar_ == nullptr) {
        // Built once, on first need, and owned by the viewport. It lies over the cells, so it must
        // let mouse events through to them.
        insertionBar_ = new QWidget(grid()->viewport());
        insertionBar_->setObjectName(QStringLiteral("insertionBar"));
        insertionBar_->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* shadow = new QGraphicsDropShadowEffect(insertionBar_);
        shadow->setBlurRadius(2);
        shadow->setOffset(0, 0);
        shadow->setColor(QColor(0, 0, 0, 77));
        insertionBar_->setGraphicsEffect(shadow);
        // Coloured at once: the first drag over the section enters before the bar exists.
        paintInsertionBar();
    }
    // Moved at once, never animated, so the bar keeps up with the pointer.
    insertionBar_->setGeometry(target.bar->translated(0, -grid()->verticalScrollBar()->value()));
    insertionBar_->show();
    // Sibling widgets created after the bar stack above it, so it is raised each time it is shown.
    insertionBar_->raise();
}

// Must run before performDrop for the same drag: it forgets the previous target and draws the
// identity that the drop later hands to QtDragInfo.
void KitSectionPage::draggingEntered(const QDropEvent& drag) {
    target_ = {};
    sectionDropIdentity = QtDragInfo::nextIdentity();
    // Qt gives a null source for drags from other applications. The flag rules out the page's own
    // drags that arrive without a source.
    const bool fromOutside = drag.source() == nullptr && !ownDragRunning_;
    if (isPreviewing() && fromOutside) {
        closePreview();
    }
    grid()->setDragAutoScroll(isEditing_ || (fromOutside && canEdit_));
    if (DropOverlay* overlay = dropOverlay()) {
        // A version number above 0 refuses the drop with a pointer to the draft, but only for
        // people who could edit the content there; everyone else gets the overlay's text for the
        // kit.
        if (section_ && section_->versionNumber() > 0 && kit_ && kit_->can(KitPermission::editContent)) {
            overlay->showRefusal(QStringLiteral("Released Version"),
                                 QStringLiteral("Open the shared draft to make changes"));
        } else {
            overlay->configure(kit_);
        }
    }
    // The theme may have changed since the bar was last used, so its colour is read again for each
    // drag.
    if (insertionBar_ != nullptr) {
        paintInsertionBar();
    }
}

// Needs an existing bar; both callers make sure of that first. HexArgb keeps the alpha channel of
// the theme colour.
void KitSectionPage::paintInsertionBar() {
    const QColor primary = ThemeManager::shared().current()->primaryColor();
    insertionBar_->setStyleSheet(
        QStringLiteral("background-color: %1; border-radius: 2px;").arg(primary.name(QColor::HexArgb)));
}

// The answer depends on where the drag comes from. An insert tile gives a move if the page may be
// edited, the page's own items also need edit mode, and other drags from within the application
// are refused. A drag from outside gives a copy if the page may be edited.
Qt::DropAction KitSectionPage::dragOperation(const QDropEvent& drag) {
    if (isPreviewing()) {
        clearDropTarget();
        return Qt::IgnoreAction;
    }
    const std::optional<CatalogCreationType> insert =
        drag.mimeData() != nullptr ? dragInsertType(*drag.mimeData()) : std::nullopt;
    // Insert tiles carry no source in every drag loop; their kind says they are ours.
    const bool fromApplication = drag.source() != nullptr || ownDragRunning_ || insert.has_value();
    Qt::DropAction operation = Qt::IgnoreAction;
    if (fromApplication) {
        // The edit mode is read on every call, so a drag of the page's own items that is refused
        // at first is accepted once E has switched editing on, without starting over.
        if (!canEdit_ || (!insert && !(isEditing_ && isOwnDrag(drag)))) {
            clearDropTarget();
            return Qt::IgnoreAction;
        }
        operation = Qt::MoveAction;
    } else {
        if (!canEdit_) {
            // clearDropTarget is not used here because it would also hide the overlay, which has
            // to stay up to explain the refusal.
            target_ = {};
            if (insertionBar_ != nullptr) {
                insertionBar_->hide();
            }
            setDropOverlayVisible(true);
            return Qt::IgnoreAction;
        }
        operation = Qt::CopyAction;
    }
    return placeDropTarget(drag, operation);
}

Qt::DropAction KitSectionPage::placeDropTarget(const QDropEvent& drag, Qt::DropAction operation) {
    // The pointer arrives in viewport coordinates while the row frames are in content coordinates.
    // At y 120 with the grid scrolled by 400, the place looked up is y 520.
    const QPoint at = drag.position().toPoint() + QPoint(0, grid()->verticalScrollBar()->value());
    const int count = content_ != nullptr ? content_->rowCount() : 0;
    if (count == 0) {
        // Where the first item would go: below the large title, inside the section's insets (the
        // empty-state message spans the whole page and says nothing about that place).
        const QPoint belowTitle = contentTitleView()->mapToGlobal(QPoint(0, contentTitleView()->height()));
        // The scroll offset is added because showDropTarget subtracts it again when it places the
        // bar.
        const int titleBottom =
            grid()->viewport()->mapFromGlobal(belowTitle).y() + grid()->verticalScrollBar()->value();
        const QPoint origin(grid()->sectionInsets().left(), titleBottom + grid()->sectionInsets().top());
        showDropTarget(emptySectionDropTarget(origin, static_cast<int>(gallery_->assetSize().width())));
        setDropOverlayVisible(false);
        return Qt::CopyAction;
    }
    const auto bandRow = [this](const QModelIndex& index) {
        return SectionBandRow{index.row(), grid()->itemFrame(index), kind(index) == Kind::fullWidth};
    };
    // Below the content there is no row under the pointer, so the last row stands in and the
    // target is worked out from it.
    if (at.y() > grid()->contentHeight()) {
        const SectionBandRow last = bandRow(content_->index(count - 1));
        if (!last.frame.isEmpty()) {
            showDropTarget(sectionDropTargetAt(last, at, true, count));
        }
        setDropOverlayVisible(false);
        return operation;
    }
    std::vector<SectionBandRow> band;
    for (const QModelIndex& index : grid()->indexesInBand(at.y(), kSectionDropSlop)) {
        band.push_back(bandRow(index));
    }
    // The choice among the nearby rows is left to sectionDropTarget. When it finds no place, the
    // old target is cleared too, so letting go there drops nothing.
    const SectionDropTarget target = sectionDropTarget(band, at, count);
    if (target.kind == SectionDropTarget::Kind::none) {
        clearDropTarget();
        return Qt::IgnoreAction;
    }
    showDropTarget(target);
    setDropOverlayVisible(false);
    return operation;
}

void KitSectionPage::draggingExited() {
    clearDropTarget();
    if (dragToast_) {
        dragToast_->hide();
    }
}

bool KitSectionPage::performDrop(QDropEvent& drop) {
    // Copied first, because clearDropTarget empties target_.
    const SectionDropTarget target = target_;
    clearDropTarget();
    DashboardController* dashboard = DashboardController::current();
    if (dashboard == nullptr || !section_ || isPreviewing()) {
        return false;
    }
    const std::optional<CatalogCreationType> insert =
        drop.mimeData() != nullptr ? dragInsertType(*drop.mimeData()) : std::nullopt;
    // Resolved to an item straight away. A row number could mean another item once the steps below
    // change the section; null means there is no item to go before.
    const std::shared_ptr<Item> anchor =
        target.kind == SectionDropTarget::Kind::insertBefore ? itemAtRow(target.row) : nullptr;
    // Insert tiles are tested before the source, since a tile that carries none would otherwise
    // fall through to the import of outside content.
    if (insert) {
        Session::trackEvent("Insert Item", {{"type", toStdString(rawValue(*insert))}});
        if (target.kind == SectionDropTarget::Kind::none) {
            return false;
        }
        beginCreation(*insert, anchor);
        return true;
    }
    // A drag from inside the application ends in this branch, whether accepted or not, and so
    // never reaches the import below.
    if (drop.source() != nullptr || ownDragRunning_) {
        if (!isEditing_ || !isOwnDrag(drop)) {
            return false;
        }
        Session::trackEvent("Reordered Items");
        if (target.kind == SectionDropTarget::Kind::none) {
            return false;
        }
        // The dragged items as they are now: a merge during the drag may have
        // removed some or moved them elsewhere, and the rows have moved with it.
        std::vector<std::shared_ptr<Item>> moving;
        for (const std::weak_ptr<Item>& weak : draggedItems_) {
            const std::shared_ptr<Item> item = weak.lock();
            if (item && item->isValid() && item->section() == section_ && item->trashStatus() == TrashStatus::active) {
                moving.push_back(item);
            }
        }
        AssetImport import;
        import.addItems(moving);
        import.moveItems(*section_, anchor);
        // The move is made before the push, so the push can carry it. Without a current session
        // the push is left out.
        if (const std::shared_ptr<Session> session = Session::current()) {
            session->push();
        }
        return true;
    }
    if (!canEdit_ || target.kind == SectionDropTarget::Kind::none) {
        return false;
    }
    Session::trackEvent("Added assets", {{"target", "Gallery"}});
    // The identity was drawn in draggingEntered, so this import belongs to the drag that entered
    // the grid.
    const QtDragInfo info(drop.mimeData(), sectionDropIdentity);
    dashboard->imports().processImport(AssetImport::from(info), section_, anchor);
    return true;
}

// The reorder hint

void KitSectionPage::dragSessionWillBegin(const QModelIndexList& rows) {
    // Indexes may come in the order they were selected, so rows 7, 2, 5 are sorted to 2, 5, 7 and
    // the items keep their order when dropped. They are kept as weak pointers, which lets
    // performDrop notice items that vanished meanwhile.
    draggedItems_.clear();
    QModelIndexList sorted = rows;
    std::sort(sorted.begin(), sorted.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : sorted) {
        if (const std::shared_ptr<Item> item = itemAtRow(row.row())) {
            draggedItems_.push_back(item);
        }
    }
    ownDragRunning_ = true;
    // Each drag gets its own number, by which the hint's timers recognise their drag.
    showReorderHint(++dragNumber_);
}

void KitSectionPage::dragSessionEnded() {
    ownDragRunning_ = false;
    draggedItems_.clear();
    clearDropTarget();
    // A hint not yet shown goes too: no edit mode after its drag is over.
    if (dragToast_) {
        Toast* hint = dragToast_;
        // Cleared before hide(), so toastWillHide no longer matches this toast and the page has
        // already let go of it.
        dragToast_ = nullptr;
        hint->hide();
        // Gone once it has slid out.
        UIClock::current().singleShot(Toast::kAnimationDuration * 2, hint, [hint] { hint->deleteLater(); });
    }
}

void KitSectionPage::showReorderHint(int dragNumber) {
    if (isPreviewing() || isEditing_ || dragToast_ || !canEdit_) {
        return;
    }
    auto* hint = new Toast(QStringLiteral("Press E to reorder"));
    hint->setParent(this);
    hint->hide();
    hint->setObjectName(QStringLiteral("reorderHint"));
    hint->setDelegate(this);
    hint->tag = dragNumber;
    dragToast_ = hint;
    // Both timers may outlive their drag, so each checks the toast's tag first. If drag 4 has
    // ended and drag 5 has its own hint, the timers of drag 4 find tag 5 and do nothing. A hint
    // that has already gone also stops the switch to edit mode.
    QPointer<KitSectionPage> self(this);
    UIClock::current().singleShot(kReorderHintDelay, this, [self, dragNumber] {
        if (self && self->dragToast_ && self->dragToast_->tag == dragNumber) {
            self->dragToast_->show(self, kReorderHintDuration);
        }
    });
    UIClock::current().singleShot(kReorderEditModeDelay, this, [self, dragNumber] {
        if (self && self->dragToast_ && self->dragToast_->tag == dragNumber) {
            self->enterEditModeFromDrag();
        }
    });
}

// Reached from the hint's timer and from the E key, so it tests the state again itself. The result
// tells keyReleaseEvent whether the key was used; outside a drag it is false and the key goes on
// to the base class.
bool KitSectionPage::enterEditModeFromDrag() {
    if (isPreviewing() || isEditing_ || !canEdit_ || !ownDragRunning_) {
        return false;
    }
    enterEditMode();
    if (dragToast_) {
        dragToast_->hide();
    }
    return true;
}

void KitSectionPage::toastWillShow(Toast& toast) {
    if (toast.objectName() == QStringLiteral("reorderHint")) {
        dragToast_ = &toast;
    }
}

void KitSectionPage::toastWillHide(Toast& toast) {
    // Compared by pointer, so a late notice from an earlier toast does not drop the hint of the
    // current drag.
    if (dragToast_ == &toast) {
        dragToast_ = nullptr;
    }
}

void KitSectionPage::keyReleaseEvent(QKeyEvent* event) {
    // The drag loop may deliver keys to the page rather than the grid: E and Ctrl+E
    // both enter edit mode while a drag of the page's items runs.
    if (event->key() == Qt::Key_E && enterEditModeFromDrag()) {
        event->accept();
        return;
    }
    ContentPage::keyReleaseEvent(event);
}

}  // namespace plimo::app
