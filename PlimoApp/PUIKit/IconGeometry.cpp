/*
 * Computes the strokes of small icons as polylines of three points each, in coordinates whose
 * origin is the top left of the frame's bounds. iconShape picks three bars for an icon type; most
 * come from iconBar, which joins two points of a 3 by 3 anchor grid, while the bent and dotted
 * shapes are worked out from shapeRect. Both routes start from iconRect, so size and bar width
 * affect them all. Nothing is stored between calls.
 */
#include "PlimoApp/PUIKit/IconGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace plimo::app {
namespace {

constexpr int kCentre = 4;

// Centres the icon in the bounds by their size alone, then pulls each side in by half a bar width.
// With bounds 40 by 40, icon 24 by 24 and bars 2 wide, the origin is 8 and the rectangle runs from
// 9 to 31.
QRectF iconRect(const IconFrame& frame) {
    const QPointF origin(frame.bounds.width() / 2 - frame.iconSize.width() / 2,
                         frame.bounds.height() / 2 - frame.iconSize.height() / 2);
    const double half = frame.barWidth / 2;
    return QRectF(origin, frame.iconSize).adjusted(half, half, -half, -half);
}

// The rectangle of the drawn shapes (chevrons, check, warning): the icon
// rectangle, 1 more point in unless told otherwise.
QRectF shapeRect(const IconFrame& frame, bool extraInset = true) {
    const double half = frame.barWidth / 2;
    QRectF rect = iconRect(frame).adjusted(half, half, -half, -half);
    if (extraInset) {
        rect.adjust(1, 1, -1, -1);
    }
    return rect;
}

// The midpoint gives a straight stroke the same three points as a bent one.
IconPolyline line(QPointF a, QPointF b) { return {a, (a + b) / 2, b}; }

// A hidden bar has all its points collapsed onto the centre anchor and 0 where shown bars carry 1.
IconBar hidden(const IconFrame& frame) {
    const QPointF centre = iconAnchor(kCentre, frame);
    return {{centre, centre, centre}, 0};
}

IconBar shown(int from, int to, const IconFrame& frame) { return {iconBar(from, to, frame), 1}; }

// The bend sits a quarter across and a third of the height below the middle: a 12 by 12 rectangle
// at the origin gives (0, 6), (3, 10), (12, 2).
IconPolyline checkPath(const IconFrame& frame) {
    const QRectF r = shapeRect(frame);
    const double w = r.width();
    const double h = r.height();
    return {QPointF(r.left(), r.center().y()), QPointF(r.left() + w / 4, r.center().y() + h / 3),
            QPointF(r.right(), r.center().y() - h / 3)};
}

}  // namespace

// Anchors run row by row from 0 at the top left to 8 at the bottom right, so 5 is the middle row's
// right end.
QPointF iconAnchor(int index, const IconFrame& frame) {
    const QRectF r = iconRect(frame);
    const double y = index <= 2 ? r.top() : index <= 5 ? r.center().y() : r.bottom();
    const int column = index % 3;
    const double x = column == 0 ? r.left() : column == 1 ? r.center().x() : r.right();
    return {x, y};
}

double iconBarInset(const IconFrame& frame) {
    return std::sqrt(std::min(frame.iconSize.width(), frame.iconSize.height())) / 3;
}

// Outer horizontals and full diagonals move inwards by the inset; other pairs stay on their
// anchors. Point order follows from and to, so each diagonal needs a branch per direction.
IconPolyline iconBar(int from, int to, const IconFrame& frame) {
    QPointF start = iconAnchor(from, frame);
    QPointF end = iconAnchor(to, frame);
    const double d = iconBarInset(frame);
    if (from <= 2 && to <= 2) {
        start.ry() += d;
        end.ry() += d;
    } else if (from >= 6 && to >= 6) {
        start.ry() -= d;
        end.ry() -= d;
    } else if (from == 0 && to == 8) {
        start += QPointF(d, d);
        end -= QPointF(d, d);
    } else if (from == 2 && to == 6) {
        start += QPointF(-d, d);
        end += QPointF(d, -d);
    } else if (from == 6 && to == 2) {
        start += QPointF(d, -d);
        end += QPointF(-d, d);
    } else if (from == 8 && to == 0) {
        start -= QPointF(d, d);
        end += QPointF(d, d);
    }
    return line(start, end);
}

IconPolyline checkStub(const IconFrame& frame) {
    const QPointF first = checkPath(frame)[0];
    return line(first, first + QPointF(1, 1));
}

IconPolyline checkFirstStroke(const IconFrame& frame) {
    const IconPolyline check = checkPath(frame);
    return line(check[0], check[1]);
}

IconShape iconShape(VQIconType type, const IconFrame& frame) {
    const IconBar off = hidden(frame);
    switch (type) {
    case VQIconType::none: return {{off, off, off}, 0.08};
    case VQIconType::hamburger: return {{shown(0, 2, frame), shown(3, 5, frame), shown(6, 8, frame)}};
    case VQIconType::close: return {{shown(2, 6, frame), off, shown(8, 0, frame)}};
    case VQIconType::add: return {{shown(1, 7, frame), off, shown(5, 3, frame)}};
    case VQIconType::angleLeft: return {{shown(1, 3, frame), off, shown(3, 7, frame)}};
    case VQIconType::angleRight: {
        const QRectF r = shapeRect(frame, false);
        const double x = r.center().x();
        const double w = r.width();
        return {
            {IconBar{{QPointF(x - w / 4, r.top()), QPointF(x + w / 4, r.center().y()), QPointF(x - w / 4, r.bottom())}},
             off, off}};
    }
    case VQIconType::angleDown:
    case VQIconType::angleUp: {
        const QRectF r = shapeRect(frame);
        const double y = r.center().y();
        // y grows downwards, so a positive q puts the tip below the ends; the negative one flips
        // the chevron.
        const double q = (type == VQIconType::angleDown ? 1 : -1) * r.height() / 4;
        return {
            {IconBar{{QPointF(r.left(), y - q), QPointF(r.center().x(), y + q), QPointF(r.right(), y - q)}}, off, off}};
    }
    case VQIconType::arrowLeft: return {{shown(1, 3, frame), shown(3, 5, frame), shown(3, 7, frame)}};
    case VQIconType::arrowRight: return {{shown(5, 7, frame), shown(5, 3, frame), shown(1, 5, frame)}};
    case VQIconType::checkmark: return {{IconBar{checkPath(frame)}, off, off}};
    case VQIconType::warning: {
        const QRectF r = shapeRect(frame);
        const double x = r.center().x();
        const QPointF top(std::round(x), std::round(r.top()));
        const QPointF bottom(std::round(x), std::round(r.bottom() - r.height() / 3));
        // The dot: a small round blob at the bottom centre, a unit circle's worth.
        const QPointF dot(x, r.bottom());
        const IconPolyline blob = {dot + QPointF(0, -0.5), dot + QPointF(0.43, 0.25), dot + QPointF(-0.43, 0.25)};
        return {{IconBar{line(top, bottom)}, IconBar{blob}, off}};
    }
    }
    return {{off, off, off}};
}

}  // namespace plimo::app
