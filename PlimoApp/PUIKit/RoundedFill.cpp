#include "PlimoApp/PUIKit/RoundedFill.hpp"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <cmath>

namespace plimo::app {

namespace {

bool onWholePixel(double value) { return std::abs(value - std::round(value)) < 1e-6; }

// True when `rect` and `radius` land on whole device pixels under `transform`.
bool fallsOnDevicePixels(const QTransform& transform, const QRectF& rect, double radius) {
    if (transform.type() > QTransform::TxScale || transform.m11() <= 0 || transform.m22() <= 0) {
        return false;
    }
    const QRectF device = transform.mapRect(rect);
    return onWholePixel(device.left()) && onWholePixel(device.top()) && onWholePixel(device.right()) &&
           onWholePixel(device.bottom()) && onWholePixel(radius * transform.m11()) &&
           onWholePixel(radius * transform.m22());
}

}  // namespace

void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
    const double x = rect.x();
    const double y = rect.y();
    const double w = rect.width();
    const double h = rect.height();
    const double d = 2 * radius;
    painter.save();
    if (radius <= 0 || d > w || d > h || !fallsOnDevicePixels(painter.deviceTransform(), rect, radius)) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect, radius, radius);
        painter.fillPath(shape, colour);
        painter.restore();
        return;
    }
    // Everything off the corners is covered whole: plain rectangles, side by side.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(x + radius, y, w - d, h), colour);
    painter.fillRect(QRectF(x, y + radius, radius, h - d), colour);
    painter.fillRect(QRectF(x + w - radius, y + radius, radius, h - d), colour);
    // Each corner a quarter disc on the very arcs addRoundedRect() draws, closed
    // through the arc's centre: on whole pixels its edges through the centre add
    // nothing, so each corner pixel is covered as by the whole shape.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath corners;
    corners.moveTo(x + radius, y + radius);
    corners.arcTo(x, y, d, d, 180, -90);
    corners.closeSubpath();
    corners.moveTo(x + w - radius, y + radius);
    corners.arcTo(x + w - d, y, d, d, 90, -90);
    corners.closeSubpath();
    corners.moveTo(x + w - radius, y + h - radius);
    corners.arcTo(x + w - d, y + h - d, d, d, 0, -90);
    corners.closeSubpath();
    corners.moveTo(x + radius, y + h - radius);
    corners.arcTo(x, y + h - d, d, d, 270, -90);
    corners.closeSubpath();
    painter.fillPath(corners, colour);
    painter.restore();
}

}  // namespace plimo::app
