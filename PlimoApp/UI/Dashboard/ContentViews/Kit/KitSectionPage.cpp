/*
 * Shows one kit section's active items in a grid, where text rows can be edited in place, and runs
 * the mode in which items are reordered. restoreState() takes kit and section from the page
 * description, then reloadData() computes the rights and builds or refetches content_, the model
 * that the grid, empty message and item lookups share; saveState() drops that model again. The
 * event filter notes the modifiers and state of a key before the grid handles it, and
 * SelectionFilter passes them to maySelect() to decide which rows a key may take. enterEditMode()
 * pauses the session's sync, so it must be paired with exitEditMode(), which the destructor and
 * saveState() also call.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"

#include <QAbstractButton>
#include <QCursor>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/GallerySource.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

namespace plimo::app {

// applyGridInsets() adds 44 to the left while the insert panel is attached, so lines then start at
// 38 + 44 = 82.
const QMargins KitSectionPage::kSectionInsets = QMargins(38, 0, 38, 48);

namespace {

// Both animated scrolls in goTo() are registered under this key on the grid's vertical scroll bar.
const QString kSectionScrollKey = QStringLiteral("goto-scroll");
// goTo() waits this same time before finishGoTo(), so the selection comes when the scroll should
// have ended; keep one value for both.
constexpr double kSectionScrollDuration = 0.3;

// maySelect() and finishGoTo() test isSupporting() directly; if the idea of a text row changes
// here, change it there too.
bool isSectionTextRow(const Item& item) { return isSupporting(item.itemType()); }
}  // namespace

// Tells the page of changes to its section's name and status.
class KitSectionPage::SectionWatch : public ManagedObjectObserver {
public:
    explicit SectionWatch(KitSectionPage* page) : page_(page) {}
    void observedObject(ObservableManagedObject&, const ChangedValues&) override {
        // The observer is held by a shared pointer and could outlast the page; the QPointer reads
        // null once the page is destroyed.
        if (page_) {
            page_->sectionChanged();
        }
    }

private:
    QPointer<KitSectionPage> page_;
};

// Drops from every selection the rows the page refuses.
class KitSectionPage::SelectionFilter : public QItemSelectionModel {
public:
    SelectionFilter(QAbstractItemModel* model, KitSectionPage* page) : QItemSelectionModel(model, page), page_(page) {}

    // Overriding one select() overload hides the other, so both are declared. This one hands on to
    // the selection overload so that the filtering stands in one place.
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        select(QItemSelection(index, index), command);
    }
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        // Commands without the Select flag, such as Clear or Deselect, add no rows and need no
        // filtering.
        if (!command.testFlag(QItemSelectionModel::Select)) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        // Built row by row, so a range with refused rows keeps the rest: when a reader selects
        // rows 2 to 4 and row 3 is a heading, rows 2 and 4 remain.
        QItemSelection allowed;
        for (const QModelIndex& index : selection.indexes()) {
            if (page_->maySelect(index, page_->keyModifiers_)) {
                allowed.select(index, index);
            }
        }
        if (allowed.isEmpty() && !selection.isEmpty() && page_->keyPressing_) {
            return;  // a key proposed only rows it may not select: nothing changes
        }
        // Outside a key press an empty result still goes to the base class: with ClearAndSelect, a
        // click on a refused row clears the old selection.
        QItemSelectionModel::select(allowed, command);
    }
    // A key that moves onto a row it may not select (a heading or note, without
    // Shift) goes on in its direction to the next row it may; with none, the
    // selection and the keys' place stay where they were.
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        // Mouse moves, moves that select nothing and moves to a permitted row take the normal
        // path; what is left is a key landing on a refused row.
        if (!page_->keyPressing_ || !command.testFlag(QItemSelectionModel::Select) || !index.isValid() ||
            page_->maySelect(index, page_->keyModifiers_)) {
            QItemSelectionModel::setCurrentIndex(index, command);
            return;
        }
        // Going from row 4 to a heading at row 5 gives step 1 and tries row 6 next; going from 4
        // up to 3 gives -1 and tries row 2. Without a current row, currentIndex().row() is -1, so
        // the search runs downwards.
        const int step = index.row() < currentIndex().row() ? -1 : 1;
        for (int row = index.row() + step; row >= 0 && row < model()->rowCount(index.parent()); row += step) {
            const QModelIndex next = model()->index(row, index.column(), index.parent());
            if (page_->maySelect(next, page_->keyModifiers_)) {
                // The base class calls select() above in turn, which checks the row once more with
                // the same modifiers and lets it pass.
                QItemSelectionModel::setCurrentIndex(next, command);
                return;
            }
        }
    }

private:
    KitSectionPage* page_;
};

// The panel and the message view belong to this widget as Qt children, while the search item is
// shared because the toolbar's item list holds it as well. The grid's callbacks are set up before
// any model exists, so they must cope with a null content_.
KitSectionPage::KitSectionPage(QWidget* parent)
    : ContentPage(parent),
      insertPanel_(new InsertPanel(this)),
      searchItem_(std::make_shared<SearchItem>()),
      emptyView_(new KitMessageView(this)),
      editBar_(this, QStringLiteral("sectionEditBar"),
               QStringLiteral("Editing mode: your changes are saved and synced when you press Done (Ctrl+S)"),
               style::accentColor()),
      gallery_(std::make_unique<GallerySource>()) {
    setObjectName(QStringLiteral("kitSection"));
    insertPanel_->setDelegate(this);
    searchItem_->setDelegate(this);
    // Beside the insert panel and the inspector in the smallest window the bar has no
    // room for the full field: the field narrows, the buttons keep their size.
    searchItem_->allowNarrowing(kNarrowSearchWidth);
    // The callbacks read content_ and canEdit_ when they are called, not now, so they stay right
    // after the model is rebuilt or the rights change.
    installKitItemCells(
        *this,
        [this](const QModelIndex& index) {
            return content_ != nullptr && index.isValid()
                       ? std::static_pointer_cast<Item>(content_->object(index.row()))
                       : nullptr;
        },
        [this] { return canEdit_; }, [this](CollectionCell& cell) { bindCell(cell); });
    // The signal carries no position, so the cursor is read and turned into a point relative to
    // the cell, for placing the caret. If the pointer has already left the cell, no point is
    // passed.
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const QPoint at = grid()->viewport()->mapFromGlobal(QCursor::pos());
        const QRect frame = grid()->itemFrame(index);
        (void)beginEditing(index, false,
                           frame.contains(at) ? std::optional<QPoint>(at - frame.topLeft()) : std::nullopt);
    });
    grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A filter sees the grid's key events before the grid does, so keyModifiers_ and keyPressing_
    // are set by the time the grid changes its selection.
    grid()->installEventFilter(this);
    // The message stands where the grid's empty cell would: drops, clicks and the
    // right-click menu over it belong to the grid below.
    emptyView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyView_->hide();
    applyGridInsets();
}

KitSectionPage::~KitSectionPage() {
    // Sync must never stay paused by a page that is gone.
    exitEditMode();
    // The engine is shared and not owned by the page, so animations on the scroll bar are removed
    // while the bar still exists.
    AnimationEngine::shared().removeAll(grid()->verticalScrollBar());
}

KitMessage KitSectionPage::emptyMessage(bool canEdit) {
    if (canEdit) {
        return {QStringLiteral("empty_kit"), kZeroWidthLead + QStringLiteral("Add Assets"),
                kZeroWidthLead + QStringLiteral("Drag & Drop from the Insert Panel to add content."), std::nullopt,
                std::nullopt};
    }
    return {QStringLiteral("empty_lock"), QStringLiteral("Empty Section"),
            QStringLiteral("You don't have permission to create anything."),
            QStringLiteral("Check with the Kit admin if you need to add assets"), std::nullopt};
}

QStringList KitSectionPage::toolbarIdentifiers() const {
    QStringList identifiers;
    for (const std::shared_ptr<Toolbar::Item>& item : toolbar()->items) {
        // Items without an identifier are left out, so positions in this list need not match
        // positions in the toolbar.
        if (item->identifier) {
            identifiers << *item->identifier;
        }
    }
    return identifiers;
}

std::vector<std::shared_ptr<Item>> KitSectionPage::items() const {
    std::vector<std::shared_ptr<Item>> shown;
    if (content_ != nullptr) {
        for (const std::shared_ptr<ManagedObject>& object : content_->objects()) {
            // The static cast holds because rebuildContent() fetches the Item entity and nothing
            // else.
            shown.push_back(std::static_pointer_cast<Item>(object));
        }
    }
    return shown;
}

QModelIndex KitSectionPage::indexOf(const Item& item) const {
    const int row = content_ != nullptr ? content_->row(item) : -1;
    // An item the model does not hold, such as one of another section, gives an invalid index,
    // which goTo() takes as failure.
    return row >= 0 ? content_->index(row) : QModelIndex();
}

bool KitSectionPage::computeCanEdit() const {
    // Version number 0 is the shared draft. A section of version 3, say, is never editable,
    // whatever the kit permits.
    return section_ && kit_ && section_->versionNumber() == 0 && kit_->can(KitPermission::editContent);
}

// Set-up and tear-down

void KitSectionPage::restoreState() {
    restoreInspectorState();
    // A description of another kind leaves kit and section null, and reloadData() then empties the
    // page instead of keeping the previous section.
    const auto* description = dynamic_cast<const KitPageDescription*>(pageDescription().get());
    section_ = description != nullptr ? description->kitSection() : nullptr;
    kit_ = description != nullptr ? description->kit() : nullptr;
    sectionWatch_.reset();
    if (section_) {
        sectionWatch_ = std::make_shared<SectionWatch>(this);
        // The name feeds the title and the status tells that the section was deleted;
        // sectionChanged() handles both.
        section_->addObserver(sectionWatch_, {"name", "status"});
    }
    // Cleared whenever the page is restored, so that a later deletion can hand over again.
    handingOver_ = false;
    canEdit_ = computeCanEdit();
    // Runs before the base class restores its state, so the grid has its model by then.
    reloadData();
    ContentPage::restoreState();
}

void KitSectionPage::saveState() {
    sectionWatch_.reset();
    // Must come before the model is dropped: leaving the mode also updates the visible cells, and
    // these go with the model.
    exitEditMode();
    if (content_ != nullptr) {
        // The grid lets go of the model first. deleteLater() then keeps the object alive until the
        // event loop runs, so a signal it may be sending can finish.
        grid()->setModel(nullptr);
        content_->deleteLater();
        content_ = nullptr;
    }
    ContentPage::saveState();
    searchItem_->clear();
}

void KitSectionPage::rebuildContent() {
    const std::shared_ptr<Session> session = Session::current();
    if (content_ != nullptr) {
        grid()->setModel(nullptr);
        content_->deleteLater();
        content_ = nullptr;
    }
    // With no section or session the grid stays without a model; showEmptyStateIfNeeded() counts a
    // null content_ as empty.
    if (!section_ || !session) {
        return;
    }
    // Rows are limited to active items of this section, so an item that goes to the trash drops
    // out of the fetch. createdAt settles ties: two items with display order 4 follow their
    // creation.
    FetchRequest request(std::string(Item::entityName),
                         equal("section", section_->objectID()) && equal("status", Value(std::string("active"))));
    request.sortDescriptors = {SortDescriptor{"displayOrder", true}, SortDescriptor{"createdAt", true}};
    content_ = new FetchedResultsModel(*session, std::move(request), this);
    // The cells are painted; the model names them for assistive technology.
    content_->setDataProvider([](const ManagedObject& object, int role) {
        const auto* item = dynamic_cast<const Item*>(&object);
        // Other roles get an invalid QVariant, Qt's sign for no data.
        return role == Qt::AccessibleTextRole && item != nullptr ? QVariant(toQString(item->name())) : QVariant();
    });
    // Remembered so that reloadData() can tell whether the model still fits the section or must be
    // rebuilt.
    contentSection_ = section_;
    connect(content_, &FetchedResultsModel::didChangeContent, this, &KitSectionPage::showEmptyStateIfNeeded);
    grid()->setModel(content_);
    // Must follow setModel(), because Qt gives the view a new plain selection model there; set
    // earlier, the filter would be replaced and refused rows could be selected.
    grid()->setSelectionModel(new SelectionFilter(content_, this));
}

// Brings the page in line with its section and the present rights, and may run again at any time
// while shown. Rights come first, since the insert panel, the cells and the empty message all
// depend on canEdit_.
void KitSectionPage::reloadData() {
    if (!section_) {
        if (content_ != nullptr) {
            grid()->setModel(nullptr);
            content_->deleteLater();
            content_ = nullptr;
        }
        toolbar()->items.clear();
        toolbar()->reloadItems();
        canEdit_ = false;
        updateInsertPanel(true);
        setTitle(QString());
        emptyView_->hide();
        return;
    }
    canEdit_ = computeCanEdit();
    // Only a missing model or another section needs a rebuild. A refetch keeps the model and with
    // it the grid's selection model and current selection.
    if (content_ == nullptr || contentSection_ != section_) {
        rebuildContent();
    } else {
        content_->refetch();
        // The cells on show are bound again: to the rights as they are now (renaming,
        // note editing) and to their assets' files (a removed download loads again).
        if (auto* cells = qobject_cast<CellDelegate*>(grid()->itemDelegate())) {
            cells->reloadCells();
        }
    }
    setTitle(toQString(section_->displayName()));
    updateInsertPanel(!canEdit_);
    const auto currentKit = [this] { return kit_; };
    // Made once and reused. The callbacks read kit_ and section_ at each call, so the same items
    // serve whatever section the page shows later.
    if (!optionsItem_) {
        optionsItem_ = makeKitOptionsItem(currentKit, [this] { return section_ ? section_->version() : nullptr; });
        shareItem_ = makeShareKitItem(currentKit);
    }
    searchItem_->identifier = QStringLiteral("search");
    std::vector<std::shared_ptr<Toolbar::Item>> bar{Toolbar::makeFlexibleSpace(), searchItem_};
    if (section_->versionNumber() == 0) {
        bar.push_back(optionsItem_);
    }
    bar.push_back(shareItem_);
    toolbar()->items = std::move(bar);
    toolbar()->reloadItems();
    showEmptyStateIfNeeded();
    ContentPage::reloadData();
}

// Also runs on each content change of the model, so the message goes when the first item arrives
// and returns when the last one leaves.
void KitSectionPage::showEmptyStateIfNeeded() {
    const bool empty = section_ && (content_ == nullptr || content_->rowCount() == 0);
    if (empty) {
        emptyView_->configure(emptyMessage(canEdit_));
        emptyView_->show();
        // raise() puts a widget above its siblings, so the calls run from bottom to top: message,
        // insert panel, title bar, edit bar. In another order the message could cover the
        // controls.
        emptyView_->raise();
        if (insertPanel_->isAttached()) {
            insertPanel_->raise();
        }
        titleBar()->raise();
        if (isEditing_) {
            editBar_.view()->raise();
        }
    } else {
        emptyView_->hide();
    }
}

// Insert panel and insets

void KitSectionPage::updateInsertPanel(bool hidden) {
    // Nothing to do when the panel is already as asked: attached and hidden == false compare equal
    // and return.
    if (insertPanel_->isAttached() == !hidden) {
        return;
    }
    // Comes first because the insets and the edit bar's place below are worked out from
    // isAttached().
    insertPanel_->setPanelHidden(hidden);
    setTitleBarLeftInset(hidden ? kTitleBarInset : kTitleBarInsetWithPanel);
    applyGridInsets();
    placeEditBar();
    if (content_ != nullptr && content_->rowCount() > 0) {
        // The anchor is named before the relayout, so that items moving to other lines do not make
        // the user lose their place.
        grid()->setLayoutAnchor(QPersistentModelIndex(layoutAnchor()));
        grid()->relayout();
    }
}

void KitSectionPage::applyGridInsets() {
    // The panel covers the grid's left edge: the lines start that much further in.
    const int left = insertPanel_->isAttached() ? kGridLeftInsetWithPanel : 0;
    // The grid, the gallery that sizes the cells and the title above them must get the same side
    // insets, or cells would be sized for a different width than the lines have.
    grid()->setSectionInsets(kSectionInsets + QMargins(left, 0, 0, 0));
    gallery_->setSectionInsets(QMarginsF(kSectionInsets + QMargins(left, 0, 0, 0)));
    contentTitleView()->setHorizontalInsets(kSectionInsets.left() + left, kSectionInsets.right());
    // The title bar and the inspector lie over the grid; these insets keep its content clear of
    // them.
    grid()->setContentInsets(kTitleBarHeight, isInspectorHidden() ? 0 : kInspectorWidth);
}

void KitSectionPage::inspectorVisibilityChanged() {
    applyGridInsets();
    placeEmptyView();
    placeEditBar();
}

void KitSectionPage::resizeEvent(QResizeEvent* event) {
    // Taken before the base class handles the new size, while the frames still describe what the
    // user was looking at.
    grid()->setLayoutAnchor(QPersistentModelIndex(layoutAnchor()));
    ContentPage::resizeEvent(event);
    placeEmptyView();
    placeEditBar();
}

void KitSectionPage::placeEditBar() {
    // Under the grid, from the insert panel (whose "Done" it speaks of) to the inspector.
    const int left = insertPanel_->isAttached() ? InsertPanel::kWidth : 0;
    editBar_.place(*this, isInspectorHidden() ? width() : width() - kInspectorWidth, left);
}

void KitSectionPage::placeEmptyView() {
    // Centred on what the grid shows: between the insert panel and the inspector.
    const int left = insertPanel_->isAttached() ? InsertPanel::kWidth : 0;
    const int right = isInspectorHidden() ? width() : width() - kInspectorWidth;
    // The max() calls stop a negative size when panel and inspector together are wider than a
    // small window.
    emptyView_->setGeometry(left, kTitleBarHeight, std::max(0, right - left), std::max(0, height() - kTitleBarHeight));
}

// Edit mode

void KitSectionPage::applyEditModeToCells() {
    if (auto* cells = qobject_cast<CellDelegate*>(grid()->itemDelegate())) {
        // Only cells on show are reached here; bindCell() gives the mode to those bound later.
        for (CollectionCell* cell : cells->visibleCells()) {
            if (auto* note = dynamic_cast<InlineNoteCell*>(cell)) {
                note->setEditMode(isEditing_);
            }
        }
    }
}

void KitSectionPage::enterEditMode() {
    // A second call changes nothing, and a previewing page never pauses sync.
    if (isEditing_ || isPreviewing()) {
        return;
    }
    isEditing_ = true;
    if (const std::shared_ptr<Session> session = Session::current()) {
        // This pauses sync for the whole session, not just for this page, so every way out of the
        // mode has to reach exitEditMode().
        session->setSyncEnabled(false);
    }
    searchItem_->setEnabled(false);
    insertPanel_->setEditing(true);
    // However it began (Ctrl+E, E or a drag held a moment), the mode says that
    // nothing is sent until Done.
    placeEditBar();
    editBar_.view()->show();
    grid()->setDragAutoScroll(true);
    for (const std::shared_ptr<Toolbar::Item>& item : toolbar()->items) {
        // Views that are not buttons, or missing, give null and are skipped; the search field is
        // switched off separately above.
        if (auto* button = qobject_cast<QAbstractButton*>(item->view())) {
            button->setEnabled(false);
        }
    }
    applyEditModeToCells();
}

void KitSectionPage::exitEditMode() {
    const std::shared_ptr<Session> session = Session::current();
    if (!isEditing_ || !session) {
        return;
    }
    // Cleared before the steps below, since applyEditModeToCells() passes this flag on to the
    // cells.
    isEditing_ = false;
    session->setSyncEnabled(true);
    // What was reordered goes out now that sync runs again.
    session->push();
    searchItem_->setEnabled(true);
    insertPanel_->setEditing(false);
    editBar_.view()->hide();
    for (const std::shared_ptr<Toolbar::Item>& item : toolbar()->items) {
        if (auto* button = qobject_cast<QAbstractButton*>(item->view())) {
            button->setEnabled(true);
        }
    }
    applyEditModeToCells();
}

void KitSectionPage::toggleEditing() {
    if (isEditing_) {
        exitEditMode();
    } else {
        enterEditMode();
    }
}

// Rows

std::optional<Selectable> KitSectionPage::object(const QModelIndex& index) const {
    const std::shared_ptr<ManagedObject> shown =
        content_ != nullptr && index.isValid() ? content_->object(index.row()) : nullptr;
    if (!kit_ || !shown) {
        return std::nullopt;
    }
    return Selectable{Selectable::Kind::item,
                      kit_,
                      section_ ? section_->version() : nullptr,
                      std::static_pointer_cast<Item>(shown),
                      {}};
}

bool KitSectionPage::maySelect(const QModelIndex& index, std::optional<Qt::KeyboardModifiers> keyboard) const {
    const std::shared_ptr<ManagedObject> shown =
        content_ != nullptr && index.isValid() ? content_->object(index.row()) : nullptr;
    if (!kit_ || !shown) {
        return false;
    }
    const auto& item = static_cast<const Item&>(*shown);
    if (!isSupporting(item.itemType())) {
        return true;
    }
    // Both are asked: the item itself must belong to the draft, and the user must hold the right
    // to edit.
    if (item.versionNumber() > 0 || !canEdit_) {
        return false;
    }
    if (isEditing_) {
        return true;
    }
    // No modifiers at all means a click or the program, which may select the row. A plain arrow
    // key arrives as an empty set and is refused; with Shift it passes.
    return !keyboard || keyboard->testFlag(Qt::ShiftModifier);
}

QModelIndex KitSectionPage::layoutAnchor() const {
    const QModelIndex first = grid()->firstVisibleIndex();
    if (!first.isValid() || content_ == nullptr || !content_->object(first.row())) {
        return {};
    }
    if (isSectionTextRow(static_cast<const Item&>(*content_->object(first.row())))) {
        return first;
    }
    const QRect firstFrame = grid()->itemFrame(first);
    // An empty frame means there is no position to compare, so the first row itself is the anchor.
    if (firstFrame.isEmpty()) {
        return first;
    }
    std::vector<QModelIndex> row{first};
    for (int next = first.row() + 1; next < content_->rowCount(); ++next) {
        const QModelIndex index = content_->index(next);
        const QRect frame = grid()->itemFrame(index);
        // Items follow each other along a line, so the first one with another top edge ends it.
        if (frame.isEmpty() || frame.top() != firstFrame.top()) {
            break;
        }
        row.push_back(index);
    }
    // Five items on the line give index 2, four give 2 as well, and a single one gives 0.
    return row[row.size() / 2];
}

QSize KitSectionPage::itemSize(const QModelIndex& index, int) const {
    const std::shared_ptr<ManagedObject> shown = content_ != nullptr ? content_->object(index.row()) : nullptr;
    if (index.row() == 0) {
        // Every layout pass starts at the first row: the asset side follows the width.
        gallery_->updateAssetSize(*grid());
    }
    // A row whose object is gone passes null to the gallery, which still has to return a style.
    const GallerySource::ItemStyle style =
        gallery_->size(shown ? static_cast<Item*>(shown.get()) : nullptr, index, *grid());
    return style.size.toSize();
}

FlowGridLayoutSource::Kind KitSectionPage::kind(const QModelIndex& index) const {
    const std::shared_ptr<ManagedObject> shown = content_ != nullptr ? content_->object(index.row()) : nullptr;
    // Asks the gallery in the same way as itemSize(), so a row's kind and size come from the same
    // style.
    const GallerySource::ItemStyle style =
        gallery_->size(shown ? static_cast<Item*>(shown.get()) : nullptr, index, *grid());
    return style.kind == GallerySource::ItemStyle::Kind::spanning ? Kind::fullWidth : Kind::item;
}

bool KitSectionPage::eventFilter(QObject* watched, QEvent* event) {
    // The release is swallowed only if a running drag accepts it as the command for edit mode;
    // otherwise E is treated like any other key below.
    if (watched == grid() && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_E && enterEditModeFromDrag()) {
        return true;
    }
    if (watched == grid() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        // Selection made while this key is handled is keyboard selection; the next
        // turn of the event loop ends it.
        keyModifiers_ = static_cast<QKeyEvent*>(event)->modifiers();
        // A press moves the grid by key until its release, or the next turn at most.
        keyPressing_ = event->type() == QEvent::KeyPress;
        // A zero timer fires once the event loop is reached again, after the grid has handled this
        // key. Without the reset, a later click would be judged by the rules for keys.
        QTimer::singleShot(0, this, [this] {
            keyModifiers_.reset();
            keyPressing_ = false;
        });
    }
    return ContentPage::eventFilter(watched, event);
}

// Headings and notes

void KitSectionPage::bindCell(CollectionCell& cell) {
    // Covers cells as they are bound, so one that scrolls into view during edit mode starts in the
    // right mode.
    if (auto* note = dynamic_cast<InlineNoteCell*>(&cell)) {
        note->setDelegate(this);
        note->setEditMode(isEditing_);
    }
}

bool KitSectionPage::beginEditing(const QModelIndex& index, bool selectAll, std::optional<QPoint> clickAt) {
    const std::shared_ptr<ManagedObject> shown =
        content_ != nullptr && index.isValid() ? content_->object(index.row()) : nullptr;
    if (!canEdit_ || !shown || !isTextItem(static_cast<const Item&>(*shown).itemType())) {
        return false;
    }
    auto* cells = qobject_cast<CellDelegate*>(grid()->itemDelegate());
    // The editor lives in the cell, so a row without a cell at the moment cannot be edited and the
    // result is false.
    auto* note = cells != nullptr ? dynamic_cast<InlineNoteCell*>(cells->cellForIndex(index)) : nullptr;
    return note != nullptr && note->beginEditing(selectAll, clickAt);
}

void KitSectionPage::beginEditingText(const QModelIndex& index) { (void)beginEditing(index, false); }

void KitSectionPage::inlineNoteCellDidBeginEditing(InlineNoteCell& cell) {
    const QModelIndex index = cell.index();
    QItemSelectionModel* selection = grid()->selectionModel();
    // A row that is already selected keeps the selection as it is, including other selected rows.
    if (!index.isValid() || selection == nullptr || selection->isSelected(index)) {
        return;
    }
    // The editor opens from a click or a command, never as keyboard selection.
    const std::optional<Qt::KeyboardModifiers> keys = std::exchange(keyModifiers_, std::nullopt);
    selection->select(index, QItemSelectionModel::ClearAndSelect);
    keyModifiers_ = keys;
    grid()->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void KitSectionPage::inlineNoteCellDidChangeText(InlineNoteCell& cell, const QString& text) {
    const std::shared_ptr<Item> item = cell.item();
    // The item may have been deleted while its editor was open; then there is nothing to write to.
    if (!item || !item->isValid() || !isTextItem(item->itemType())) {
        return;
    }
    // Held as editing content while typing; inlineNoteCellDidEndEditing() commits it.
    item->setEditingContent(toStdString(text));
    // The row's height follows the text.
    grid()->scheduleRelayout();
}

void KitSectionPage::inlineNoteCellDidEndEditing(InlineNoteCell& cell) {
    const std::shared_ptr<Item> item = cell.item();
    if (!item || !item->isValid() || !isTextItem(item->itemType())) {
        return;
    }
    if (item->commitEditingContent()) {
        // What is stored differs from what was typed: the cell shows it again.
        cell.configure(item, canEdit_);
    }
    grid()->scheduleRelayout();
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->push();
    }
}

// Navigation

bool KitSectionPage::goTo(const SubNavPoint& target, bool animated) {
    const auto* point = std::get_if<KitNavPoint>(&target);
    if (point == nullptr) {
        return false;
    }
    if (point->kind == KitNavPoint::Kind::section) {
        // Another section is not this page's to show: false is returned and nothing scrolls.
        if (!point->kitSection || point->kitSection != section_) {
            return false;
        }
        if (animated) {
            AnimationEngine::shared().add(
                grid()->verticalScrollBar(), kSectionScrollKey, "value",
                std::make_unique<BasicAnimation>(std::nullopt, QVariant(0), kSectionScrollDuration));
        } else {
            grid()->verticalScrollBar()->setValue(0);
        }
        return true;
    }
    if (point->kind != KitNavPoint::Kind::item || !point->kitItem) {
        return false;
    }
    const QModelIndex index = indexOf(*point->kitItem);
    if (!index.isValid()) {
        return false;
    }
    // Row 499 still animates and row 500 jumps, whatever the caller asked for.
    const bool animate = animated && index.row() < kAnimatedScrollLimit;
    // Sent before the bar moves, and with the mode really used, not the one requested.
    emit scrollStarted(index, animate);
    if (!animate) {
        grid()->scrollTo(index, QAbstractItemView::EnsureVisible);
        finishGoTo(index, animated);
        return true;
    }
    // Where the plain scroll would end, reached by an animation from here.
    QScrollBar* bar = grid()->verticalScrollBar();
    const int from = bar->value();
    // The target is found by making the jump and undoing it: from 200, scrollTo() may land on 950;
    // the bar returns to 200 and is animated to 950. For a row already in full view both values
    // are equal.
    grid()->scrollTo(index, QAbstractItemView::EnsureVisible);
    const int to = bar->value();
    bar->setValue(from);
    // The model may change or the page may go during the scroll. The persistent index follows its
    // row or turns invalid, and the QPointer turns null.
    QPersistentModelIndex kept(index);
    QPointer<KitSectionPage> self(this);
    AnimationEngine::shared().add(bar, kSectionScrollKey, "value",
                                  std::make_unique<BasicAnimation>(std::nullopt, QVariant(to), kSectionScrollDuration));
    UIClock::current().singleShot(kSectionScrollDuration, this, [self, kept, animated] {
        if (self && kept.isValid()) {
            self->finishGoTo(kept, animated);
        }
    });
    return true;
}

void KitSectionPage::finishGoTo(const QModelIndex& index, bool) {
    const std::shared_ptr<ManagedObject> shown = content_ != nullptr ? content_->object(index.row()) : nullptr;
    if (!shown || isSupporting(static_cast<const Item&>(*shown).itemType())) {
        return;  // a heading or note is scrolled to, not selected
    }
    grid()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    QPersistentModelIndex kept(index);
    QPointer<KitSectionPage> self(this);
    // Waits 0.25 s after the selection, so after an animated scroll the pop comes about 0.3 + 0.25
    // = 0.55 s from its start. The row may go in that time too, hence the second check.
    UIClock::current().singleShot(kPopDelay, this, [self, kept] {
        if (self && kept.isValid()) {
            emit self->itemPopped(kept);
        }
    });
}

void KitSectionPage::sectionChanged() {
    if (!section_) {
        return;
    }
    setTitle(toQString(section_->displayName()));
    // handingOver_ keeps further changes of a deleted section from going back a page again.
    if (section_->trashStatus() == TrashStatus::active || handingOver_) {
        return;
    }
    log::info("Section deleted while viewing");
    // Set before any navigation, which could itself cause another notification.
    handingOver_ = true;
    auto* pages = qobject_cast<PageController*>(parentWidget());
    // Looks up through the ancestors for the nearest page controller; without one there is nowhere
    // to go.
    for (QWidget* up = parentWidget(); pages == nullptr && up != nullptr; up = up->parentWidget()) {
        pages = qobject_cast<PageController*>(up);
    }
    if (pages == nullptr) {
        return;
    }
    // Collected before navigating, because leaving may destroy this page. The closure below holds
    // the guarded kit page and the version, and not this page.
    QPointer<KitController> kitPage(hostingKitController(*this));
    const std::shared_ptr<KitVersion> version = section_->version();
    const auto showVersion = [kitPage, version] {
        if (kitPage && version) {
            kitPage->goTo(SubNavPoint(KitNavPoint::version(version)), false);
        }
    };
    if (pages->previousPage()) {
        // The version is opened in the completion callback, once the step back is over: from
        // cursor 3 to page 2, then to the version.
        pages->goTo(pages->cursor() - 1, false, [showVersion](bool) { showVersion(); });
    } else {
        showVersion();
    }
}

// Search

void KitSectionPage::searchItemDidPressReturn(SearchItem& item) {
    const QString text = item.textField()->text();
    auto* pages = qobject_cast<PageController*>(parentWidget());
    for (QWidget* up = parentWidget(); pages == nullptr && up != nullptr; up = up->parentWidget()) {
        pages = qobject_cast<PageController*>(up);
    }
    // Trimming serves only to detect a blank text; the search gets the text as typed. Blank input,
    // or a page without kit, section or controller, just returns the focus to the grid.
    if (!text.trimmed().isEmpty() && kit_ && section_ && pages != nullptr) {
        pages->push(KitPageDescription::search(kit_, section_->version(), toStdString(text)));
        return;
    }
    grid()->setFocus();
}

void KitSectionPage::searchItemDidCancel(SearchItem&) { grid()->setFocus(); }

}  // namespace plimo::app
