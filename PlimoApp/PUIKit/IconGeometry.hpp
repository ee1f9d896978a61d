// The shapes of the kit's vector icons. Every icon is three round-capped bars on a
// 3 x 3 grid of anchors inside the icon's square (0 1 2 top row, 3 4 5 middle,
// 6 7 8 bottom); changing the icon moves the same three bars, so one icon morphs
// into the next. A bar is always a polyline of three points (a straight bar has
// its midpoint in the middle), so any bar can morph into any other; a hidden bar
// is the centre anchor three times, so it grows from and shrinks to the centre.
// Pure.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <array>

namespace plimo::app {

enum class VQIconType {
    none,
    hamburger,
    close,
    add,
    angleLeft,
    angleRight,
    angleDown,
    angleUp,
    arrowLeft,
    arrowRight,
    checkmark,
    warning,
};

inline constexpr int kIconTypeCount = 12;

using IconPolyline = std::array<QPointF, 3>;

struct IconBar {
    IconPolyline points;
    double opacity = 1;
};

struct IconShape {
    std::array<IconBar, 3> bars;
    double duration = 0.15;  // seconds of a morph into this shape
};

// Where the icon sits: an icon of `iconSize` centred in a layer of `bounds` size
// (measured from the layer's origin), with bars `barWidth` wide kept inside it.
struct IconFrame {
    QSizeF bounds;
    QSizeF iconSize{24, 24};
    double barWidth = 1;
};

// Anchor `index` (0 to 8).
QPointF iconAnchor(int index, const IconFrame& frame);
// How far bars along the top or bottom row, and the diagonals' ends, move
// inward: the square root of the icon's shorter side, divided by 3.
double iconBarInset(const IconFrame& frame);
// The bar from anchor `from` to anchor `to`.
IconPolyline iconBar(int from, int to, const IconFrame& frame);
IconShape iconShape(VQIconType type, const IconFrame& frame);

// The drawn check mark's first two steps: a stub from the check's first point one
// point right and down, then the first stroke.
IconPolyline checkStub(const IconFrame& frame);
IconPolyline checkFirstStroke(const IconFrame& frame);

}  // namespace plimo::app
