// The list of an inspector panel: per section a header, the top inset, rows in one
// or more columns, a footer and the bottom inset, stacked top to bottom in a
// scroll area.
//
// A panel shows tens of rows that hold live editors, so every row is a real
// widget kept while its row exists; nothing is virtualised. Rows, headers and
// footers are CollectionCells made from factories registered by reuse identifier:
// a widget cell shows its own view, a painted cell is drawn by a small host widget.
// reloadData() hands each cell back to its pool and asks the data source again,
// giving a row the cell it had before when the reuse identifier matches, so a
// text being edited keeps its widget. performBatch() applies row and section
// inserts, deletes, moves and reloads at once: rows that stay keep their cells
// and slide to their new places in 0.25 s.
//
// The data source answers every question about sections, rows and heights; the
// delegate filters and hears selection. Both are the panel that owns the list.
// GUI thread only.
#pragma once

#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "PlimoApp/Extensions/HeckelDiff.hpp"
#include "PlimoApp/PUIKit/SectionListModel.hpp"

namespace plimo::app {

class CollectionCell;
class InspectorListView;

class InspectorListDataSource {
public:
    enum class Supplementary { header, footer };

    virtual ~InspectorListDataSource() = default;
    virtual int numberOfSections(InspectorListView& list) = 0;
    virtual int numberOfRows(InspectorListView& list, int section) = 0;
    // A configured cell for the row, from list.dequeueCell().
    virtual CollectionCell* cellForRow(InspectorListView& list, IndexPath path) = 0;
    // The row's height for a row `width` wide (one column's width).
    virtual int rowHeight(InspectorListView& list, IndexPath path, int width) = 0;
    virtual int columnCount(InspectorListView&, int) { return 1; }
    virtual QMargins sectionInsets(InspectorListView&, int) { return {}; }
    // The height of the header or the footer; 0 shows none.
    virtual int supplementaryHeight(InspectorListView&, Supplementary, int) { return 0; }
    // A configured view from list.dequeueSupplementary(); asked only for a height above 0.
    virtual CollectionCell* supplementaryView(InspectorListView&, Supplementary, int) { return nullptr; }
};

class InspectorListDelegate {
public:
    virtual ~InspectorListDelegate() = default;
    // The rows that may be selected out of `proposed`; the default takes them all.
    virtual std::set<IndexPath> shouldSelect(InspectorListView&, const std::set<IndexPath>& proposed) {
        return proposed;
    }
    virtual void didSelect(InspectorListView&, const std::set<IndexPath>&) {}
    virtual void didDoubleClick(InspectorListView&, IndexPath) {}
    // The pointer moved the drag distance with the button down on the row `path`:
    // the delegate may run a drag of it (and answers whether it did).
    virtual bool beginDrag(InspectorListView&, IndexPath) { return false; }
};

// The changes of one batch. Deletions and reloads name the rows and sections as
// they were before the batch, insertions as they are after; moves go from before
// to after.
struct InspectorListBatch {
    std::vector<IndexPath> deletedRows;
    std::vector<IndexPath> insertedRows;
    std::vector<IndexPath> reloadedRows;
    std::vector<std::pair<IndexPath, IndexPath>> movedRows;
    std::vector<int> deletedSections;
    std::vector<int> insertedSections;
    std::vector<int> reloadedSections;
    std::vector<std::pair<int, int>> movedSections;

    bool isEmpty() const;
    // The rows of `section` that `edits` delete, insert and move.
    void addRowEdits(int section, const HeckelEdits& edits);
};

// Adds to `batch` the rows that turn `before` into `after` in `section`, found by
// Heckel's diff; when the script would not give `after`, reloads the section.
template <typename T, typename Hash = std::hash<T>>
void addListEdits(InspectorListBatch& batch, int section, const std::vector<T>& before, const std::vector<T>& after) {
    const HeckelEdits edits = heckelDiff<T, Hash>(before, after);
    if (applyHeckelEdits(before, after, edits) == after) {
        batch.addRowEdits(section, edits);
    } else {
        batch.reloadedSections.push_back(section);
    }
}

class InspectorListView : public QScrollArea {
    Q_OBJECT

public:
    static constexpr double kSlideDuration = 0.25;

    explicit InspectorListView(QWidget* parent = nullptr);
    ~InspectorListView() override;

    template <typename Owner>
    void setOwner(Owner* owner) {
        dataSource_ = owner;
        delegate_ = owner;
    }

