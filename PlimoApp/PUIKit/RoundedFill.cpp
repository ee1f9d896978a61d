#include "PlimoApp/PUIKit/RoundedFill.hpp"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <array>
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

// Logical coordinates of whole device pixels: the one at or after `value` along
// an axis of scale `scale` and offset `offset`, and the one at or before it.
double pixelAtOrAfter(double value, double scale, double offset) {
    return (std::ceil(value * scale + offset - 1e-6) - offset) / scale;
}

double pixelAtOrBefore(double value, double scale, double offset) {
    return (std::floor(value * scale + offset + 1e-6) - offset) / scale;
}

// The four corners of the outline drawRoundedRect() strokes for `rect`, in its
// order and on its very points (its arcs are cubics of the same control points),
// each from a device pixel (`px`, `py`) before the corner's square to one past
// it, so that inside the square the pen covers what it covers on the whole
// outline. The squares end at `left`, `right`, `top` and `bottom`.
std::array<QPainterPath, 4> cornerOutlines(const QRectF& rect, double radius, double left, double right, double top,
                                           double bottom, double px, double py) {
    constexpr double kKappa = 0.5522847498;  // the painter's quarter-circle factor
    const double x1 = rect.left();
    const double x2 = rect.right();
    const double y1 = rect.top();
    const double y2 = rect.bottom();
    const double r = radius;
    std::array<QPainterPath, 4> arcs;
    arcs[0].moveTo(std::max(x1 + r, right - px), y1);
    arcs[0].lineTo(x2 - r, y1);
    arcs[0].cubicTo(x2 - (1 - kKappa) * r, y1, x2, y1 + (1 - kKappa) * r, x2, y1 + r);
    arcs[0].lineTo(x2, std::min(y2 - r, top + py));
    arcs[1].moveTo(x2, std::max(y1 + r, bottom - py));
    arcs[1].lineTo(x2, y2 - r);
    arcs[1].cubicTo(x2, y2 - (1 - kKappa) * r, x2 - (1 - kKappa) * r, y2, x2 - r, y2);
    arcs[1].lineTo(std::max(x1 + r, right - px), y2);
    arcs[2].moveTo(std::min(x2 - r, left + px), y2);
    arcs[2].lineTo(x1 + r, y2);
    arcs[2].cubicTo(x1 + (1 - kKappa) * r, y2, x1, y2 - (1 - kKappa) * r, x1, y2 - r);
    arcs[2].lineTo(x1, std::max(y1 + r, bottom - py));
    arcs[3].moveTo(x1, std::min(y2 - r, top + py));
    arcs[3].lineTo(x1, y1 + r);
    arcs[3].cubicTo(x1, y1 + (1 - kKappa) * r, x1 + (1 - kKappa) * r, y1, x1 + r, y1);
    arcs[3].lineTo(std::min(x2 - r, left + px), y1);
    return arcs;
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
    // Everything off the corners is covered whole by the pen: plain rectangles.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const std::array<QRectF, 4> sides = {QRectF(QPointF(outer.left(), top), QPointF(inner.left(), bottom)),
                                         QRectF(QPointF(inner.right(), top), QPointF(outer.right(), bottom)),
                                         QRectF(QPointF(left, outer.top()), QPointF(right, inner.top())),
                                         QRectF(QPointF(left, inner.bottom()), QPointF(right, outer.bottom()))};
    for (const QRectF& side : sides) {
        painter.fillRect(side, colour);
    }
    // Each corner's square, clipped to whole device pixels, gets the corner's arc
    // and a pixel of each side beyond it: inside the square that is what the whole
    // outline gives, but the pen outlines and walks a few pixels, not the whole
    // rectangle's edges.
    const std::array<QRectF, 4> squares = {QRectF(QPointF(right, outer.top()), QPointF(outer.right(), top)),
                                           QRectF(QPointF(right, bottom), QPointF(outer.right(), outer.bottom())),
                                           QRectF(QPointF(outer.left(), bottom), QPointF(left, outer.bottom())),
                                           QRectF(QPointF(outer.left(), outer.top()), QPointF(left, top))};
    painter.setRenderHint(QPainter::Antialiasing);
    const std::array<QPainterPath, 4> arcs = cornerOutlines(rect, radius, left, right, top, bottom, 1 / sx, 1 / sy);
    for (std::size_t corner = 0; corner < squares.size(); ++corner) {
        painter.save();
        painter.setClipRect(squares[corner], Qt::IntersectClip);
        painter.drawPath(arcs[corner]);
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
    // nothing, so each corner pixel is covered as by the whole shape. One path a
    // corner, so the rasteriser walks the corner's pixels, not the whole rectangle.
    painter.setRenderHint(QPainter::Antialiasing);
    const std::array<std::array<double, 4>, 4> corners = {{{x + radius, y + radius, x, y},
                                                           {x + w - radius, y + radius, x + w - d, y},
                                                           {x + w - radius, y + h - radius, x + w - d, y + h - d},
                                                           {x + radius, y + h - radius, x, y + h - d}}};
    const std::array<double, 4> starts = {180, 90, 0, 270};
    for (std::size_t corner = 0; corner < corners.size(); ++corner) {
        const auto [cx, cy, ax, ay] = corners[corner];
        QPainterPath quarter;
        quarter.moveTo(cx, cy);
        quarter.arcTo(ax, ay, d, d, starts[corner], -90);
        quarter.closeSubpath();
        painter.fillPath(quarter, colour);
    }
    painter.restore();
}

}  // namespace plimo::app
