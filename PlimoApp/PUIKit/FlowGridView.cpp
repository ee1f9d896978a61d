/*
 * Places model rows in lines from the top down and caches their frames in content coordinates,
 * going only as far as a caller has asked. Painting, hit tests, selection and scrolling first
 * extend that layout to the row or height they need, then find the line by binary search. Changes
 * to the rows, the source or the insets drop the cache and lay out again, at once or on a later
 * turn of the event loop, with an anchor row kept at its place on screen. Scroll bar changes also
 * feed a detector that groups motions into bursts.
 */
#include "PlimoApp/PUIKit/FlowGridView.hpp"

#include <QAbstractItemDelegate>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <limits>
#include "PlimoApp/PUIKit/FlowGridAccessibility.hpp"

namespace plimo::app {

FlowGridLayoutSource::Kind FlowGridLayoutSource::kind(const QModelIndex&) const { return Kind::item; }

FlowGridView::FlowGridView(QWidget* parent) : QAbstractItemView(parent) {
    installFlowGridAccessibility();
    // The scroll bar's value is used as a pixel offset throughout, so per-item scrolling would
    // break the layout.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    verticalScrollBar()->setSingleStep(20);
}

FlowGridView::~FlowGridView() {
    // Sent here, while the grid's own members still exist; QObject::destroyed comes after they are
    // gone.
    emit destroying();
    if (idleTimer_ != 0) {
        UIClock::current().cancel(idleTimer_);
    }
}

void FlowGridView::setLayoutSource(const FlowGridLayoutSource* source) {
    source_ = source;
    relayout();
}

void FlowGridView::setSectionInsets(const QMargins& insets) {
    insets_ = insets;
    relayout();
}

void FlowGridView::setSpacing(int itemSpacing, int lineSpacing) {
    itemSpacing_ = itemSpacing;
    lineSpacing_ = lineSpacing;
    relayout();
}

void FlowGridView::setContentInsets(int top, int right) {
    topInset_ = top;
    rightInset_ = right;
    relayout();
}

void FlowGridView::setLeadingView(QWidget* view) {
    if (leadingView_ && leadingView_ != view) {
        leadingView_->hide();
        leadingView_->setParent(nullptr);
    }
    leadingView_ = view;
    if (view != nullptr) {
        view->setParent(viewport());
        view->show();
    }
    relayout();
}

int FlowGridView::contentStart() const { return topInset_ + (leadingView_ ? leadingView_->height() : 0); }

void FlowGridView::placeLeadingView() {
    if (leadingView_) {
        // The view scrolls with the content: with a top inset of 50 and the grid scrolled by 80,
        // it sits at -30. Its own height is kept, and rows start below it from the next relayout
        // on.
        leadingView_->setGeometry(0, topInset_ - verticalOffset(), std::max(0, viewport()->width() - rightInset_),
                                  leadingView_->height());
    }
}

int FlowGridView::lineWidth() const {
    return std::max(0, viewport()->width() - rightInset_ - insets_.left() - insets_.right());
}

void FlowGridView::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model()) {
        disconnect(old, nullptr, this, nullptr);
    }
    QAbstractItemView::setModel(model);
    if (model != nullptr) {
        // Rows that went away leave frames of rows that no longer exist: forget them
        // at once and lay out again from the model as it is now.
        const auto changed = [this] {
            invalidateLayout();
            scheduleRelayout();
        };
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::rowsMoved, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    }
    invalidateLayout();
    seenAnchor_ = QPersistentModelIndex();
    updateGeometries();
}

int FlowGridView::rowCount() const { return model() != nullptr ? model()->rowCount(rootIndex()) : 0; }

void FlowGridView::invalidateLayout() const {
    // With no frames, the next query starts again at row 0, below the leading view.
    frames_.clear();
    lines_.clear();
    cursorY_ = contentStart();
    sectionOpen_ = false;
    ended_ = false;
}

// Both tests are needed: the last row may be placed while the bottom inset of its section has yet
// to be added, which a further layoutNextLine() call does.
bool FlowGridView::isFullyLaidOut() const { return ended_ && static_cast<int>(frames_.size()) == rowCount(); }

