/*
 * Paints a plain background and up to four edge lines, and can let a left press drag the window.
 * Setters store a value and ask for a repaint; the painting then gathers the values through the
 * virtual readers and hands them to strokeBorderEdges() in one struct.
 */
#include "PlimoApp/PUIKit/VQBorderView.hpp"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "PlimoApp/PUIKit/BorderEdges.hpp"
#include "PlimoApp/PUIKit/WindowDrag.hpp"

namespace plimo::app {

VQBorderView::VQBorderView(QWidget* parent) : QWidget(parent) {}

void VQBorderView::setTopBorder(bool on) { change(topBorder_, on); }
void VQBorderView::setBottomBorder(bool on) { change(bottomBorder_, on); }
void VQBorderView::setLeftBorder(bool on) { change(leftBorder_, on); }
void VQBorderView::setRightBorder(bool on) { change(rightBorder_, on); }
void VQBorderView::setLeftInset(double inset) { change(leftInset_, inset); }
void VQBorderView::setRightInset(double inset) { change(rightInset_, inset); }
void VQBorderView::setTopInset(double inset) { change(topInset_, inset); }
void VQBorderView::setBottomInset(double inset) { change(bottomInset_, inset); }
void VQBorderView::setBorderWidth(double width) { change(borderWidth_, width); }
void VQBorderView::setBorderColor(const QColor& color) { change(borderColor_, color); }
void VQBorderView::setBackgroundColor(const QColor& color) { change(backgroundColor_, color); }

void VQBorderView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintBorders(painter, event->rect());
}

void VQBorderView::paintBorders(QPainter& painter, const QRect& dirty) const {
    // Saved and restored so that a subclass can go on with its own painter settings after this
    // call.
    painter.save();
    if (const QColor background = backgroundColor(); background.isValid()) {
        painter.fillRect(dirty, background);
    }
    // Filled by position, so the order here must match the fields of BorderEdges.
    const BorderEdges edges{topBorder(), bottomBorder(), leftBorder(), rightBorder(),
                            leftInset(), rightInset(),   topInset(),   bottomInset()};
    strokeBorderEdges(painter, QSizeF(size()), edges, borderWidth(), borderColor());
    painter.restore();
}

void VQBorderView::mousePressEvent(QMouseEvent* event) {
    // The drag is tried only for an allowed left press. When it doesn't start, the press takes the
    // usual QWidget path, which ignores it and so lets the parent have it.
    if (allowWindowDrag_ && event->button() == Qt::LeftButton && startWindowDrag(this)) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace plimo::app
