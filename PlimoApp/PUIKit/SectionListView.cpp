/*
 * A list whose selection follows the pointer: entering an item row makes it current, as
 * moveSelection() does for steps up and down, and a click on an item emits its index path. Gap
 * rows are passed over by all three. Scrolls and model resets set ignoreNextHighlight_, because
 * rows then move under a resting pointer; the next entered row uses the flag up, and a mouse press
 * clears it.
 */
#include "PlimoApp/PUIKit/SectionListView.hpp"

#include <QKeyEvent>
#include <QScrollBar>

namespace plimo::app {

SectionListView::SectionListView(QWidget* parent) : QListView(parent) {
    // Without tracking, entered() would come only while a mouse button is held.
    setMouseTracking(true);
    // No hover look: the pointer moves the selection instead.
    viewport()->setAttribute(Qt::WA_Hover, false);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Gap and item rows differ in height; uniform sizes would give every row the height of the
    // first.
    setUniformItemSizes(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(this, &QAbstractItemView::entered, this, &SectionListView::hover);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (const std::optional<IndexPath> path = model_ ? model_->indexPath(index) : std::nullopt) {
            emit rowClicked(*path);
        }
    });
    // A scroll moves rows under a resting pointer; that is no hover of the user's.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ignoreNextHighlight_ = true; });
}

void SectionListView::setSectionModel(SectionListModel* model) {
    model_ = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { ignoreNextHighlight_ = true; });
}

void SectionListView::hover(const QModelIndex& index) {
    // The flag drops one entered row only; the one after it selects again.
    if (ignoreNextHighlight_) {
        ignoreNextHighlight_ = false;
        return;
    }
    if (model_ && model_->indexPath(index)) {
        setCurrentIndex(index);
    }
}

std::optional<IndexPath> SectionListView::selectedIndexPath() const {
    if (!model_ || !selectionModel()) {
        return std::nullopt;
    }
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    return model_->indexPath(selected.first());
}

void SectionListView::selectIndexPath(const std::optional<IndexPath>& path) {
    const QModelIndex index = model_ && path ? model_->index(*path) : QModelIndex();
    if (!index.isValid()) {
        clearSelection();
        // clearSelection() leaves the current index in place, so it is reset separately.
        setCurrentIndex(QModelIndex());
        return;
    }
    setCurrentIndex(index);
    scrollTo(index);
}

void SectionListView::moveSelection(bool down) {
    if (!model_) {
        return;
    }
    const int rows = model_->rowCount();
    const std::optional<IndexPath> current = selectedIndexPath();
    // With nothing selected the start lies just outside the list, so down finds the first item and
    // up the last. With rows gap, item, item, gap, item, going down from row 2 passes the gap at 3
    // and selects 4. At either end the loop runs out and the selection stays, without wrapping.
    int row = current ? *model_->row(*current) : (down ? -1 : rows);
    for (row += down ? 1 : -1; row >= 0 && row < rows; row += down ? 1 : -1) {
        const QModelIndex index = model_->QAbstractListModel::index(row);
        if (model_->indexPath(index)) {
            setCurrentIndex(index);
            scrollTo(index);
            return;
        }
    }
}

int SectionListView::contentHeight() const {
    // Three rows of 20 with margins of 8 above and below give 76.
    return (model_ ? model_->contentHeight() : 0) + topMargin_ + bottomMargin_;
}

void SectionListView::setVerticalMargins(int top, int bottom) {
    topMargin_ = top;
    bottomMargin_ = bottom;
    setViewportMargins(0, top, 0, bottom);
}

void SectionListView::keyPressEvent(QKeyEvent* event) {
    // The handler goes first and can take a key from the list; accepting the event keeps it from
    // travelling on to the parent widget.
    if (keyHandler && keyHandler(event)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void SectionListView::mousePressEvent(QMouseEvent* event) {
    QListView::mousePressEvent(event);
    // A press shows the pointer is in use, so the next row entered counts even after a scroll.
    ignoreNextHighlight_ = false;
}

}  // namespace plimo::app