// Appends the next line to lines_ and its rows to frames_; false once no row is left. Rows are
// placed in order without gaps, so frames_.size() is the next row to place. sectionOpen_ tells
// whether a bottom inset is still owed to the rows above.
bool FlowGridView::layoutNextLine() const {
    const int count = rowCount();
    int row = static_cast<int>(frames_.size());
    if (row >= count) {
        if (!ended_) {
            if (sectionOpen_) {
                cursorY_ += insets_.bottom();
                sectionOpen_ = false;
            }
            ended_ = true;
        }
        return false;
    }
    const int width = std::max(0, viewport()->width() - rightInset_);
    const int lineWidth = this->lineWidth();
    const auto kindOf = [this](const QModelIndex& index) {
        return source_ != nullptr ? source_->kind(index) : FlowGridLayoutSource::Kind::item;
    };
    const auto sizeOf = [this, lineWidth](const QModelIndex& index) {
        if (source_ != nullptr) {
            return source_->itemSize(index, lineWidth);
        }
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        return itemDelegateForIndex(index)->sizeHint(option, index);
    };
    const QModelIndex first = model()->index(row, 0, rootIndex());
    const FlowGridLayoutSource::Kind kind = kindOf(first);
    if (kind == FlowGridLayoutSource::Kind::header) {
        // A header ends the section above it, whose bottom inset is due first. The header itself
        // takes the full width, without the section's side insets.
        if (sectionOpen_) {
            cursorY_ += insets_.bottom();
            sectionOpen_ = false;
        }
        const int height = std::max(0, sizeOf(first).height());
        frames_.emplace_back(0, cursorY_, width, height);
        lines_.push_back({cursorY_, height, row, row + 1});
        cursorY_ += height;
        return true;
    }
    const int top = sectionOpen_ ? cursorY_ + lineSpacing_ : cursorY_ + insets_.top();
    sectionOpen_ = true;
    if (kind == FlowGridLayoutSource::Kind::fullWidth) {
        const int height = std::max(0, sizeOf(first).height());
        frames_.emplace_back(insets_.left(), top, lineWidth, height);
        lines_.push_back({top, height, row, row + 1});
        cursorY_ = top + height;
        return true;
    }
    // Items fill the line left to right; the first always fits, however wide.
    int x = insets_.left();
    int lineHeight = 0;
    const int firstRow = row;
    while (row < count) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        if (row > firstRow && kindOf(index) != FlowGridLayoutSource::Kind::item) {
            break;
        }
        const QSize size = sizeOf(index);
        const int itemWidth = std::max(0, size.width());
        // With a left inset of 10, a line width of 300, a spacing of 10 and items 95 wide, items
        // start at 10 and 115; the third would span 220 to 315, past 310, and opens the next line.
        if (row > firstRow && x + itemWidth > insets_.left() + lineWidth) {
            break;
        }
        frames_.emplace_back(x, top, itemWidth, std::max(0, size.height()));
        lineHeight = std::max(lineHeight, size.height());
        x += itemWidth + itemSpacing_;
        ++row;
    }
    lines_.push_back({top, lineHeight, firstRow, row});
    cursorY_ = top + lineHeight;
    return true;
}

// Stops early when the rows run out, so having called it does not prove that the row has a frame.
void FlowGridView::layoutThroughRow(int row) const {
    while (static_cast<int>(frames_.size()) <= row && layoutNextLine()) {
    }
}

void FlowGridView::layoutThroughY(int y) const {
    while ((lines_.empty() || lines_.back().top + lines_.back().height <= y) && layoutNextLine()) {
    }
}

// The first laid-out line whose bottom lies below y, so the layout must reach y beforehand. It may
// start below y, when y falls in a gap, and the result is lines_.size() when there is none. The
// search relies on line bottoms that do not decrease.
std::size_t FlowGridView::lineAt(int y) const {
    const auto found = std::partition_point(lines_.begin(), lines_.end(),
                                            [y](const Line& line) { return line.top + line.height <= y; });
    return static_cast<std::size_t>(found - lines_.begin());
}

