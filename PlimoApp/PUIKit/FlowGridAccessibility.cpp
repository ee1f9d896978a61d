/*
 * Gives Qt's accessibility layer a list interface for a grid and a child interface for a row asked
 * for. The list makes row interfaces on demand, registers them with QAccessible and keeps their
 * ids by row number. Rows answer from the grid's live model, selection and layout, so they hold no
 * copy that could go stale. A factory ties the list to the grid, and installing it is a one-time
 * step.
 */
#include "PlimoApp/PUIKit/FlowGridAccessibility.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>

#include "PlimoApp/PUIKit/FlowGridView.hpp"

namespace plimo::app {

namespace {

// One row of the grid. It follows its row through inserts and moves, and is no
// longer valid once the row or the grid is gone.
class FlowGridCellAccessible : public QAccessibleInterface {
public:
    FlowGridCellAccessible(FlowGridView* grid, const QModelIndex& index) : grid_(grid), index_(index) {}

    int row() const { return index_.isValid() ? index_.row() : -1; }

    // A grid given another model leaves the index valid on the old one, hence the comparison of
    // models.
    bool isValid() const override { return grid_ != nullptr && index_.isValid() && index_.model() == grid_->model(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ != nullptr ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !isValid()) {
            return {};
        }
        const QString named = index_.data(Qt::AccessibleTextRole).toString();
        return named.isEmpty() ? index_.data(Qt::DisplayRole).toString() : named;
    }

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect shown = grid_->visualRect(index_);
        // visualRect() is in viewport coordinates, so the viewport does the mapping to the screen.
        return {grid_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        const QItemSelectionModel* selection = grid_->selectionModel();
        state.selected = selection != nullptr && selection->isSelected(index_);
        state.focused = grid_->hasFocus() && grid_->currentIndex() == QModelIndex(index_);
        // A row scrolled out of view still exists for assistive technology but is marked
        // invisible.
        state.invisible = !grid_->viewport()->rect().intersects(grid_->visualRect(index_));
        return state;
    }

private:
    QPointer<FlowGridView> grid_;
    QPersistentModelIndex index_;
};

// The list interface of one grid. It owns the row interfaces in cells_ through their registered
// ids; a cell is made at its first request and replaced when it no longer stands at the row it is
// filed under.
class FlowGridAccessible : public QAccessibleWidget {
public:
    explicit FlowGridAccessible(FlowGridView* grid) : QAccessibleWidget(grid, QAccessible::List) {}

    ~FlowGridAccessible() override {
        // Rows have no QObject of their own whose end would drop them from QAccessible's cache, so
        // they are deleted here by id.
        for (const QAccessible::Id id : std::as_const(cells_)) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override {
        const QAbstractItemModel* model = grid()->model();
        return model != nullptr ? model->rowCount(grid()->rootIndex()) : 0;
    }

    QAccessibleInterface* child(int row) const override {
        if (row < 0 || row >= childCount()) {
            return nullptr;
        }
        // A cell made for this row may have moved on with its own row since.
        if (const auto known = cells_.constFind(row); known != cells_.constEnd()) {
            auto* cell = static_cast<FlowGridCellAccessible*>(QAccessible::accessibleInterface(*known));
            // After an insertion above row 2, the cell filed under 2 reports row 3; asking for row
            // 2 then deletes it and makes a new one for the row now there.
            if (cell != nullptr && cell->isValid() && cell->row() == row) {
                return cell;
            }
            QAccessible::deleteAccessibleInterface(*known);
        }
        auto* cell = new FlowGridCellAccessible(grid(), grid()->model()->index(row, 0, grid()->rootIndex()));
        cells_.insert(row, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* cell = dynamic_cast<const FlowGridCellAccessible*>(child);
        return cell != nullptr && cell->isValid() ? cell->row() : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        // Gaps between items have no index and so no child.
        const QModelIndex index = grid()->indexAt(grid()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    FlowGridView* grid() const { return static_cast<FlowGridView*>(widget()); }

    mutable QHash<int, QAccessible::Id> cells_;  // by the row each was made for
};

QAccessibleInterface* flowGridAccessibleFactory(const QString&, QObject* object) {
    auto* grid = qobject_cast<FlowGridView*>(object);
    // Null for other objects lets QAccessible ask its other factories.
    return grid != nullptr ? new FlowGridAccessible(grid) : nullptr;
}

}  // namespace

void installFlowGridAccessibility() {
    // A function-local static runs its initialiser once, so later grids do not add the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&flowGridAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace plimo::app