    using CellFactory = std::function<CollectionCell*()>;
    // Cells of `reuseIdentifier` are made by `factory` when the pool has none.
    void registerCell(const QString& reuseIdentifier, CellFactory factory);
    template <typename Cell>
    void registerClass(const QString& reuseIdentifier) {
        registerCell(reuseIdentifier, [] { return new Cell; });
    }
    // A cell of `reuseIdentifier` for the row `path` (the one it had before when
    // possible). Stops the program for an identifier never registered.
    CollectionCell* dequeueCell(const QString& reuseIdentifier, IndexPath path);
    CollectionCell* dequeueSupplementary(const QString& reuseIdentifier, InspectorListDataSource::Supplementary kind,
                                         int section);

    // Throws away what is shown and asks the data source again.
    void reloadData();
    // Lays the rows out again at their present heights (after a text changed), at once.
    void relayout();
    // Applies `batch`; when the rows it leaves do not match the data source's
    // counts, reloads everything instead. `completion` runs when the rows have
    // reached their places.
    void performBatch(const InspectorListBatch& batch, std::function<void()> completion = {});
    bool isAnimating() const;

    int sectionCount() const { return static_cast<int>(sections_.size()); }
    int rowCount(int section) const;
    // The cell now at `path`, or none.
    CollectionCell* cellForRow(IndexPath path) const;
    CollectionCell* supplementaryView(InspectorListDataSource::Supplementary kind, int section) const;
    // Where `cell` is shown; none for a cell not in this list.
    std::optional<IndexPath> indexPath(const CollectionCell& cell) const;
    std::optional<int> sectionOfSupplementary(const CollectionCell& view) const;
    // The rows whose frames cross the viewport, in order.
    std::vector<IndexPath> visibleRows() const;
    // The row's frame in the content widget's coordinates.
    QRect rowFrame(IndexPath path) const;
    // The header's or footer's frame there; empty for one not shown.
    QRect supplementaryFrame(InspectorListDataSource::Supplementary kind, int section) const;
    // The width of a row of `section` (one column).
    int columnWidth(int section) const;
    // The content's visible width: the viewport's within the content insets.
    int visibleWidth() const;
    // Space kept around all sections; none unless set.
    QMargins contentInsets() const { return contentInsets_; }
    void setContentInsets(const QMargins& insets);
    // The space between the columns of a section; 1 unless set.
    int columnSpacing() const { return columnSpacing_; }
    void setColumnSpacing(int spacing);

    // Selection: one row at most, filtered by the delegate.
    std::optional<IndexPath> selectedRow() const { return selected_; }
    void selectRow(IndexPath path);
    void clearSelection();
    // Reports `path` as selected to the delegate without selecting it (a cell's own button).
    void reportSelection(IndexPath path);

    QWidget* contentWidget() const { return content_; }
    // The widget that shows `cell` (a painted cell's host), or none.
    QWidget* widgetFor(const CollectionCell& cell) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Section {
        std::vector<CollectionCell*> rows;
        CollectionCell* header = nullptr;
        CollectionCell* footer = nullptr;
        std::vector<QRect> frames;
        QRect headerFrame;
        QRect footerFrame;
    };
    struct Pooled {
        CollectionCell* cell;
        std::optional<IndexPath> lastPath;
    };
    class PaintedHost;

    CollectionCell* makeCell(const QString& reuseIdentifier);
    CollectionCell* takeFromPool(const QString& reuseIdentifier, std::optional<IndexPath> path);
    void recycle(CollectionCell* cell, std::optional<IndexPath> lastPath);
    void hidePooled();
    QWidget* widgetOf(CollectionCell* cell);
    void fillSection(Section& section, int index, bool keepRows);
    void fillSupplementaries(Section& section, int index);
    // Computes every frame; `animated` slides widgets that move.
    void layoutRows(bool animated, std::function<void()> completion = {});
    bool applyBatch(const InspectorListBatch& batch);
    void pressed(CollectionCell* cell, bool doubleClick);

    InspectorListDataSource* dataSource_ = nullptr;
    InspectorListDelegate* delegate_ = nullptr;
    QWidget* content_;
    std::map<QString, CellFactory> factories_;
    std::map<QString, std::vector<Pooled>> pool_;
    std::map<const CollectionCell*, QWidget*> hosts_;  // painted cells' hosts
    std::map<const QWidget*, CollectionCell*> cellOfWidget_;
    std::vector<Section> sections_;
    std::optional<IndexPath> selected_;
    int columnSpacing_ = 1;
    QMargins contentInsets_;
    // The row under a left press, and where, until the button is released or a drag starts.
    QPointer<QWidget> pressedWidget_;
    QPoint pressPosition_;
    int runningSlides_ = 0;
    std::vector<std::function<void()>> slideCompletions_;
};

}  // namespace plimo::app
