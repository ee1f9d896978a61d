/*
 * Builds the outline edge by edge: a rounded corner ends its edge one radius short and adds a
 * quarter arc, a square one runs to the corner point. Each arc starts where the line before it
 * ended, so arcTo() adds no connecting segment.
 */
#include "PlimoApp/PUIKit/RoundedCornerPath.hpp"

namespace plimo::app {

QPainterPath roundedCornerPath(const QRectF& rect, double radius, unsigned corners) {
    const double r = radius;
    const double d = 2 * r;
    const double left = rect.left();
    const double right = rect.right();
    const double top = rect.top();
    const double bottom = rect.bottom();
    QPainterPath path;
    // Clockwise on screen from the top-left corner; arcs in Qt's degrees
    // (counter-clockwise from three o'clock, y pointing down on screen).
    path.moveTo((corners & topLeftCorner) ? left + r : left, top);
    if (corners & topRightCorner) {
        path.lineTo(right - r, top);
        // For a 100 by 40 rectangle at 0,0 and radius 10, the circle's box is 80,0 sized 20 by 20,
        // and the arc runs from 90,0 to 100,10.
        path.arcTo(QRectF(right - d, top, d, d), 90, -90);
    } else {
        path.lineTo(right, top);
    }
    if (corners & bottomRightCorner) {
        path.lineTo(right, bottom - r);
        path.arcTo(QRectF(right - d, bottom - d, d, d), 0, -90);
    } else {
        path.lineTo(right, bottom);
    }
    if (corners & bottomLeftCorner) {
        path.lineTo(left + r, bottom);
        path.arcTo(QRectF(left, bottom - d, d, d), 270, -90);
    } else {
        path.lineTo(left, bottom);
    }
    if (corners & topLeftCorner) {
        path.lineTo(left, top + r);
        path.arcTo(QRectF(left, top, d, d), 180, -90);
    } else {
        path.lineTo(left, top);
    }
    path.closeSubpath();
    return path;
}

}  // namespace plimo::app
