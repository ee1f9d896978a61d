/*
 * Turns one shape layer's JSON into cairo path segments inside a width by height frame; nothing is
 * stroked or filled here, so the caller decides how to paint the path. Stored points win: with two
 * or more of them the outline is built from those, whatever the class, and only otherwise is it
 * generated from the class and its few parameters. For stored points, positions are first scaled
 * to the frame, then each corner's rounding is worked out, and last the segments are emitted
 * between the trimmed corners. Helpers add to the current path and do not clear it, so several
 * shapes can be collected in one path.
 */
#include "SKPlimoPlugin/Script/ShapePath.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "SKPlimoPlugin/Script/DrawingValues.hpp"

namespace skp::drawing {
namespace {

// More points than any drawn outline needs; the rest of a longer list is left out.
constexpr std::size_t kMaxPoints = 100'000;

// One point of an outline in the frame's coordinates.
struct PathPoint {
    Point at;
    Point curveFrom;  // the handle of the segment that leaves this point
    // Both handles are absolute positions in the frame, not offsets from `at`, and count only when
    // the matching flag below is set.
    Point curveTo;    // the handle of the segment that arrives here
    bool hasCurveFrom = false;
    bool hasCurveTo = false;
    double cornerRadius = 0;
};

// Stored coordinates are fractions of the frame: (0.5, 1) in a 200 by 80 frame becomes (100, 80).
Point scaled(Point unit, double width, double height) { return {unit.x * width, unit.y * height}; }

bool samePoint(Point a, Point b) { return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9; }

std::vector<PathPoint> pathPoints(const nlohmann::json& layer, double width, double height) {
    std::vector<PathPoint> points;
    for (const nlohmann::json& entry : list(layer, "points")) {
        if (!entry.is_object() || points.size() == kMaxPoints) {
            continue;
        }
        PathPoint point;
        // The qualifier is needed because the local variable `point` hides the function of that
        // name.
        point.at = scaled(drawing::point(entry.value("point", nlohmann::json())), width, height);
        point.curveFrom = scaled(drawing::point(entry.value("curveFrom", nlohmann::json()), {}), width, height);
        point.curveTo = scaled(drawing::point(entry.value("curveTo", nlohmann::json()), {}), width, height);
        // Older documents say only the curve mode: 1 is a straight corner.
        const bool curved = number(entry, "curveMode", 1) != 1;
        // A handle lying on its own point bends nothing, so it is dropped; otherwise it would
        // count as a curve and keep roundedCorner from rounding here.
        point.hasCurveFrom = flag(entry, "hasCurveFrom", curved) && !samePoint(point.curveFrom, point.at);
        point.hasCurveTo = flag(entry, "hasCurveTo", curved) && !samePoint(point.curveTo, point.at);
        point.cornerRadius = std::max(0.0, number(entry, "cornerRadius", 0));
        points.push_back(point);
    }
    return points;
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Where a rounded corner at `points[index]` starts and ends, and its two handles;
// none for a sharp corner or one next to a curve.
struct Corner {
    Point start;
    Point startHandle;
    Point endHandle;
    Point end;
};

// Works on straight edges only. For a square's corner at (100, 0) with neighbours (0, 0) and (100,
// 100) and radius 10, the angle is 90 degrees, so the reach is 10 and the handle about 5.52: the
// arc starts at (90, 0), has handles near (95.52, 0) and (100, 4.48), and ends at (100, 10).
std::optional<Corner> roundedCorner(const std::vector<PathPoint>& points, std::size_t index, bool closed) {
    const std::size_t count = points.size();
    const PathPoint& here = points[index];
    // The two ends of an open path have one edge each, so there is nothing to round between.
    if (here.cornerRadius <= 0 || count < 3 || (!closed && (index == 0 || index + 1 == count))) {
        return std::nullopt;
    }
    const PathPoint& before = points[(index + count - 1) % count];
    const PathPoint& after = points[(index + 1) % count];
    // Of the neighbours, only the handles on the two segments touching this point matter; a curve
    // on their far side leaves these edges straight.
    if (here.hasCurveFrom || here.hasCurveTo || before.hasCurveFrom || after.hasCurveTo) {
        return std::nullopt;
    }
    const double inLength = distance(before.at, here.at);
    const double outLength = distance(after.at, here.at);
    // Coincident points give no direction, and the divisions below need a length above zero.
    if (inLength < 1e-9 || outLength < 1e-9) {
        return std::nullopt;
    }
    const Point toBefore{(before.at.x - here.at.x) / inLength, (before.at.y - here.at.y) / inLength};
    const Point toAfter{(after.at.x - here.at.x) / outLength, (after.at.y - here.at.y) / outLength};
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    const double angle = std::acos(std::clamp(toBefore.x * toAfter.x + toBefore.y * toAfter.y, -1.0, 1.0));
    // Near 0 the edges fold back on each other and the division by the tangent would blow up; near
    // pi they run straight on and there is no corner.
    if (angle < 1e-6 || std::numbers::pi - angle < 1e-6) {
        return std::nullopt;
    }
    // The arc touches both edges; it may take at most half of each.
    const double tangent = std::tan(angle / 2);
    const double reach = std::min({here.cornerRadius / tangent, inLength / 2, outLength / 2});
    // The radius is recomputed from the limited reach so that the arc still meets both edges
    // tangentially: radius 80 on a square of side 100 is cut to 50.
    const double radius = reach * tangent;
    // A cubic's handles for an arc of this sweep.
    const double handle = radius * 4.0 / 3.0 * std::tan((std::numbers::pi - angle) / 4);
    Corner corner;
    corner.start = {here.at.x + toBefore.x * reach, here.at.y + toBefore.y * reach};
    corner.end = {here.at.x + toAfter.x * reach, here.at.y + toAfter.y * reach};
    corner.startHandle = {corner.start.x - toBefore.x * handle, corner.start.y - toBefore.y * handle};
    corner.endHandle = {corner.end.x - toAfter.x * handle, corner.end.y - toAfter.y * handle};
    return corner;
}

// REQUIRES: at least one point, since the start is read from index 0; appendShapePath passes two
// or more.
void appendPoints(cairo_t* cr, const std::vector<PathPoint>& points, bool closed) {
    const std::size_t count = points.size();
    std::vector<std::optional<Corner>> corners(count);
    for (std::size_t index = 0; index < count; ++index) {
        corners[index] = roundedCorner(points, index, closed);
    }
    const auto arrival = [&](std::size_t index) { return corners[index] ? corners[index]->start : points[index].at; };
    const auto departure = [&](std::size_t index) { return corners[index] ? corners[index]->end : points[index].at; };
    // Continues from wherever the path stands, which is the departure of `from`, so segments must
    // be emitted in order. A curved segment has no rounded corner at either end, because
    // roundedCorner refuses both, so its ends are the points themselves.
    const auto segment = [&](std::size_t from, std::size_t to) {
        const PathPoint& a = points[from];
        const PathPoint& b = points[to];
        const Point end = arrival(to);
        if (a.hasCurveFrom || b.hasCurveTo) {
            // With a handle on one side only, the other control point falls back to its own end
            // point.
            const Point first = a.hasCurveFrom ? a.curveFrom : a.at;
            const Point second = b.hasCurveTo ? b.curveTo : b.at;
            cairo_curve_to(cr, first.x, first.y, second.x, second.y, end.x, end.y);
        } else {
            cairo_line_to(cr, end.x, end.y);
        }
        if (corners[to]) {
            const Corner& corner = *corners[to];
            cairo_curve_to(cr, corner.startHandle.x, corner.startHandle.y, corner.endHandle.x, corner.endHandle.y,
                           corner.end.x, corner.end.y);
        }
    };
    const Point start = departure(0);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, start.x, start.y);
    for (std::size_t index = 1; index < count; ++index) {
        segment(index - 1, index);
    }
    if (closed && count > 1) {
        // Back to the first point, through its own corner, which the start skipped.
        segment(count - 1, 0);
        cairo_close_path(cr);
    }
}

void appendRoundedRectangle(cairo_t* cr, double width, double height, double radius) {
    // Limiting the radius to half the shorter side keeps the arcs from overlapping: 30 in a 100 by
    // 40 frame becomes 20, giving semicircular ends.
    radius = std::clamp(radius, 0.0, std::min(width, height) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, 0, 0, width, height);
        return;
    }
    cairo_new_sub_path(cr);
    // cairo_arc draws a line from the current point to the start of its arc, so these four calls
    // also produce the straight sides.
    cairo_arc(cr, width - radius, radius, radius, -std::numbers::pi / 2, 0);
    cairo_arc(cr, width - radius, height - radius, radius, 0, std::numbers::pi / 2);
    cairo_arc(cr, radius, height - radius, radius, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, radius, radius, radius, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

void appendEllipse(cairo_t* cr, double width, double height) {
    // A zero scale would make cairo's matrix singular and put the context into an error state.
    if (width <= 0 || height <= 0) {
        return;
    }
    cairo_save(cr);
    cairo_translate(cr, width / 2, height / 2);
    cairo_scale(cr, width / 2, height / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    // Restoring brings back the matrix but keeps the path, so a later stroke is not stretched
    // along with the unit circle.
    cairo_restore(cr);
}

// A regular polygon or star of `corners` points inscribed in the frame; a star's
// inner points lie at `innerRatio` of the outer radius.
void appendStarOrPolygon(cairo_t* cr, double width, double height, double cornerCount,
                         std::optional<double> innerRatio) {
    // A fractional count is truncated after clamping: 5.9 gives 5 corners.
    const int corners = static_cast<int>(std::clamp(cornerCount, 3.0, 200.0));
    const int steps = innerRatio ? corners * 2 : corners;
    cairo_new_sub_path(cr);
    for (int step = 0; step < steps; ++step) {
        // Starts at the top centre and, as y grows downwards, runs clockwise. A five-pointed star
        // takes 10 steps of 36 degrees; in a 100 by 100 frame with ratio 0.5 it goes from (50, 0)
        // to about (64.7, 29.8).
        const double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * step / steps;
        const double reach = innerRatio && step % 2 == 1 ? *innerRatio : 1.0;
        const double x = width / 2 + std::cos(angle) * reach * width / 2;
        const double y = height / 2 + std::sin(angle) * reach * height / 2;
        step == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

}  // namespace

bool isShapeClass(std::string_view className) {
    return className == "rectangle" || className == "oval" || className == "shapePath" || className == "triangle" ||
           className == "star" || className == "polygon";
}

// Only a "shapePath" can be open, and it counts as closed unless it says otherwise. REQUIRES:
// `layer` is a JSON object, as value() throws on other kinds.
bool isClosedShape(const nlohmann::json& layer) {
    const std::string className = layer.value("_class", std::string());
    return className != "shapePath" || flag(layer, "isClosed", true);
}

// Returns false, with nothing appended, for a class it cannot outline, including a "shapePath"
// with fewer than two usable points. True does not promise a visible path: an oval without area
// adds nothing.
bool appendShapePath(cairo_t* cr, const nlohmann::json& layer, double width, double height) {
    const std::vector<PathPoint> points = pathPoints(layer, width, height);
    if (points.size() >= 2) {
        appendPoints(cr, points, isClosedShape(layer));
        return true;
    }
    const std::string className = layer.value("_class", std::string());
    if (className == "rectangle") {
        appendRoundedRectangle(cr, width, height, number(layer, "fixedRadius", 0));
    } else if (className == "oval") {
        appendEllipse(cr, width, height);
    } else if (className == "triangle") {
        cairo_move_to(cr, width / 2, 0);
        cairo_line_to(cr, width, height);
        cairo_line_to(cr, 0, height);
        cairo_close_path(cr);
    } else if (className == "polygon") {
        appendStarOrPolygon(cr, width, height, number(layer, "numberOfPoints", 5), std::nullopt);
    } else if (className == "star") {
        appendStarOrPolygon(cr, width, height, number(layer, "numberOfPoints", 5),
                            std::clamp(number(layer, "radius", 0.5), 0.0, 1.0));
    } else {
        return false;
    }
    return true;
}

}  // namespace skp::drawing