int FlowGridView::contentHeight() const {
    if (isFullyLaidOut() || frames_.empty()) {
        if (frames_.empty() && rowCount() > 0) {
            layoutNextLine();
            return contentHeight();
        }
        return cursorY_;
    }
    // The rest is guessed at the mean height per row so far; the guess becomes exact
    // as the layout reaches the end.
    const double perRow = static_cast<double>(cursorY_ - contentStart()) / static_cast<double>(frames_.size());
    // With 20 of 100 rows taking 500 pixels, a row counts for 25 and the other 80 for 2000.
    const double rest = perRow * static_cast<double>(rowCount() - static_cast<int>(frames_.size()));
    return cursorY_ + static_cast<int>(std::ceil(rest)) + insets_.bottom();
}

QRect FlowGridView::itemFrame(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()) {
        return {};
    }
    layoutThroughRow(index.row());
    if (index.row() >= static_cast<int>(frames_.size())) {
        return {};
    }
    return frames_[static_cast<std::size_t>(index.row())];
}

QRect FlowGridView::visualRect(const QModelIndex& index) const {
    const QRect frame = itemFrame(index);
    return frame.isNull() ? QRect() : frame.translated(0, -verticalOffset());
}

int FlowGridView::verticalOffset() const { return verticalScrollBar()->value(); }

QModelIndex FlowGridView::indexAt(const QPoint& point) const {
    const int y = point.y() + verticalOffset();
    layoutThroughY(y);
    const std::size_t line = lineAt(y);
    // The line found may begin below the point, which then lies in a gap or above the first line.
    if (line >= lines_.size() || lines_[line].top > y) {
        return {};
    }
    for (int row = lines_[line].firstRow; row < lines_[line].endRow; ++row) {
        if (frames_[static_cast<std::size_t>(row)].contains(point.x(), y)) {
            return model()->index(row, 0, rootIndex());
        }
    }
    return {};
}

QModelIndexList FlowGridView::indexesInBand(int y, int halfHeight) const {
    QModelIndexList found;
    const int top = y - halfHeight;
    const int bottom = y + halfHeight;
    layoutThroughY(bottom);
    for (std::size_t line = lineAt(top); line < lines_.size() && lines_[line].top < bottom; ++line) {
        for (int row = lines_[line].firstRow; row < lines_[line].endRow; ++row) {
            const QRect& frame = frames_[static_cast<std::size_t>(row)];
            // Items in a line may be shorter than the line, so each is tested by itself. A band
            // from 180 to 220 leaves out a frame from 150 to 180, which just touches it.
            if (frame.top() < bottom && frame.top() + frame.height() > top) {
                found.append(model()->index(row, 0, rootIndex()));
            }
        }
    }
    return found;
}

QModelIndex FlowGridView::firstVisibleIndex() const {
    const int top = verticalOffset();
    const int bottom = top + viewport()->height();
    layoutThroughY(top);
    for (std::size_t line = lineAt(top); line < lines_.size() && lines_[line].top < bottom; ++line) {
        for (int row = lines_[line].firstRow; row < lines_[line].endRow; ++row) {
            const QRect& frame = frames_[static_cast<std::size_t>(row)];
            if (frame.top() + frame.height() > top && frame.top() < bottom) {
                return model()->index(row, 0, rootIndex());
            }
        }
    }
    return {};
}

void FlowGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect frame = itemFrame(index);
    if (frame.isNull()) {
        return;
    }
    // The top content inset lies under the page's title bar: an item counts as in
    // view only below it.
    const int visibleTop = verticalOffset() + topInset_;
    const int visibleBottom = verticalOffset() + viewport()->height();
    int target = verticalOffset();
    switch (hint) {
    case PositionAtTop: target = frame.top() - topInset_; break;
    case PositionAtBottom: target = frame.top() + frame.height() - viewport()->height(); break;
    // The middle of the part below the inset: with an inset of 40 and a viewport 600 tall, the
    // item is centred at (40 + 600) / 2 = 320.
    case PositionAtCenter: target = frame.center().y() - (topInset_ + viewport()->height()) / 2; break;
    case EnsureVisible:
        if (frame.top() < visibleTop) {
            target = frame.top() - topInset_;
        } else if (frame.top() + frame.height() > visibleBottom) {
            target = frame.top() + frame.height() - viewport()->height();
        }
        break;
    }
    // setValue() clamps to the range, which rests on a guessed height; laying out as far as the
    // target view first brings the range up to it.
    layoutThroughY(target + viewport()->height());
    updateScrollRange();
    verticalScrollBar()->setValue(target);
}

