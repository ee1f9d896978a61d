/*
 * Keeps a set of live cells matched to the grid's visible rows and moves cells between that set
 * and pools kept by reuse identifier. The grid's range and layout signals lead to syncCells(),
 * which recycles cells that left, repositions those that stay and dequeues cells for new rows.
 * Painting, mouse events and editor calls then find their cell through its persistent index. Owner
 * callbacks and cell hooks run in the middle of this work, so the order of state changes matters
 * throughout.
 */
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"

#include <QEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"

namespace plimo::app {

CellDelegate::CellDelegate(FlowGridView* grid) : QStyledItemDelegate(grid), grid_(grid) {
    // Setting the delegate does not give the grid ownership; the parent passed to the base
    // constructor does.
    grid->setItemDelegate(this);
    connect(grid, &FlowGridView::visibleRangeChanged, this, &CellDelegate::syncCells);
    connect(grid, &FlowGridView::layoutUpdated, this, &CellDelegate::syncCells);
    connect(grid, &FlowGridView::selectionUpdated, this, &CellDelegate::updateSelection);
    connect(grid, &FlowGridView::destroying, this, [this] { gridDying_ = true; });
}

CellDelegate::~CellDelegate() = default;

void CellDelegate::registerCell(const QString& reuseIdentifier, Factory factory) {
    if (defaultIdentifier_.isEmpty()) {
        defaultIdentifier_ = reuseIdentifier;
    }
    factories_[reuseIdentifier] = std::move(factory);
}

void CellDelegate::setIdentifierForIndex(IdentifierForIndex identifierForIndex) {
    identifierForIndex_ = std::move(identifierForIndex);
}

void CellDelegate::setConfigure(Configure configure) { configure_ = std::move(configure); }

QString CellDelegate::identifierFor(const QModelIndex& index) const {
    return identifierForIndex_ ? identifierForIndex_(index) : defaultIdentifier_;
}

CollectionCell* CellDelegate::cellForIndex(const QModelIndex& index) const {
    if (!index.isValid()) {
        return nullptr;
    }
    // A linear search is enough because live_ holds about a screenful of cells. The stored index
    // is persistent, so it follows its row when rows are inserted or removed above it.
    for (const std::unique_ptr<CollectionCell>& cell : live_) {
        if (cell->index_ == index) {
            return cell.get();
        }
    }
    return nullptr;
}

std::vector<CollectionCell*> CellDelegate::visibleCells() const {
    std::vector<CollectionCell*> cells;
    cells.reserve(live_.size());
    for (const std::unique_ptr<CollectionCell>& cell : live_) {
        cells.push_back(cell.get());
    }
    // live_ is in order of arrival: with rows 5 to 8 live, scrolling up appends row 4 at the end,
    // and the sort puts it first.
    std::sort(cells.begin(), cells.end(),
              [](const CollectionCell* a, const CollectionCell* b) { return a->index_.row() < b->index_.row(); });
    return cells;
}

std::size_t CellDelegate::pooledCellCount() const {
    std::size_t count = 0;
    for (const auto& [identifier, pool] : pools_) {
        count += pool.size();
    }
    return count;
}

// Takes a pooled cell of this identifier if there is one, else makes one with its factory; an
// unregistered identifier gives null. A new widget stays hidden until place() has given it a
// position.
std::unique_ptr<CollectionCell> CellDelegate::dequeue(const QString& identifier) {
    std::vector<std::unique_ptr<CollectionCell>>& pool = pools_[identifier];
    if (!pool.empty()) {
        std::unique_ptr<CollectionCell> cell = std::move(pool.back());
        pool.pop_back();
        return cell;
    }
    const auto factory = factories_.find(identifier);
    if (factory == factories_.end()) {
        return nullptr;
    }
    std::unique_ptr<CollectionCell> cell = factory->second();
    cell->reuseIdentifier_ = identifier;
    cell->delegate_ = this;
    if (QWidget* view = cell->view()) {
        view->setParent(grid_->viewport());
        view->hide();
    }
    return cell;
}

void CellDelegate::recycle(std::unique_ptr<CollectionCell> cell) {
    // A pooled cell must not stay the pressed one, or the next release would change a cell that
    // shows no row.
    if (highlighted_ == cell.get()) {
        highlighted_ = nullptr;
    }
    // Must come before the index is cleared below, since the grid finds the open editor by index.
    endEditing(*cell);
    // Through the setters, while the cell still shows its row: cells keep a look of
    // their own (a frame, a hidden name) that only their setters put back.
    if (cell->selected_) {
        cell->setSelected(false, false);
    }
    if (cell->highlighted_) {
        cell->setHighlighted(false, false);
    }
    cell->prepareForReuse();
    if (QWidget* view = cell->view()) {
        view->hide();
    }
    // An invalid index keeps the pooled cell from being matched to a row and releases its hold on
    // the model.
    cell->index_ = QPersistentModelIndex();
    cell->frame_ = QRect();
    const QString identifier = cell->reuseIdentifier_;
    pools_[identifier].push_back(std::move(cell));
}

void CellDelegate::place(CollectionCell& cell) const {
    if (QWidget* view = cell.view()) {
        // Frames are in the coordinates of the scrolled content: a frame top of 500 with the
        // scroll bar at 480 puts the widget at 20 in the viewport.
        view->setGeometry(cell.frame_.translated(0, -grid_->verticalScrollBar()->value()));
        view->show();
    }
}

void CellDelegate::syncCells() {
    if (syncing_) {
        return;  // a hook changed the grid while the cells were being brought in line
    }
    syncing_ = true;
    const std::optional<std::pair<int, int>> range = grid_->visibleRange();
    QAbstractItemModel* model = grid_->model();

    // Cells whose rows left the viewport, were removed or belong to an old model.
    std::vector<std::unique_ptr<CollectionCell>> kept;
    kept.reserve(live_.size());
    std::vector<std::unique_ptr<CollectionCell>> leaving;
    for (std::unique_ptr<CollectionCell>& cell : live_) {
        // A removed row leaves its persistent index invalid. A cell also leaves when its row now
        // asks for another identifier, and the last pass then dequeues one of the right kind.
        const int row = cell->index_.row();
        const bool shown = cell->index_.isValid() && cell->index_.model() == model && range && row >= range->first &&
                           row <= range->second && identifierFor(cell->index_) == cell->reuseIdentifier_;
        (shown ? kept : leaving).push_back(std::move(cell));
    }
    // Restored before recycling, because cell hooks may look cells up and the old live_ holds only
    // moved-out null pointers by now.
    live_ = std::move(kept);
    for (std::unique_ptr<CollectionCell>& cell : leaving) {
        recycle(std::move(cell));
    }

    for (std::unique_ptr<CollectionCell>& cell : live_) {
        const QRect frame = grid_->itemFrame(cell->index_);
        if (frame != cell->frame_) {
            cell->applyLayoutAttributes(frame, false);
        }
        // Needed even when the frame is unchanged, since scrolling alone moves the widget within
        // the viewport.
        place(*cell);
    }

    std::vector<CollectionCell*> arrived;
    if (range && model != nullptr) {
        // Both ends are included: for a range of 3 to 6 with cells on rows 4 to 6, only row 3 gets
        // a new cell.
        for (int row = range->first; row <= range->second; ++row) {
            const QModelIndex index = model->index(row, 0, grid_->rootIndex());
            if (cellForIndex(index) != nullptr) {
                continue;
            }
            std::unique_ptr<CollectionCell> cell = dequeue(identifierFor(index));
            if (!cell) {
                continue;
            }
            cell->grid_ = grid_;
            // Bound before configure_ runs, so the callback gets a cell that already knows its
            // grid and row.
            cell->index_ = index;
            if (configure_) {
                configure_(*cell, index);
            }
            const QItemSelectionModel* selection = grid_->selectionModel();
            if (selection != nullptr && selection->isSelected(index)) {
                cell->setSelected(true, false);
            }
            cell->applyLayoutAttributes(grid_->itemFrame(index), false);
            place(*cell);
            // The raw pointer stays valid after the move below: only ownership moves, not the cell
            // itself.
            arrived.push_back(cell.get());
            live_.push_back(std::move(cell));
        }
    }
    // Cleared before the didDisplay() calls, so a change they make to the grid can start a sync of
    // its own.
    syncing_ = false;
    // After every cell is in place, so a cell that asks the grid about its
    // neighbours finds them.
    for (CollectionCell* cell : arrived) {
        // An earlier didDisplay() may have recycled this cell. It then sits in a pool with an
        // invalid index, for which the lookup gives null.
        if (cellForIndex(cell->index()) == cell) {
            cell->didDisplay();
        }
    }
}

void CellDelegate::reloadCells() {
    // The cells leave live_ first, so hooks run by recycle() cannot find a cell that is on its way
    // to the pool.
    std::vector<std::unique_ptr<CollectionCell>> cells = std::move(live_);
    live_.clear();
    for (std::unique_ptr<CollectionCell>& cell : cells) {
        recycle(std::move(cell));
    }
    syncCells();
    grid_->viewport()->update();
}

void CellDelegate::updateSelection() {
    const QItemSelectionModel* selection = grid_->selectionModel();
    for (const std::unique_ptr<CollectionCell>& cell : live_) {
        // Without a selection model every cell counts as unselected. Cells whose state already
        // matches are not told again.
        const bool selected = selection != nullptr && selection->isSelected(cell->index_);
        if (selected != cell->isSelected()) {
            cell->setSelected(selected, true);
        }
    }
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    CollectionCell* cell = cellForIndex(index);
    if (cell == nullptr && !syncing_) {
        // The grid painted before it reported the rows visible (its first show).
        const_cast<CellDelegate*>(this)->syncCells();
        cell = cellForIndex(index);
    }
    if (cell == nullptr || cell->view() != nullptr) {
        return;  // no cell for the row, or a widget cell that draws itself
    }
    painter->save();
    // The cell paints in its own coordinates, with the row's top left corner as the origin.
    painter->translate(option.rect.topLeft());
    cell->paint(*painter);
    painter->restore();
}

bool CellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    CollectionCell* cell = cellForIndex(index);
    const auto type = event->type();
    if (cell == nullptr || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
                            type != QEvent::MouseButtonDblClick)) {
        // A release over a row without a cell still has to end the highlight of the cell pressed
        // earlier.
        if (type == QEvent::MouseButtonRelease && highlighted_ != nullptr) {
            std::exchange(highlighted_, nullptr)->setHighlighted(false, true);
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Makes the position relative to the row: a press at (130, 45) on a row starting at (100, 40)
    // reaches the cell as (30, 5).
    const QPoint at = mouse->position().toPoint() - option.rect.topLeft();
    switch (type) {
    case QEvent::MouseButtonPress: {
        // The cell sees the press as it was before the press lit it.
        const bool handled = cell->mousePress(mouse, at);
        if (mouse->button() == Qt::LeftButton) {
            highlighted_ = cell;
            cell->setHighlighted(true, true);
        }
        return handled;
    }
    case QEvent::MouseButtonDblClick: return cell->mouseDoubleClick(mouse, at);
    default: {
        const bool handled = cell->mouseRelease(mouse, at);
        // The release may have recycled cells (a menu, a reload): look again.
        if (highlighted_ != nullptr) {
            // highlighted_ is emptied before the setter runs, so code called from it finds no
            // pressed cell.
            std::exchange(highlighted_, nullptr)->setHighlighted(false, true);
        }
        return handled;
    }
    }
}

bool CellDelegate::beginEditing(CollectionCell& cell) {
    if (!cell.index_.isValid()) {
        return false;
    }
    if (!grid_->isPersistentEditorOpen(cell.index_)) {
        // The grid answers this by calling createEditor(), which asks the cell. If the cell makes
        // no editor, indexWidget() gives null and the result is false.
        grid_->openPersistentEditor(cell.index_);
    }
    QWidget* editor = grid_->indexWidget(cell.index_);
    if (editor == nullptr) {
        return false;
    }
    // Recorded before the editor is shown and focused, so eventFilter() already sends the
    // resulting events to the cell.
    editors_[&cell] = editor;
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    cell.setNeedsDisplay();
    return true;
}

void CellDelegate::endEditing(CollectionCell& cell) {
    // Erased before the grid closes the editor, so events from the closing no longer reach the
    // cell and a nested call returns at once. It also makes the call harmless for cells that were
    // not editing, which recycle() relies on.
    if (editors_.erase(&cell) == 0) {
        return;
    }
    if (cell.index_.isValid() && grid_->isPersistentEditorOpen(cell.index_)) {
        grid_->closePersistentEditor(cell.index_);
    }
    cell.setNeedsDisplay();
}

QWidget* CellDelegate::editorOf(const CollectionCell& cell) const {
    const auto found = editors_.find(&cell);
    // The QPointer turns null when the grid deletes the editor, so a leftover entry also reads as
    // none.
    return found != editors_.end() ? found->second.data() : nullptr;
}

// Searches by widget because the map is keyed by cell. The caller rules out null first, as null
// would match an entry whose editor is gone.
CollectionCell* CellDelegate::cellForEditor(const QObject* editor) const {
    for (const auto& [cell, widget] : editors_) {
        if (widget == editor) {
            return const_cast<CollectionCell*>(cell);
        }
    }
    return nullptr;
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    CollectionCell* cell = cellForIndex(index);
    return cell != nullptr ? cell->createEditor(parent) : nullptr;
}

void CellDelegate::setEditorData(QWidget*, const QModelIndex&) const {
    // The cell fills its editor when it makes it.
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    if (CollectionCell* cell = cellForIndex(index)) {
        // The cell decides what to write; the model passed in is not touched here.
        cell->commitEditor(editor);
    }
}

void CellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    if (CollectionCell* cell = cellForIndex(index)) {
        // editorRect() is relative to the cell, so it is shifted to the row's place in the
        // viewport.
        editor->setGeometry(cell->editorRect().translated(option.rect.topLeft()));
    }
}

bool CellDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (gridDying_) {
        return false;  // the editors go with the grid; nothing is committed
    }
    auto* editor = qobject_cast<QWidget*>(watched);
    if (CollectionCell* cell = editor != nullptr ? cellForEditor(editor) : nullptr) {
        // The cell owns its editor's keys and focus: the view's own rules (commit
        // on focus loss, Tab to the next row) would bypass the cell's.
        return cell->editorEvent(editor, event);
    }
    // Reached by editors not recorded in editors_, which keep Qt's usual key and focus handling.
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace plimo::app
