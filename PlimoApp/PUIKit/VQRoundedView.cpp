/*
 * Fills and strokes a single path built from the widget's rectangle, the radius and the corner
 * bits. Setters store a value and schedule a repaint, and the path is built anew in each paint, so
 * there is no cached shape to keep in step.
 */
#include "PlimoApp/PUIKit/VQRoundedView.hpp"

#include <QPainter>

namespace plimo::app {

VQRoundedView::VQRoundedView(QWidget* parent) : QWidget(parent) {}

void VQRoundedView::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

void VQRoundedView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void VQRoundedView::setBorderWidth(double width) {
    borderWidth_ = width;
    update();
}

void VQRoundedView::setBorderColor(const QColor& color) {
    borderColor_ = color;
    update();
}

void VQRoundedView::setCorners(unsigned corners) {
    corners_ = corners;
    update();
}

void VQRoundedView::setCorner(Corner corner, bool rounded) {
    // Changes one bit and keeps the others: with bits 0101, rounding 0010 gives 0111, and clearing
    // 0001 from that gives 0110.
    setCorners(rounded ? corners_ | corner : corners_ & ~corner);
}

void VQRoundedView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = roundedCornerPath(QRectF(rect()), cornerRadius_, corners_);
    if (backgroundColor_.isValid()) {
        painter.fillPath(path, backgroundColor_);
    }
    if (borderWidth_ != 0) {
        painter.strokePath(path, QPen(borderColor_, borderWidth_));
    }
}

}  // namespace plimo::app
