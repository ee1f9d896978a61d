// The delegate that gives a FlowGridView stateful cells: one CollectionCell per
// visible row, made by the factory registered for the row's reuse identifier,
// configured by the owner, and recycled into a pool of its identifier when the row
// leaves the viewport (or the model changes under it), so a grid of thousands of
// items keeps only a screenful of cells.
//
// Painting goes to the row's cell; mouse events on a row go to its cell first
// (a press highlights it until the release); the cell's in-place editor is opened
// with beginEditing() and closed with endEditing(). Widget cells' widgets are
// placed over their rows as children of the viewport and hidden while pooled.
// GUI thread only; the delegate is a child of the grid and dies with it.
#pragma once

#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace plimo::app {

class CollectionCell;
class FlowGridView;

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<CollectionCell>()>;
    // The reuse identifier of the cell that shows a row; an empty or unregistered
    // identifier leaves the row without a cell (nothing is painted there).
    using IdentifierForIndex = std::function<QString(const QModelIndex& index)>;
    // Binds a dequeued cell to its row; it must not load content (didDisplay does).
    using Configure = std::function<void(CollectionCell& cell, const QModelIndex& index)>;

    // Becomes `grid`'s item delegate.
    explicit CellDelegate(FlowGridView* grid);
    ~CellDelegate() override;

    void registerCell(const QString& reuseIdentifier, Factory factory);
    template <class Cell>
    void registerClass(const QString& reuseIdentifier) {
        registerCell(reuseIdentifier, [] { return std::make_unique<Cell>(); });
    }
    // None: every row takes the first identifier registered.
    void setIdentifierForIndex(IdentifierForIndex identifierForIndex);
    void setConfigure(Configure configure);

    // The cell showing `index` now; none when the row is not visible.
    CollectionCell* cellForIndex(const QModelIndex& index) const;
    std::vector<CollectionCell*> visibleCells() const;
    // Cells waiting in the pools, all identifiers together.
    std::size_t pooledCellCount() const;

    // Recycles every visible cell and dequeues them again, configured afresh.
    void reloadCells();
    // Brings the cells in line with the grid's visible rows and their frames.
    void syncCells();

    // Opens `cell`'s in-place editor over its row and gives it the focus; false
    // when the cell has none. endEditing() closes it (after the cell committed).
    bool beginEditing(CollectionCell& cell);
    void endEditing(CollectionCell& cell);
    // The open editor of `cell`, or none.
    QWidget* editorOf(const CollectionCell& cell) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString identifierFor(const QModelIndex& index) const;
    std::unique_ptr<CollectionCell> dequeue(const QString& identifier);
    void recycle(std::unique_ptr<CollectionCell> cell);
    void place(CollectionCell& cell) const;
    void updateSelection();
    CollectionCell* cellForEditor(const QObject* editor) const;

    FlowGridView* grid_;
    std::map<QString, Factory> factories_;
    QString defaultIdentifier_;
    IdentifierForIndex identifierForIndex_;
    Configure configure_;
    std::vector<std::unique_ptr<CollectionCell>> live_;
    std::map<QString, std::vector<std::unique_ptr<CollectionCell>>> pools_;
    CollectionCell* highlighted_ = nullptr;  // pressed, until the release
    // The open in-place editors, by cell; the grid deletes them when it closes them.
    std::map<const CollectionCell*, QPointer<QWidget>> editors_;
    bool syncing_ = false;
    bool gridDying_ = false;  // the grid is being destroyed: its editors' events are ignored
};

}  // namespace plimo::app