void FlowGridView::setDragAutoScroll(bool enabled) {
    setAutoScroll(enabled);
    if (!enabled) {
        stopAutoScroll();
    }
}

// Remembers which row relayout() is to hold still, and how far its top is from the viewport's. A
// valid anchor_ comes before the first visible row. Without a laid-out frame there is nothing to
// measure, and the next relayout keeps the scroll value as far as the range allows.
void FlowGridView::noteAnchor() {
    const QModelIndex anchor = anchor_ && anchor_->isValid() ? QModelIndex(*anchor_) : firstVisibleIndex();
    if (!anchor.isValid() || anchor.row() >= static_cast<int>(frames_.size())) {
        seenAnchor_ = QPersistentModelIndex();
        return;
    }
    seenAnchor_ = QPersistentModelIndex(anchor);
    seenAnchorDelta_ = frames_[static_cast<std::size_t>(anchor.row())].top() - verticalOffset();
}

void FlowGridView::relayout() {
    // Copies, because scrolling below notes a new anchor. If the row's top stood at 480 with an
    // offset of 500, the distance is -20; when the row's new top is 700, the offset becomes 720.
    const QPersistentModelIndex anchor = seenAnchor_;
    const int delta = seenAnchorDelta_;
    invalidateLayout();
    if (anchor.isValid() && anchor.model() == model()) {
        const QRect frame = itemFrame(anchor);
        layoutThroughY(frame.top() - delta + viewport()->height());
        updateScrollRange();
        // Moving the content to keep the anchor is no scroll of the user's.
        keepingAnchor_ = true;
        verticalScrollBar()->setValue(frame.top() - delta);
        keepingAnchor_ = false;
    } else {
        updateScrollRange();
    }
    placeLeadingView();
    updateVisibleRange();
    viewport()->update();
    emit layoutUpdated();
    // An open editor follows its cell, which the handlers of layoutUpdated have just
    // placed (a note being edited grows by its formatting strip).
    updateEditorGeometries();
}

// Puts the relayout off to a later turn, so that several model signals in a row cost one layout,
// made once the model has finished changing.
void FlowGridView::scheduleRelayout() {
    if (relayoutScheduled_) {
        return;
    }
    relayoutScheduled_ = true;
    UIClock::current().singleShot(0, this, [this] {
        relayoutScheduled_ = false;
        relayout();
    });
}

