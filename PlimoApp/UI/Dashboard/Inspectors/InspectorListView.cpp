/*
 * Turns a data source's answers into placed widgets, and mouse events on those widgets back into
 * row paths. Cells circulate between sections_ and pool_: reloadData() and applyBatch() hand them
 * back with the path they had, fillSection() asks the data source again, and its dequeue calls
 * take from the pool or make a new cell. Only then does hidePooled() hide what was left over, and
 * layoutRows() computes the frames from top to bottom. The data source must already describe the
 * new state when either path starts, because counts and heights are read from it on the way.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorListView.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"

namespace plimo::app {

namespace {

const QString kInspectorRowSlideKey = QStringLiteral("inspectorRowSlide");

// Where the survivors of a list land after a batch: `placed` holds, per new
// position, an old index or -1 for a new entry; the rest fill the gaps in order.
// False when the numbers do not add up.
bool inspectorListPlacement(int oldCount, int newCount, const std::set<int>& removed, const std::map<int, int>& movedTo,
                            const std::set<int>& inserted, std::vector<int>& placed) {
    // -2 marks a position not yet claimed. With 4 old and 4 new entries, 1 removed, 3 moved to 0
    // and 2 inserted, the insertion gives [-2, -2, -1, -2], the move [3, -2, -1, -2], and the
    // survivors 0 and 2 fill the gaps to give [3, 0, -1, 2].
    placed.assign(static_cast<std::size_t>(std::max(newCount, 0)), -2);
    for (const int position : inserted) {
        if (position < 0 || position >= newCount || placed[std::size_t(position)] != -2) {
            return false;
        }
        placed[std::size_t(position)] = -1;
    }
    for (const auto& [from, to] : movedTo) {
        // Fails also when two moves, or a move and an insertion, claim the same new position.
        if (from < 0 || from >= oldCount || to < 0 || to >= newCount || placed[std::size_t(to)] != -2) {
            return false;
        }
        placed[std::size_t(to)] = from;
    }
    std::size_t gap = 0;
    for (int old = 0; old < oldCount; ++old) {
        if (removed.contains(old) || movedTo.contains(old)) {
            continue;
        }
        while (gap < placed.size() && placed[gap] != -2) {
            ++gap;
        }
        if (gap == placed.size()) {
            return false;
        }
        placed[gap] = old;
    }
    // A position still at -2 means the new count is larger than the batch explains, as when 2 rows
    // become 3 with no insertion named.
    return std::none_of(placed.begin(), placed.end(), [](int entry) { return entry == -2; });
}

}  // namespace

bool InspectorListBatch::isEmpty() const {
    return deletedRows.empty() && insertedRows.empty() && reloadedRows.empty() && movedRows.empty() &&
           deletedSections.empty() && insertedSections.empty() && reloadedSections.empty() && movedSections.empty();
}

// Deletions and move sources count rows as before the batch, insertions and move targets as after
// it, yet all get the same section number. The section must therefore keep its index through the
// batch; applyBatch() rejects a row move whose section has shifted.
void InspectorListBatch::addRowEdits(int section, const HeckelEdits& edits) {
    for (const int row : edits.deletions) {
        deletedRows.push_back({section, row});
    }
    for (const int row : edits.insertions) {
        insertedRows.push_back({section, row});
    }
    for (const auto& [from, to] : edits.moves) {
        movedRows.push_back({{section, from}, {section, to}});
    }
}

// Draws a painted cell and hands it the mouse.
class InspectorListView::PaintedHost : public QWidget {
public:
    PaintedHost(CollectionCell& cell, QWidget* parent) : QWidget(parent), cell_(&cell) { setAttribute(Qt::WA_Hover); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (cell_ != nullptr) {
            QPainter painter(this);
            cell_->paint(painter);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (cell_ == nullptr || !cell_->mousePress(event, event->position().toPoint())) {
            QWidget::mousePressEvent(event);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (cell_ == nullptr || !cell_->mouseRelease(event, event->position().toPoint())) {
            QWidget::mouseReleaseEvent(event);
        }
    }

private:
    // Guarded because the host belongs to content_ and the cell to the list: a host that outlives
    // its cell paints nothing and passes the mouse on.
    QPointer<CollectionCell> cell_;
};

InspectorListView::InspectorListView(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setObjectName(QStringLiteral("inspectorList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // setWidget() takes ownership of content_ and switches its background filling on, so the
    // clearing below has to come after it.
    setWidget(content_);
    // Clear all the way down: the column's own background shows through.
    content_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

InspectorListView::~InspectorListView() {
    AnimationEngine::shared().removeAll(this);
    // The rows' widgets outlive this body as children of the scroll area; they must
    // not call back into a list that is half destroyed.
    for (const auto& [widget, cell] : cellOfWidget_) {
        auto* shown = const_cast<QWidget*>(widget);
        shown->removeEventFilter(this);
        disconnect(shown, nullptr, this, nullptr);
    }
    cellOfWidget_.clear();
}

void InspectorListView::registerCell(const QString& reuseIdentifier, CellFactory factory) {
    factories_[reuseIdentifier] = std::move(factory);
}

// Makes a cell when the pool has none and wires it up once: parent, pool identifier, widget and
// event filter. Trips through the pool keep all of this, so takeFromPool() and recycle() do not
// repeat it.
CollectionCell* InspectorListView::makeCell(const QString& reuseIdentifier) {
    const auto factory = factories_.find(reuseIdentifier);
    if (factory == factories_.end()) {
        Logger::error("No cell registered for " + reuseIdentifier.toStdString());
        std::abort();
    }
    CollectionCell* cell = factory->second();
    cell->setParent(this);
    // Recycled cells go back to the pool of this identifier, so a reload finds them.
    cell->reuseIdentifier_ = reuseIdentifier;
    QWidget* widget = cell->view();
    if (widget == nullptr) {
        widget = new PaintedHost(*cell, content_);
        hosts_[cell] = widget;
    } else {
        widget->setParent(content_);
    }
    cellOfWidget_[widget] = cell;
    // The widget is already being destroyed when this runs, so only its address is used, as the
    // map key.
    connect(widget, &QObject::destroyed, this, [this, widget] { cellOfWidget_.erase(widget); });
    widget->installEventFilter(this);
    return cell;
}

QWidget* InspectorListView::widgetOf(CollectionCell* cell) {
    if (cell == nullptr) {
        return nullptr;
    }
    if (const auto host = hosts_.find(cell); host != hosts_.end()) {
        return host->second;
    }
    return cell->view();
}

// Picks the pooled cell last shown at `path`, else the last one in the pool. With rows 0 to 2
// pooled as [2, 1, 0], asking for row 1 finds its own cell in the middle, while a path not in the
// pool gets the cell of row 0.
CollectionCell* InspectorListView::takeFromPool(const QString& reuseIdentifier, std::optional<IndexPath> path) {
    std::vector<Pooled>& pooled = pool_[reuseIdentifier];
    if (pooled.empty()) {
        return makeCell(reuseIdentifier);
    }
    // The row's own cell first: an edit in it keeps its widget and its focus.
    auto chosen = std::find_if(pooled.begin(), pooled.end(),
                               [&path](const Pooled& entry) { return path && entry.lastPath == path; });
    if (chosen == pooled.end()) {
        chosen = std::prev(pooled.end());
    }
    CollectionCell* cell = chosen->cell;
    const bool sameRow = path && chosen->lastPath == path;
    pooled.erase(chosen);
    QWidget* widget = widgetOf(cell);
    // The reset is skipped only when the row gets its own cell back and the keyboard focus is
    // inside it; a cell that returns to its row without the focus is still reset.
    if (!sameRow || widget == nullptr || !widget->isAncestorOf(QApplication::focusWidget())) {
        cell->prepareForReuse();
    }
    return cell;
}

CollectionCell* InspectorListView::dequeueCell(const QString& reuseIdentifier, IndexPath path) {
    return takeFromPool(reuseIdentifier, path);
}

CollectionCell* InspectorListView::dequeueSupplementary(const QString& reuseIdentifier,
                                                        InspectorListDataSource::Supplementary kind, int section) {
    // Supplementary views remember their place as a row of -1 (header) or -2 (footer).
    const int marker = kind == InspectorListDataSource::Supplementary::header ? -1 : -2;
    return takeFromPool(reuseIdentifier, IndexPath{section, marker});
}

// Puts a cell into its identifier's pool together with its last place. The widget stays visible
// for now: hiding it here would take the focus from an editor that the next dequeue may give
// straight back to its row. hidePooled() hides it once the sections are filled.
void InspectorListView::recycle(CollectionCell* cell, std::optional<IndexPath> lastPath) {
    if (cell == nullptr) {
        return;
    }
    if (cell->isSelected()) {
        cell->setSelected(false, false);
    }
    pool_[cell->reuseIdentifier().isEmpty() ? QString() : cell->reuseIdentifier()].push_back({cell, lastPath});
}

void InspectorListView::hidePooled() {
    for (auto& [identifier, pooled] : pool_) {
        for (const Pooled& entry : pooled) {
            if (QWidget* widget = widgetOf(entry.cell)) {
                widget->hide();
            }
        }
    }
}

// A height of 0 or less leaves the pointer null without asking for a view; layoutRows() then
// counts the part as 0 high.
void InspectorListView::fillSupplementaries(Section& section, int index) {
    using Kind = InspectorListDataSource::Supplementary;
    section.header = dataSource_->supplementaryHeight(*this, Kind::header, index) > 0
                         ? dataSource_->supplementaryView(*this, Kind::header, index)
                         : nullptr;
    section.footer = dataSource_->supplementaryHeight(*this, Kind::footer, index) > 0
                         ? dataSource_->supplementaryView(*this, Kind::footer, index)
                         : nullptr;
}

// With `keepRows`, section.rows must already have one entry per row of the data source, and only
// the null entries are asked for. Without it every row is asked for afresh.
void InspectorListView::fillSection(Section& section, int index, bool keepRows) {
    const int rows = std::max(0, dataSource_->numberOfRows(*this, index));
    if (!keepRows) {
        section.rows.assign(std::size_t(rows), nullptr);
    }
    for (int row = 0; row < rows; ++row) {
        if (section.rows[std::size_t(row)] == nullptr) {
            section.rows[std::size_t(row)] = dataSource_->cellForRow(*this, IndexPath{index, row});
        }
    }
    fillSupplementaries(section, index);
}

void InspectorListView::reloadData() {
    AnimationEngine::shared().removeAll(this);
    // Handed back in reverse, so that a pool's last cell is the first row's.
    for (int s = int(sections_.size()) - 1; s >= 0; --s) {
        Section& section = sections_[std::size_t(s)];
        recycle(section.footer, IndexPath{s, -2});
        for (int r = int(section.rows.size()) - 1; r >= 0; --r) {
            recycle(section.rows[std::size_t(r)], IndexPath{s, r});
        }
        recycle(section.header, IndexPath{s, -1});
    }
    sections_.clear();
    selected_.reset();
    if (dataSource_ != nullptr) {
        const int count = std::max(0, dataSource_->numberOfSections(*this));
        sections_.resize(std::size_t(count));
        for (int s = 0; s < count; ++s) {
            fillSection(sections_[std::size_t(s)], s, false);
        }
    }
    hidePooled();
    layoutRows(false);
}

void InspectorListView::relayout() { layoutRows(false); }

int InspectorListView::visibleWidth() const {
    return std::max(0, viewport()->width() - contentInsets_.left() - contentInsets_.right());
}

void InspectorListView::setContentInsets(const QMargins& insets) {
    if (insets != contentInsets_) {
        contentInsets_ = insets;
        layoutRows(false);
    }
}

// The remainder of the division stays unused at the right. With 300 visible, insets of 12 on both
// sides, 2 columns and spacing 1, inner is 300 - 24 - 1 = 275 and each column gets 137.
int InspectorListView::columnWidth(int section) const {
    if (dataSource_ == nullptr) {
        return visibleWidth();
    }
    auto& self = const_cast<InspectorListView&>(*this);
    const int columns = std::max(1, dataSource_->columnCount(self, section));
    const QMargins insets = dataSource_->sectionInsets(self, section);
    const int spacing = columnSpacing_;
    const int inner = visibleWidth() - insets.left() - insets.right() - spacing * (columns - 1);
    return std::max(0, inner / columns);
}

void InspectorListView::layoutRows(bool animated, std::function<void()> completion) {
    using Kind = InspectorListDataSource::Supplementary;
    const int width = visibleWidth();
    const int left = contentInsets_.left();
    int y = contentInsets_.top();
    std::vector<std::pair<QWidget*, QRect>> moves;
    // Sets or slides one widget. Only a widget that is visible with a real size slides; a hidden
    // or still empty one appears directly at its frame. A cell recycled and dequeued within the
    // same batch has not been hidden, so it slides from its former place.
    const auto place = [&](CollectionCell* cell, const QRect& frame) {
        QWidget* widget = widgetOf(cell);
        if (widget == nullptr) {
            return;
        }
        const bool wasShown = widget->isVisible() && !widget->geometry().isEmpty();
        cell->applyLayoutAttributes(frame, animated);
        if (animated && wasShown && widget->geometry() != frame) {
            moves.emplace_back(widget, frame);
        } else {
            // A slide still running would overwrite the geometry set here, so it is removed first.
            AnimationEngine::shared().remove(widget, kInspectorRowSlideKey);
            widget->setGeometry(frame);
        }
        widget->setVisible(frame.height() > 0);
    };
    for (int s = 0; s < int(sections_.size()); ++s) {
        Section& section = sections_[std::size_t(s)];
        const int headerHeight = section.header ? dataSource_->supplementaryHeight(*this, Kind::header, s) : 0;
        section.headerFrame = QRect(left, y, width, headerHeight);
        if (section.header) {
            place(section.header, section.headerFrame);
        }
        y += headerHeight;
        const QMargins insets = dataSource_->sectionInsets(*this, s);
        const int columns = std::max(1, dataSource_->columnCount(*this, s));
        const int cellWidth = columnWidth(s);
        y += insets.top();
        section.frames.assign(section.rows.size(), QRect());
        int lineHeight = 0;
        for (int r = 0; r < int(section.rows.size()); ++r) {
            const int column = r % columns;
            // A new line starts below the tallest row of the last one. With 2 columns and heights
            // 20, 30 and 10 from y 0, the first two rows sit at 0, the third at 30, and the rows
            // end at 40.
            if (column == 0 && r > 0) {
                y += lineHeight;
                lineHeight = 0;
            }
            const int height = std::max(0, dataSource_->rowHeight(*this, IndexPath{s, r}, cellWidth));
            lineHeight = std::max(lineHeight, height);
            const QRect frame(left + insets.left() + column * (cellWidth + columnSpacing_), y, cellWidth, height);
            section.frames[std::size_t(r)] = frame;
            place(section.rows[std::size_t(r)], frame);
        }
        y += lineHeight;
        // The footer (a section's tag field, its code button) belongs to its rows; the
        // bottom inset is the room between it and the next section's header.
        const int footerHeight = section.footer ? dataSource_->supplementaryHeight(*this, Kind::footer, s) : 0;
        section.footerFrame = QRect(left, y, width, footerHeight);
        if (section.footer) {
            place(section.footer, section.footerFrame);
        }
        y += footerHeight + insets.bottom();
    }
    content_->resize(left + width + contentInsets_.right(), y + contentInsets_.bottom());
    if (moves.empty()) {
        if (completion) {
            completion();
        }
        return;
    }
    // Queued before the slides are added and shared by all slides in flight: a second batch
    // started during a slide makes both completions wait until no slide is running.
    if (completion) {
        slideCompletions_.push_back(std::move(completion));
    }
    for (const auto& [widget, frame] : moves) {
        auto slide = std::make_unique<BasicAnimation>(std::nullopt, QVariant(frame), kSlideDuration);
        // The count goes up before the slide is handed over, so a completion that ran inside add()
        // would still find its own slide counted.
        ++runningSlides_;
        slide->completion = [self = QPointer<InspectorListView>(this)](bool) {
            if (self && --self->runningSlides_ == 0) {
                std::vector<std::function<void()>> done;
                // Emptied before the calls, so a completion that starts another batch queues its
                // own completion into a fresh vector and not into the one being walked.
                done.swap(self->slideCompletions_);
                for (const auto& run : done) {
                    run();
                }
            }
        };
        AnimationEngine::shared().add(widget, kInspectorRowSlideKey, "geometry", std::move(slide));
    }
}

bool InspectorListView::isAnimating() const { return runningSlides_ > 0; }

// Answers false when the batch does not account for the data source's counts. Until sections_ is
// moved from, that leaves the list untouched; after that point each cell is either in the pool or
// in the new sections_, so the reload in performBatch() finds them all again.
bool InspectorListView::applyBatch(const InspectorListBatch& batch) {
    if (dataSource_ == nullptr) {
        return false;
    }
    const int oldSections = int(sections_.size());
    const int newSections = std::max(0, dataSource_->numberOfSections(*this));
    std::map<int, int> sectionMoves(batch.movedSections.begin(), batch.movedSections.end());
    std::vector<int> sectionPlace;
    if (!inspectorListPlacement(
            oldSections, newSections, std::set<int>(batch.deletedSections.begin(), batch.deletedSections.end()),
            sectionMoves, std::set<int>(batch.insertedSections.begin(), batch.insertedSections.end()), sectionPlace)) {
        return false;
    }
    const std::set<int> reloadedSections(batch.reloadedSections.begin(), batch.reloadedSections.end());
    // Row changes grouped by the section they name.
    std::map<int, std::set<int>> removedRows, insertedRows, reloadedRows;
    std::map<int, std::map<int, int>> movedRows;  // old section -> old row -> new row
    for (const IndexPath& path : batch.deletedRows) {
        removedRows[path.section].insert(path.item);
    }
    for (const IndexPath& path : batch.reloadedRows) {
        reloadedRows[path.section].insert(path.item);
    }
    // Insertions are grouped by the new section number, the other three by the old one; the
    // lookups below use `s` and `from` accordingly.
    for (const IndexPath& path : batch.insertedRows) {
        insertedRows[path.section].insert(path.item);
    }
    for (const auto& [from, to] : batch.movedRows) {
        // Finds the new place of the row's old section. If a section is inserted in front of old
        // section 0, sectionPlace is [-1, 0], and a move from section 0 must name section 1 as its
        // target.
        const auto target = std::find(sectionPlace.begin(), sectionPlace.end(), from.section);
        if (target == sectionPlace.end() || int(target - sectionPlace.begin()) != to.section) {
            return false;  // rows move only inside their section here
        }
        movedRows[from.section][from.item] = to.item;
    }

    std::vector<Section> old = std::move(sections_);
    std::vector<Section> fresh(static_cast<std::size_t>(newSections));
    std::vector<std::pair<CollectionCell*, IndexPath>> dropped;
    // Marks the old sections whose cells the next loop deals with. Deleted and reloaded ones stay
    // false, and the loop after it hands back all of their cells.
    std::vector<bool> used(old.size(), false);
    bool consistent = true;
    for (int s = 0; s < newSections; ++s) {
        const int from = sectionPlace[std::size_t(s)];
        Section& target = fresh[std::size_t(s)];
        if (from < 0 || reloadedSections.contains(from)) {
            continue;  // filled below
        }
        used[std::size_t(from)] = true;
        Section& source = old[std::size_t(from)];
        const int newRows = std::max(0, dataSource_->numberOfRows(*this, s));
        std::set<int> removed = removedRows[from];
        std::vector<int> rowPlace;
        if (!inspectorListPlacement(int(source.rows.size()), newRows, removed, movedRows[from], insertedRows[s],
                                    rowPlace)) {
            // The loop still runs on: with `consistent` false no further row is kept, so the cells
            // of this section and the later ones all go to `dropped`.
            consistent = false;
        }
        target.rows.assign(std::size_t(newRows), nullptr);
        std::vector<bool> kept(source.rows.size(), false);
        for (int r = 0; consistent && r < newRows; ++r) {
            const int oldRow = rowPlace[std::size_t(r)];
            // A reloaded row keeps its place but not its cell: the entry stays null, which makes
            // fillSection() ask for it again.
            if (oldRow >= 0 && !reloadedRows[from].contains(oldRow)) {
                target.rows[std::size_t(r)] = source.rows[std::size_t(oldRow)];
                kept[std::size_t(oldRow)] = true;
            }
        }
        for (int r = 0; r < int(source.rows.size()); ++r) {
            if (!kept[std::size_t(r)]) {
                dropped.emplace_back(source.rows[std::size_t(r)], IndexPath{from, r});
            }
        }
        // Header and footer are handed back even when the section stays, so fillSection() has them
        // configured again after each batch.
        dropped.emplace_back(source.header, IndexPath{from, -1});
        dropped.emplace_back(source.footer, IndexPath{from, -2});
        source.rows.clear();
    }
    for (int s = 0; s < int(old.size()); ++s) {
        if (!used[std::size_t(s)]) {
            Section& source = old[std::size_t(s)];
            for (int r = 0; r < int(source.rows.size()); ++r) {
                dropped.emplace_back(source.rows[std::size_t(r)], IndexPath{s, r});
            }
            dropped.emplace_back(source.header, IndexPath{s, -1});
            dropped.emplace_back(source.footer, IndexPath{s, -2});
        }
    }
    // Reloaded rows are asked for again at their old place, so they get their own cells back.
    for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
        recycle(it->first, it->second);
    }
    sections_ = std::move(fresh);
    if (!consistent) {
        return false;
    }
    for (int s = 0; s < newSections; ++s) {
        Section& section = sections_[std::size_t(s)];
        // True only for an inserted or reloaded section, whose rows were skipped above. A kept
        // section has its rows sized already, so only its gaps are asked for.
        const bool whole = section.rows.empty() && dataSource_->numberOfRows(*this, s) > 0;
        fillSection(section, s, !whole);
    }
    hidePooled();
    return true;
}

void InspectorListView::performBatch(const InspectorListBatch& batch, std::function<void()> completion) {
    // Paths shift with the batch, so a selected path could afterwards name another row. The
    // delegate is not told of the clearing.
    if (selected_) {
        clearSelection();
    }
    if (!applyBatch(batch)) {
        Logger::debug("Inspector batch does not match the rows; reloading");
        reloadData();
        if (completion) {
            completion();
        }
        return;
    }
    layoutRows(true, std::move(completion));
}

int InspectorListView::rowCount(int section) const {
    return section >= 0 && section < sectionCount() ? int(sections_[std::size_t(section)].rows.size()) : 0;
}

CollectionCell* InspectorListView::cellForRow(IndexPath path) const {
    if (path.section < 0 || path.section >= sectionCount() || path.item < 0 || path.item >= rowCount(path.section)) {
        return nullptr;
    }
    return sections_[std::size_t(path.section)].rows[std::size_t(path.item)];
}

CollectionCell* InspectorListView::supplementaryView(InspectorListDataSource::Supplementary kind, int section) const {
    if (section < 0 || section >= sectionCount()) {
        return nullptr;
    }
    const Section& entry = sections_[std::size_t(section)];
    return kind == InspectorListDataSource::Supplementary::header ? entry.header : entry.footer;
}

// Searches rows only, by address: a header, a footer or a cell waiting in the pool has no path,
// which is how pressed() comes to ignore them.
std::optional<IndexPath> InspectorListView::indexPath(const CollectionCell& cell) const {
    for (int s = 0; s < sectionCount(); ++s) {
        const auto& rows = sections_[std::size_t(s)].rows;
        const auto found = std::find(rows.begin(), rows.end(), &cell);
        if (found != rows.end()) {
            return IndexPath{s, int(found - rows.begin())};
        }
    }
    return std::nullopt;
}

std::optional<int> InspectorListView::sectionOfSupplementary(const CollectionCell& view) const {
    for (int s = 0; s < sectionCount(); ++s) {
        if (sections_[std::size_t(s)].header == &view || sections_[std::size_t(s)].footer == &view) {
            return s;
        }
    }
    return std::nullopt;
}

// The frame is where the row belongs after the last layout; during a slide the widget itself is
// still on its way there.
QRect InspectorListView::rowFrame(IndexPath path) const {
    if (cellForRow(path) == nullptr) {
        return {};
    }
    return sections_[std::size_t(path.section)].frames[std::size_t(path.item)];
}

QRect InspectorListView::supplementaryFrame(InspectorListDataSource::Supplementary kind, int section) const {
    if (supplementaryView(kind, section) == nullptr) {
        return {};
    }
    const Section& shown = sections_[std::size_t(section)];
    return kind == InspectorListDataSource::Supplementary::header ? shown.headerFrame : shown.footerFrame;
}

std::vector<IndexPath> InspectorListView::visibleRows() const {
    // Frames are in content coordinates, so the viewport is shifted by the scroll value: at 100
    // with a height of 400 it covers y 100 to 499. A partly visible row counts.
    const QRect shown(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
    std::vector<IndexPath> rows;
    for (int s = 0; s < sectionCount(); ++s) {
        const Section& section = sections_[std::size_t(s)];
        for (int r = 0; r < int(section.frames.size()); ++r) {
            if (section.frames[std::size_t(r)].intersects(shown)) {
                rows.push_back(IndexPath{s, r});
            }
        }
    }
    return rows;
}

// Asks the delegate first, then swaps the selection. An empty answer leaves the earlier selection
// as it is. Should the answer hold several paths, the first in order is selected while didSelect()
// receives them all. Selecting the selected row again reports it again.
void InspectorListView::selectRow(IndexPath path) {
    if (cellForRow(path) == nullptr) {
        return;
    }
    std::set<IndexPath> proposed{path};
    if (delegate_ != nullptr) {
        proposed = delegate_->shouldSelect(*this, proposed);
    }
    if (proposed.empty()) {
        return;
    }
    clearSelection();
    selected_ = *proposed.begin();
    if (CollectionCell* cell = cellForRow(*selected_)) {
        cell->setSelected(true, false);
    }
    if (delegate_ != nullptr) {
        delegate_->didSelect(*this, proposed);
    }
}

void InspectorListView::clearSelection() {
    if (selected_) {
        if (CollectionCell* cell = cellForRow(*selected_)) {
            cell->setSelected(false, false);
        }
    }
    selected_.reset();
}

void InspectorListView::reportSelection(IndexPath path) {
    if (delegate_ != nullptr && cellForRow(path) != nullptr) {
        delegate_->didSelect(*this, {path});
    }
}

void InspectorListView::pressed(CollectionCell* cell, bool doubleClick) {
    const std::optional<IndexPath> path = cell ? indexPath(*cell) : std::nullopt;
    if (!path) {
        return;
    }
    if (doubleClick) {
        if (delegate_ != nullptr) {
            delegate_->didDoubleClick(*this, *path);
        }
        return;
    }
    selectRow(*path);
}

QWidget* InspectorListView::widgetFor(const CollectionCell& cell) const {
    if (const auto host = hosts_.find(&cell); host != hosts_.end()) {
        return host->second;
    }
    return cell.view();
}

// Sees the events of the rows' widgets before the widgets do. A press on a child editor gets here
// only if the editor leaves it unaccepted and Qt passes it up to the row. Presses are handed on to
// the base class, not consumed here, so a painted cell can handle them too.
bool InspectorListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto found = cellOfWidget_.find(static_cast<QWidget*>(watched));
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (found != cellOfWidget_.end() && mouse->button() == Qt::LeftButton) {
            pressedWidget_ = static_cast<QWidget*>(watched);
            pressPosition_ = mouse->position().toPoint();
            pressed(found->second, event->type() == QEvent::MouseButtonDblClick);
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        pressedWidget_ = nullptr;
    } else if (event->type() == QEvent::MouseMove && watched == pressedWidget_.data()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The distance is horizontal plus vertical: 6 right and 4 down count as 10.
        if ((mouse->buttons() & Qt::LeftButton) != 0 &&
            (mouse->position().toPoint() - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
            pressedWidget_ = nullptr;  // one drag per press
            const auto found = cellOfWidget_.find(static_cast<QWidget*>(watched));
            const std::optional<IndexPath> path =
                found != cellOfWidget_.end() ? indexPath(*found->second) : std::nullopt;
            // Only an accepted drag swallows the move; after a refusal the delegate is not asked
            // again until the next press.
            if (path && delegate_ != nullptr && delegate_->beginDrag(*this, *path)) {
                return true;
            }
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// Column widths follow the viewport's width, so the rows are placed again without animation, which
// also cuts short a running slide.
void InspectorListView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutRows(false);
}

void InspectorListView::setColumnSpacing(int spacing) {
    // A negative spacing would make columns overlap, so it counts as 0.
    columnSpacing_ = std::max(0, spacing);
    relayout();
}

}  // namespace plimo::app
