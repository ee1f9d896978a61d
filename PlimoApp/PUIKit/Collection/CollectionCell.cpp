/*
 * The base behaviour of a grid cell: setters store what they are given, while the mouse, editor
 * and paint hooks do nothing or decline, so a subclass overrides what it needs. A selection or
 * highlight change also requests a repaint; reuse and a new frame are just recorded.
 */
#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"

#include <QWidget>

#include "PlimoApp/PUIKit/FlowGridView.hpp"

namespace plimo::app {

CollectionCell::CollectionCell(QObject* parent) : QObject(parent) {}

CollectionCell::~CollectionCell() = default;

FlowGridView* CollectionCell::collectionView() const { return grid_.data(); }

void CollectionCell::prepareForReuse() { highlighted_ = false; }

void CollectionCell::applyLayoutAttributes(const QRect& frame, bool) { frame_ = frame; }

void CollectionCell::setSelected(bool selected, bool) {
    selected_ = selected;
    setNeedsDisplay();
}

void CollectionCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void CollectionCell::paint(QPainter&) {}

bool CollectionCell::mousePress(QMouseEvent*, const QPoint&) { return false; }

bool CollectionCell::mouseRelease(QMouseEvent*, const QPoint&) { return false; }

bool CollectionCell::mouseDoubleClick(QMouseEvent*, const QPoint&) { return false; }

QWidget* CollectionCell::createEditor(QWidget*) { return nullptr; }

void CollectionCell::commitEditor(QWidget*) {}

bool CollectionCell::editorEvent(QWidget*, QEvent*) { return false; }

void CollectionCell::setNeedsDisplay() {
    // Without a grid or a valid row the request is dropped; otherwise the row's rectangle alone is
    // repainted, not the whole viewport.
    if (grid_ && index_.isValid()) {
        grid_->viewport()->update(grid_->visualRect(index_));
    }
}

}  // namespace plimo::app