void FlowGridView::updateScrollRange() {
    layoutThroughY(verticalOffset() + viewport()->height());
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // Lowering the maximum may clamp the value, which comes back through scrollContentsBy() before
    // this call returns.
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

void FlowGridView::updateGeometries() {
    updateScrollRange();
    QAbstractItemView::updateGeometries();
}

void FlowGridView::updateVisibleRange() {
    std::optional<std::pair<int, int>> range;
    const int top = verticalOffset();
    const int bottom = top + viewport()->height();
    if (viewport()->height() > 0) {
        layoutThroughY(bottom);
        for (std::size_t line = lineAt(top); line < lines_.size() && lines_[line].top < bottom; ++line) {
            for (int row = lines_[line].firstRow; row < lines_[line].endRow; ++row) {
                const QRect& frame = frames_[static_cast<std::size_t>(row)];
                if (frame.top() + frame.height() > top && frame.top() < bottom) {
                    // From the first to the last row in view. A short item between them that is
                    // itself out of view does not split the range.
                    range = range ? std::pair{range->first, row} : std::pair{row, row};
                }
            }
        }
    }
    // Noted before the signal, so a handler that lays out again works from the current position.
    noteAnchor();
    if (range != visibleRange_) {
        visibleRange_ = range;
        emit visibleRangeChanged();
    }
}

void FlowGridView::scrollContentsBy(int, int) {
    updateScrollRange();
    if (!keepingAnchor_) {
        noteScrollMotion();
    } else {
        lastOffset_ = verticalOffset();
    }
    placeLeadingView();
    updateVisibleRange();
    viewport()->update();
    emit layoutUpdated();
}

// Groups scroll changes into bursts: the first one opens a burst from the offset before it, and
// each one restarts the idle timer, so the burst ends kScrollIdleSeconds after the last.
void FlowGridView::noteScrollMotion() {
    UIClock& clock = UIClock::current();
    const double now = clock.now();
    const int offset = verticalOffset();
    if (!scrolling_) {
        scrolling_ = true;
        burstStart_ = lastOffset_;
        peakSpeed_ = 0;
        emit scrollingStarted();
    } else if (now > lastMotionTime_) {
        peakSpeed_ = std::max(peakSpeed_, std::abs(offset - lastOffset_) / (now - lastMotionTime_));
    }
    lastOffset_ = offset;
    lastMotionTime_ = now;
    if (idleTimer_ != 0) {
        clock.cancel(idleTimer_);
    }
    idleTimer_ = clock.singleShot(kScrollIdleSeconds, this, [this] { endScrollBurst(); });
}

void FlowGridView::endScrollBurst() {
    idleTimer_ = 0;
    scrolling_ = false;
    // Net distance, not path: with a viewport 600 tall, going down 700 is fast, going down 700 and
    // back is not.
    fastScroll_ = std::abs(lastOffset_ - burstStart_) > viewport()->height();
    emit scrollingEnded(fastScroll_);
}

void FlowGridView::updateDevicePixelRatio() {
    const double ratio = devicePixelRatioF();
    if (ratio != ratio_) {
        ratio_ = ratio;
        emit devicePixelRatioChanged(ratio);
    }
}

void FlowGridView::showEvent(QShowEvent* event) {
    QAbstractItemView::showEvent(event);
    // The native window may not exist before the show, and it changes when the grid moves to
    // another window, so screen changes are watched from here.
    QWindow* handle = window()->windowHandle();
    if (handle != watchedWindow_) {
        if (watchedWindow_) {
            disconnect(watchedWindow_, nullptr, this, nullptr);
        }
        watchedWindow_ = handle;
        if (handle != nullptr) {
            connect(handle, &QWindow::screenChanged, this, &FlowGridView::updateDevicePixelRatio);
        }
    }
    updateDevicePixelRatio();
}

void FlowGridView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    relayout();
}

void FlowGridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    // An empty role list means that any role may have changed, the size included. The row count is
    // the same, so the old frames can serve until the relayout.
    if (roles.isEmpty() || roles.contains(Qt::SizeHintRole)) {
        scheduleRelayout();
    }
}

void FlowGridView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // Rows after the insertion have new numbers, so the cached frames no longer belong to them.
    invalidateLayout();
    scheduleRelayout();
}

void FlowGridView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // The rows are still in the model, so the cache is not dropped yet; the rowsRemoved handler
    // does that.
    scheduleRelayout();
}

void FlowGridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    emit selectionUpdated(selected, deselected);
}

void FlowGridView::mousePressEvent(QMouseEvent* event) {
    // A drag that the pages run themselves takes the release that would have ended
    // the press before it, leaving the view selecting by dragging: this press would
    // then extend that old selection from where it began instead of starting afresh.
    if (state() == DragSelectingState || state() == DraggingState) {
        setState(NoState);
    }
    QAbstractItemView::mousePressEvent(event);
}

void FlowGridView::reset() {
    QAbstractItemView::reset();
    invalidateLayout();
    // A reset leaves no row to hold on to, so no anchor is kept.
    seenAnchor_ = QPersistentModelIndex();
    updateScrollRange();
    updateVisibleRange();
    emit layoutUpdated();
}

