/*
 * Draws a filled, optionally bordered outline and can cut the widget and its children to the same
 * shape. shapePath() is the common source for the fill and the mask, so both follow the radius
 * limit in effectiveRadius(). Setters that alter the outline or the clipping refresh the mask as
 * well as repainting.
 */
#include "PlimoApp/PUIKit/VQView.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "PlimoApp/PUIKit/WindowDrag.hpp"

namespace plimo::app {

VQView::VQView(QWidget* parent) : QWidget(parent) {}

void VQView::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

void VQView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    updateMask();
    update();
}

void VQView::setBorderWidth(double width) {
    borderWidth_ = width;
    update();
}

void VQView::setBorderColor(const QColor& color) {
    borderColor_ = color;
    update();
}

void VQView::setClipSubviews(bool clip) {
    clipSubviews_ = clip;
    updateMask();
    update();
}

void VQView::setUseLayer(bool useLayer) {
    useLayer_ = useLayer;
    update();
}

void VQView::setOpacity(double opacity) {
    // Keeps the value within 0 to 1, even when an animation overshoots.
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

QPainterPath VQView::shapePath() const {
    QPainterPath path;
    const QRectF bounds(rect());
    if (cornerRadius_ == 0) {
        path.addRect(bounds);
        return path;
    }
    const double radius = effectiveRadius();
    path.addRoundedRect(bounds, radius, radius);
    return path;
}

double VQView::effectiveRadius() const {
    const QRectF bounds(rect());
    double radius = cornerRadius_;
    // A radius of 15 on a 100 by 20 view is cut to 10, half the shorter side. The stored
    // cornerRadius_ is untouched, so the full radius returns when the view grows.
    if (radius > bounds.width() / 2 || radius > bounds.height() / 2) {
        radius = std::min(bounds.width(), bounds.height()) / 2;
    }
    return radius;
}

void VQView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to this painter only; child widgets paint themselves at full strength.
    painter.setOpacity(opacity_);
    const QPainterPath path = shapePath();
    if (backgroundColor_.isValid()) {
        painter.fillPath(path, backgroundColor_);
    }
    if (borderWidth_ != 0) {
        QPen pen(borderColor_, borderWidth_);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (useLayer_) {
            // A layer's border lies wholly inside its outline.
            const double half = borderWidth_ / 2;
            const QRectF inner = QRectF(rect()).adjusted(half, half, -half, -half);
            // The path runs through the middle of the stroke, so its radius shrinks by half the
            // width: radius 8 with a 4-pixel border gives 6, and the outer edge keeps radius 8.
            const double radius = std::max(0.0, effectiveRadius() - half);
            painter.drawRoundedRect(inner, radius, radius);
        } else {
            painter.drawPath(path);
        }
    }
}

void VQView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The mask is a fixed region built from the old size, so it must be rebuilt or it would cut
    // off a view that has grown.
    updateMask();
}

void VQView::mousePressEvent(QMouseEvent* event) {
    // The drag is tried last, only for a left press with dragging allowed. If it does not start,
    // the press gets QWidget's normal handling.
    if (allowWindowDrag_ && event->button() == Qt::LeftButton && startWindowDrag(this)) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VQView::updateMask() {
    if (!clipSubviews_) {
        clearMask();
        return;
    }
    // The curve becomes a polygon with whole-pixel points, hence the hard edge. Qt also keeps
    // mouse events outside the mask from reaching the widget.
    setMask(QRegion(shapePath().toFillPolygon().toPolygon()));
}

}  // namespace plimo::app
