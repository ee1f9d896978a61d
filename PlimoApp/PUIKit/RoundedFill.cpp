#include "PlimoApp/PUIKit/RoundedFill.hpp"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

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

// Logical coordinates of whole device pixels: the one at or after `value` along
// an axis of scale `scale` and offset `offset`, and the one at or before it.
double pixelAtOrAfter(double value, double scale, double offset) {
    return (std::ceil(value * scale + offset - 1e-6) - offset) / scale;
}

double pixelAtOrBefore(double value, double scale, double offset) {
    return (std::floor(value * scale + offset + 1e-6) - offset) / scale;
}

}  // namespace

void strokeRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& colour, double width) {
    const QTransform transform = painter.deviceTransform();
    const double half = width / 2;
    const QRectF outer = rect.adjusted(-half, -half, half, half);
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    if (radius <= 0 || width <= 0 || inner.isEmpty() || !fallsOnDevicePixels(transform, outer, 0) ||
        !fallsOnDevicePixels(transform, inner, 0)) {
        painter.drawRoundedRect(rect, radius, radius);
        painter.restore();
        return;
    }
    // Each corner's square runs from the outer edge to the first whole device pixel
    // past the arc's end; between them the pen covers whole pixels of the straight
    // sides.
    const double sx = transform.m11();
    const double sy = transform.m22();
    const double dx = transform.dx();
    const double dy = transform.dy();
    const double left = pixelAtOrAfter(rect.left() + radius, sx, dx);
    const double right = pixelAtOrBefore(rect.right() - radius, sx, dx);
    const double top = pixelAtOrAfter(rect.top() + radius, sy, dy);
    const double bottom = pixelAtOrBefore(rect.bottom() - radius, sy, dy);
    if (left > right || top > bottom) {
        painter.drawRoundedRect(rect, radius, radius);
        painter.restore();
        return;
    }
    // A pen of one device pixel is drawn pixel by pixel: only the corners go
    // through it. A wider one is outlined first at a cost that each clipped
    // drawing repeats: the top and bottom bands go through it, corners and all.
    const bool thin = width * std::max(sx, sy) <= 1;
    std::vector<QRectF> plain = {QRectF(QPointF(outer.left(), top), QPointF(inner.left(), bottom)),
                                 QRectF(QPointF(inner.right(), top), QPointF(outer.right(), bottom))};
    std::vector<QRectF> drawn;
    if (thin) {
        plain.emplace_back(QPointF(left, outer.top()), QPointF(right, inner.top()));
        plain.emplace_back(QPointF(left, inner.bottom()), QPointF(right, outer.bottom()));
        drawn = {QRectF(QPointF(outer.left(), outer.top()), QPointF(left, top)),
                 QRectF(QPointF(right, outer.top()), QPointF(outer.right(), top)),
                 QRectF(QPointF(outer.left(), bottom), QPointF(left, outer.bottom())),
                 QRectF(QPointF(right, bottom), QPointF(outer.right(), outer.bottom()))};
    } else {
        drawn = {QRectF(QPointF(outer.left(), outer.top()), QPointF(outer.right(), top)),
                 QRectF(QPointF(outer.left(), bottom), QPointF(outer.right(), outer.bottom()))};
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& part : plain) {
        painter.fillRect(part, colour);
    }
    // Clipped to whole device pixels, the rasteriser walks only the clip's pixels
    // and gives them what the whole outline gives them.
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QRectF& part : drawn) {
        painter.save();
        painter.setClipRect(part, Qt::IntersectClip);
        painter.drawRoundedRect(rect, radius, radius);
        painter.restore();
    }
    painter.restore();
}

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