QModelIndex FlowGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int count = rowCount();
    if (count == 0) {
        return {};
    }
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return model()->index(0, 0, rootIndex());
    }
    int row = current.row();
    // The item whose centre is horizontally closest to the current one's; on a tie the earlier row
    // wins. The column is taken anew from the current item at each move.
    const auto nearestInLine = [this, &current](std::size_t line) {
        const int x = itemFrame(current).center().x();
        int best = lines_[line].firstRow;
        int bestDistance = std::numeric_limits<int>::max();
        for (int candidate = lines_[line].firstRow; candidate < lines_[line].endRow; ++candidate) {
            const int distance = std::abs(frames_[static_cast<std::size_t>(candidate)].center().x() - x);
            if (distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
        return best;
    };
    switch (cursorAction) {
    case MoveLeft:
    case MovePrevious: row = std::max(0, row - 1); break;
    case MoveRight:
    case MoveNext: row = std::min(count - 1, row + 1); break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = count - 1; break;
    case MoveUp:
    case MoveDown: {
        const QRect frame = itemFrame(current);
        const std::size_t line = lineAt(frame.top());
        if (cursorAction == MoveUp && line > 0) {
            row = nearestInLine(line - 1);
        } else if (cursorAction == MoveDown) {
            // endRow is the first row of the next line, so this lays that line out if there is
            // one; otherwise the row stays as it is.
            layoutThroughRow(lines_[line].endRow);
            if (line + 1 < lines_.size()) {
                row = nearestInLine(line + 1);
            }
        }
        break;
    }
    case MovePageUp:
    case MovePageDown: {
        const QRect frame = itemFrame(current);
        const int step = cursorAction == MovePageUp ? -viewport()->height() : viewport()->height();
        const int y = std::max(0, frame.center().y() + step);
        layoutThroughY(y);
        // Beyond the last line the move ends in the last line. There is at least one, as count is
        // not zero.
        const std::size_t line = std::min(lineAt(y), lines_.size() - 1);
        row = nearestInLine(line);
        break;
    }
    }
    return model()->index(row, 0, rootIndex());
}

void FlowGridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (selectionModel() == nullptr) {
        return;
    }
    // A rubber band dragged up or left has negative sizes, hence normalized(); frames are in
    // content coordinates, hence the offset.
    const QRect content = rect.normalized().translated(0, verticalOffset());
    layoutThroughY(content.bottom() + 1);
    QItemSelection selection;
    for (std::size_t line = lineAt(content.top()); line < lines_.size() && lines_[line].top <= content.bottom();
         ++line) {
        for (int row = lines_[line].firstRow; row < lines_[line].endRow; ++row) {
            if (frames_[static_cast<std::size_t>(row)].intersects(content)) {
                const QModelIndex index = model()->index(row, 0, rootIndex());
                selection.merge(QItemSelection(index, index), QItemSelectionModel::Select);
            }
        }
    }
    // An empty selection is passed on too, so a command with the Clear flag still clears.
    selectionModel()->select(selection, command);
}

QRegion FlowGridView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            region += visualRect(model()->index(row, 0, rootIndex()));
        }
    }
    return region;
}

void FlowGridView::paintEvent(QPaintEvent* event) {
    if (model() == nullptr) {
        return;
    }
    QPainter painter(viewport());
    const int offset = verticalOffset();
    // In content coordinates, like the frames, so that the loop can start at the first exposed
    // line and stop after the last.
    const QRect exposed = event->rect().translated(0, offset);
    layoutThroughY(exposed.bottom() + 1);
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QModelIndex current = currentIndex();
    for (std::size_t line = lineAt(exposed.top()); line < lines_.size() && lines_[line].top <= exposed.bottom();
         ++line) {
        for (int row = lines_[line].firstRow; row < lines_[line].endRow; ++row) {
            const QModelIndex index = model()->index(row, 0, rootIndex());
            if (!index.isValid()) {
                continue;
            }
            QStyleOptionViewItem option = base;
            option.rect = frames_[static_cast<std::size_t>(row)].translated(0, -offset);
            if (selectionModel() != nullptr && selectionModel()->isSelected(index)) {
                option.state |= QStyle::State_Selected;
            }
            if (index == current && hasFocus()) {
                option.state |= QStyle::State_HasFocus;
            }
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
}

}  // namespace plimo::app
