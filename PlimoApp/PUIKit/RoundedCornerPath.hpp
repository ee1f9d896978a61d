// A rectangle outline whose corners are rounded one by one. Pure.
#pragma once

#include <QPainterPath>
#include <QRectF>

namespace plimo::app {

// Corner bits as the views name them, on screen: the top-left corner is the one
// at the rectangle's smallest x and y.
enum Corner : unsigned {
    topLeftCorner = 1,
    topRightCorner = 2,
    bottomLeftCorner = 4,
    bottomRightCorner = 8,
};

// A closed path around `rect` with the corners in `corners` rounded by `radius`
// (not clamped: the caller picks a radius that fits).
QPainterPath roundedCornerPath(const QRectF& rect, double radius, unsigned corners);

}  // namespace plimo::app
