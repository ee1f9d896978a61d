// The item view of the dashboard's grids: the rows of a one-column model flowed
// left to right into lines, each item as large as its layout source says, with
// full-width rows that stand on a line of their own and header rows that close a
// section and open the next. Every section's items sit inside the section insets;
// headers span the whole width.
//
// Lines are laid out lazily, only as far down as a caller or the viewport needs;
// until the end is reached the content height is an estimate from the rows laid
// out so far. A relayout (width, sizes or model changes) keeps an anchor row at
// the same distance from the viewport's top: the layout anchor when one is set,
// else the first visible row.
//
// For the cells it reports the visible rows when they change, whether a scroll
// burst is under way (with its peak speed, and whether it was a fast scroll: one
// longer than the viewport, ended by 150 ms without motion), and the device pixel
// ratio when the window moves to another screen. Timed rules run on the UI clock.
// GUI thread only.
#pragma once

#include <QAbstractItemView>
#include <QMargins>
#include <QPointer>
#include <optional>
#include <vector>

#include "PlimoApp/PUIKit/UIClock.hpp"

namespace plimo::app {

// What the grid asks about each row. Sizes are in points; the width of full-width
// rows and headers is the grid's, so only their height counts.
class FlowGridLayoutSource {
public:
    enum class Kind { item, fullWidth, header };

    virtual ~FlowGridLayoutSource() = default;
    virtual Kind kind(const QModelIndex& index) const;
    // The row's size when its section's lines are `lineWidth` wide.
    virtual QSize itemSize(const QModelIndex& index, int lineWidth) const = 0;
};

class FlowGridView : public QAbstractItemView {
    Q_OBJECT

public:
    // Scroll motion stops counting as a burst after this long without motion.
    static constexpr double kScrollIdleSeconds = 0.15;

    explicit FlowGridView(QWidget* parent = nullptr);
    ~FlowGridView() override;

    // The source is not taken over; none sizes rows by the delegate's size hint.
    void setLayoutSource(const FlowGridLayoutSource* source);
    void setSectionInsets(const QMargins& insets);
    const QMargins& sectionInsets() const { return insets_; }
    // Space between items of a line and between lines.
    void setSpacing(int itemSpacing, int lineSpacing);
    // Extra space above the first section (a page's title bar) and at the right
    // (the inspector column), kept out of every line.
    void setContentInsets(int top, int right);
    int contentTopInset() const { return topInset_; }
    int contentRightInset() const { return rightInset_; }
    // A view between the top content inset and the first section that scrolls with
    // the content (a page's large title), as wide as the lines' area and as high as
    // its own height; it becomes a child of the viewport. None removes it.
    void setLeadingView(QWidget* view);
    QWidget* leadingView() const { return leadingView_; }
    // The width of the lines of a section: the viewport's less the right content
    // inset and the section insets, at least 0.
    int lineWidth() const;

    // The row a relayout keeps in place; none: the first visible row.
    void setLayoutAnchor(const std::optional<QPersistentModelIndex>& anchor) { anchor_ = anchor; }

    // Lays everything out again now, keeping the anchor in place.
    void relayout();
    // The same on the next turn of the event loop; several requests make one relayout.
    void scheduleRelayout();

    // The first row whose frame crosses the viewport; invalid when none does.
    QModelIndex firstVisibleIndex() const;
    // The rows whose frames cross the band from y - halfHeight to y + halfHeight
    // (content coordinates), in row order.
    QModelIndexList indexesInBand(int y, int halfHeight) const;
    // The frame of `index` in content coordinates (y from the content's top, before
    // scrolling); an empty rect for an invalid index.
    QRect itemFrame(const QModelIndex& index) const;
    // The content's height as laid out so far, exact once every row is laid out.
    int contentHeight() const;
    bool isFullyLaidOut() const;

    // Autoscroll while dragging over the grid's edges; turning it off stops a
    // scroll already running.
    void setDragAutoScroll(bool enabled);

    // The rows [first, last] that cross the viewport, or none.
    std::optional<std::pair<int, int>> visibleRange() const { return visibleRange_; }
    bool isScrolling() const { return scrolling_; }
    // Whether the window is being resized: the page that holds the grid says so
    // until the resize has paused; cells then wait for its end to ask for pictures.
    bool inLiveResize() const { return liveResize_; }
    void setInLiveResize(bool resizing) { liveResize_ = resizing; }
    // The highest speed of the current (or last) burst, in points per second.
    double peakScrollSpeed() const { return peakSpeed_; }
    // Whether the last ended burst moved more than one viewport.
    bool wasFastScroll() const { return fastScroll_; }
    double devicePixelRatio() const { return ratio_; }
    // Reads the device pixel ratio again and reports it when it changed.
    void updateDevicePixelRatio();

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void setModel(QAbstractItemModel* model) override;

signals:
    void visibleRangeChanged();
    // Frames or the scroll position changed (a relayout, a reset, a scroll): cells
    // that follow their rows place themselves again.
    void layoutUpdated();
    // The grid is being destroyed (its children, editors included, go next).
    void destroying();
    void scrollingStarted();
    // A burst ended; `fast` when it moved more than one viewport.
    void scrollingEnded(bool fast);
    void devicePixelRatioChanged(double ratio);
    // The selection changed (its model's notice, forwarded for the page).
    void selectionUpdated(const QItemSelection& selected, const QItemSelection& deselected);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Line {
        int top;
        int height;
        int firstRow;
        int endRow;  // one past the last
    };

    int rowCount() const;
    // Forgets the layout (the next question lays out again from the top).
    void invalidateLayout() const;
    // Lays out lines until `row` is placed (or the model ends).
    void layoutThroughRow(int row) const;
    // Lays out lines until one reaches below `y` (or the model ends).
    void layoutThroughY(int y) const;
    // Lays out one more line; false at the model's end.
    bool layoutNextLine() const;
    // The index of the line holding the first row at or below y (content coordinates).
    std::size_t lineAt(int y) const;
    void updateScrollRange();
    void updateVisibleRange();
    void noteAnchor();
    void placeLeadingView();
    int contentStart() const;
    void noteScrollMotion();
    void endScrollBurst();

    const FlowGridLayoutSource* source_ = nullptr;
    QMargins insets_;
    int itemSpacing_ = 0;
    int lineSpacing_ = 0;
    int topInset_ = 0;
    int rightInset_ = 0;
    std::optional<QPersistentModelIndex> anchor_;
    QPointer<QWidget> leadingView_;

    // The lazy layout: frames of rows [0, frames_.size()) and their lines.
    mutable std::vector<QRect> frames_;
    mutable std::vector<Line> lines_;
    mutable int cursorY_ = 0;  // where the next line starts
    mutable bool sectionOpen_ = false;
    mutable bool ended_ = false;  // every row is laid out and the last section closed

    // Where the row a relayout keeps in place was last seen: its distance below
    // the viewport's top.
    QPersistentModelIndex seenAnchor_;
    int seenAnchorDelta_ = 0;

    bool relayoutScheduled_ = false;
    bool keepingAnchor_ = false;
    std::optional<std::pair<int, int>> visibleRange_;
    bool scrolling_ = false;
    bool liveResize_ = false;
    bool fastScroll_ = false;
    double peakSpeed_ = 0;
    int burstStart_ = 0;
    int lastOffset_ = 0;
    double lastMotionTime_ = 0;
    UIClock::TimerId idleTimer_ = 0;
    double ratio_ = 1;
    QPointer<QWindow> watchedWindow_;
};

}  // namespace plimo::app
