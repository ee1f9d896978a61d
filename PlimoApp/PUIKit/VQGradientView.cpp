/*
 * Fills the view with a linear gradient and then draws the base class's borders over it. Each
 * setter stores its value and asks for a repaint. The gradient is not kept: every paint builds it
 * anew from the fields and the current rectangle, so it always fits the view's size.
 */
#include "PlimoApp/PUIKit/VQGradientView.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace plimo::app {

VQGradientView::VQGradientView(QWidget* parent) : VQBorderView(parent) {}

void VQGradientView::setStartColor(const QColor& color) {
    startColor_ = color;
    update();
}
void VQGradientView::setMiddleColor(const QColor& color) {
    middleColor_ = color;
    update();
}
void VQGradientView::setEndColor(const QColor& color) {
    endColor_ = color;
    update();
}
void VQGradientView::setStartLocation(double location) {
    startLocation_ = location;
    update();
}
void VQGradientView::setMiddleLocation(double location) {
    middleLocation_ = location;
    update();
}
void VQGradientView::setEndLocation(double location) {
    endLocation_ = location;
    update();
}
void VQGradientView::setAngle(double degrees) {
    angle_ = degrees;
    update();
}

QLinearGradient VQGradientView::gradient() const {
    // The direction on screen (y down): angle 0 points down, 90 to the right. The
    // line spans the rectangle's extent along that direction, so the first and last
    // stops fall on its edges or corners.
    const double radians = angle_ * std::numbers::pi / 180;
    const QPointF direction(std::sin(radians), std::cos(radians));
    const QRectF bounds(rect());
    // Half the line's length. In a view of 200 by 100, angle 0 gives 0 + 50 and angle 90 gives 100
    // + 0, while 45 degrees gives about 70.7 + 35.4 = 106.1.
    const double reach = std::abs(direction.x()) * bounds.width() / 2 + std::abs(direction.y()) * bounds.height() / 2;
    QLinearGradient gradient(bounds.center() - direction * reach, bounds.center() + direction * reach);
    // Qt ignores a stop outside 0 to 1, and of two stops at the same location it keeps the one set
    // last.
    gradient.setColorAt(startLocation_, startColor_);
    if (middleColor_.isValid()) {
        gradient.setColorAt(middleLocation_, middleColor_);
    }
    gradient.setColorAt(endLocation_, endColor_);
    return gradient;
}

void VQGradientView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (startColor_.isValid() && endColor_.isValid()) {
        painter.fillRect(rect(), gradient());
    }
    paintBorders(painter, event->rect());
}

}  // namespace plimo::app
