/*
 * Builds the cairo patterns that fills and borders paint with, and turns encoded pictures into
 * cairo surfaces. Gradients are laid out in a unit box first, and one matrix then stretches them
 * over the layer's real width and height, so stops and end points stay fractions throughout.
 * Images go through the same kind of matrix, from their own pixels to the box. In both cases cairo
 * is handed the inverse, because a pattern's matrix leads from the drawing back to the pattern. A
 * null result means there is nothing to paint, and a pattern half built by then is destroyed
 * first.
 */
#include "SKPlimoPlugin/Script/PaintSources.hpp"

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "SKPlimoPlugin/Script/DrawingValues.hpp"

namespace skp::drawing {
namespace {

// Decoded images larger than this many pixels are not drawn.
constexpr qint64 kMaxImagePixels = 64LL * 1024 * 1024;

// Adds the colour stops of `gradient` to `pattern`, each alpha times `opacity`;
// false when it has none.
bool addStops(cairo_pattern_t* pattern, const nlohmann::json& gradient, double opacity) {
    std::vector<std::pair<double, Colour>> stops;
    for (const nlohmann::json& stop : list(gradient, "stops")) {
        if (stop.is_object()) {
            stops.emplace_back(std::clamp(number(stop, "position", 0), 0.0, 1.0), colour(member(stop, "color")));
        }
    }
    // The sort is stable so that two stops at one position keep the document's order: that pair
    // makes a hard edge, and swapping them would swap its colours.
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, stop] : stops) {
        cairo_pattern_add_color_stop_rgba(pattern, position, stop.red, stop.green, stop.blue, stop.alpha * opacity);
    }
    // On false the pattern still belongs to the caller, who has to destroy it.
    return !stops.empty();
}

// The colour of an angular gradient's stops at `position` (0 to 1 round the circle).
Colour colourAt(const std::vector<std::pair<double, Colour>>& stops, double position) {
    // Needs at least one stop, in ascending order. Before the first stop and after the last the
    // end colours simply carry on.
    if (position <= stops.front().first) {
        return stops.front().second;
    }
    for (std::size_t i = 1; i < stops.size(); ++i) {
        // The first stop at or past the position ends the search, so the one before it lies behind
        // the position. With stops at 0.2 and 0.6, position 0.3 gives t = 0.1 / 0.4 = 0.25, a
        // quarter of the way to the second colour.
        if (position <= stops[i].first) {
            const auto& [p0, c0] = stops[i - 1];
            const auto& [p1, c1] = stops[i];
            const double t = p1 > p0 ? (position - p0) / (p1 - p0) : 0;
            return {c0.red + (c1.red - c0.red) * t, c0.green + (c1.green - c0.green) * t,
                    c0.blue + (c1.blue - c0.blue) * t, c0.alpha + (c1.alpha - c0.alpha) * t};
        }
    }
    return stops.back().second;
}

// An angular gradient round the centre of the unit box, from the right and
// clockwise, as a mesh of thin wedges.
cairo_pattern_t* angularGradient(const nlohmann::json& gradient, double opacity) {
    std::vector<std::pair<double, Colour>> stops;
    for (const nlohmann::json& stop : list(gradient, "stops")) {
        if (stop.is_object()) {
            stops.emplace_back(std::clamp(number(stop, "position", 0), 0.0, 1.0), colour(member(stop, "color")));
        }
    }
    // Leaves before the mesh exists, so there is nothing to destroy, and colourAt can count on a
    // first stop.
    if (stops.empty()) {
        return nullptr;
    }
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each wedge spans 5 degrees. The box's corners lie about 0.71 from its centre, so the
    // straight outer edges at 1.5 stay well outside the box.
    constexpr int wedges = 72;
    constexpr double reach = 1.5;  // beyond the box's corners
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    for (int wedge = 0; wedge < wedges; ++wedge) {
        const double from = static_cast<double>(wedge) / wedges;
        const double to = static_cast<double>(wedge + 1) / wedges;
        // Neighbouring wedges share the colour on their common edge. Only at the seam on the
        // right, where position 1 meets position 0, can the last stop's colour jump to the
        // first's.
        const Colour a = colourAt(stops, from);
        const Colour b = colourAt(stops, to);
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, 0.5, 0.5);
        cairo_mesh_pattern_line_to(mesh, 0.5 + reach * std::cos(2 * std::numbers::pi * from),
                                   0.5 + reach * std::sin(2 * std::numbers::pi * from));
        cairo_mesh_pattern_line_to(mesh, 0.5 + reach * std::cos(2 * std::numbers::pi * to),
                                   0.5 + reach * std::sin(2 * std::numbers::pi * to));
        // Corners 0 and 3 both lie at the centre, since cairo closes the three-cornered patch back
        // to its start. Giving 0 and 1 the first edge's colour and 2 and 3 the second's makes the
        // colour turn with the angle and stay even along the radius.
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 0, a.red, a.green, a.blue, a.alpha * opacity);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 1, a.red, a.green, a.blue, a.alpha * opacity);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 2, b.red, b.green, b.blue, b.alpha * opacity);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 3, b.red, b.green, b.blue, b.alpha * opacity);
        cairo_mesh_pattern_end_patch(mesh);
    }
    return mesh;
}

}  // namespace

cairo_pattern_t* gradientPattern(const nlohmann::json& gradient, double width, double height, double opacity) {
    // A box without area would give a matrix that can't be inverted.
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // Without end points the gradient runs from the middle of the top edge to the middle of the
    // bottom edge.
    const Point from = point(member(gradient, "from"), {0.5, 0});
    const Point to = point(member(gradient, "to"), {0.5, 1});
    const double type = number(gradient, "gradientType", 0);
    cairo_matrix_t unitToUser;
    cairo_matrix_init_scale(&unitToUser, width, height);
    cairo_pattern_t* pattern = nullptr;
    if (type == 1) {
        // Radial: round `from`, reaching `to`, squeezed across that line by the ellipse's ratio.
        const double radius = std::hypot(to.x - from.x, to.y - from.y);
        // The limits keep the ratio away from zero, which would flatten the matrix so that it has
        // no inverse.
        const double ratio = std::clamp(number(gradient, "elipseLength", 1), 0.001, 1000.0);
        if (radius <= 0) {
            return nullptr;
        }
        // Each cairo call here acts before those already in the matrix, so a point is squeezed,
        // then turned, then moved to the start, then stretched to the box. From (0.5, 0.5) to
        // (0.5, 1) with ratio 0.5, the gradient reaches 0.5 down the box and 0.25 across it.
        cairo_matrix_translate(&unitToUser, from.x, from.y);
        cairo_matrix_rotate(&unitToUser, std::atan2(to.y - from.y, to.x - from.x));
        cairo_matrix_scale(&unitToUser, 1, ratio);
        pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, radius);
        if (!addStops(pattern, gradient, opacity)) {
            cairo_pattern_destroy(pattern);
            return nullptr;
        }
    } else if (type == 2) {
        pattern = angularGradient(gradient, opacity);
        if (pattern == nullptr) {
            return nullptr;
        }
    } else {
        // Any type other than 1 and 2 is drawn as linear.
        pattern = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
        if (!addStops(pattern, gradient, opacity)) {
            cairo_pattern_destroy(pattern);
            return nullptr;
        }
    }
    // Padding carries the end colours on past the end points. The wedge mesh already covers the
    // whole box and needs no extending.
    cairo_pattern_set_extend(pattern, type == 2 ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD);
    cairo_matrix_t userToUnit = unitToUser;
    if (cairo_matrix_invert(&userToUnit) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return nullptr;
    }
    // The gradient's box, turned into the pattern's own space.
    cairo_pattern_set_matrix(pattern, &userToUnit);
    return pattern;
}

// The pattern takes its own reference to the surface, so the caller still owns `image` and may
// destroy it once this returns.
cairo_pattern_t* imagePattern(cairo_surface_t* image, double mode, double tileScale, double width, double height) {
    const double imageWidth = cairo_image_surface_get_width(image);
    const double imageHeight = cairo_image_surface_get_height(image);
    if (imageWidth <= 0 || imageHeight <= 0 || width <= 0 || height <= 0) {
        return nullptr;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_matrix_t imageToUser;
    if (mode == 0) {
        // The limits keep a zero or negative tile scale from giving a matrix without an inverse.
        const double scale = std::clamp(tileScale, 0.01, 100.0);
        cairo_matrix_init_scale(&imageToUser, scale, scale);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    } else if (mode == 2) {
        cairo_matrix_init_scale(&imageToUser, width / imageWidth, height / imageHeight);
    } else {
        // The smaller ratio fits the image inside, the larger covers the box. A 200 by 100 image
        // in a 100 by 100 box is scaled by 0.5 when fitted, leaving 25 free above and below, and
        // by 1 when covering, with 50 cut off at each side.
        const double scale = mode == 3 ? std::min(width / imageWidth, height / imageHeight)
                                       : std::max(width / imageWidth, height / imageHeight);
        cairo_matrix_init_translate(&imageToUser, (width - imageWidth * scale) / 2, (height - imageHeight * scale) / 2);
        cairo_matrix_scale(&imageToUser, scale, scale);
    }
    cairo_matrix_t userToImage = imageToUser;
    cairo_matrix_invert(&userToImage);
    cairo_pattern_set_matrix(pattern, &userToImage);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    return pattern;
}

cairo_surface_t* decodeImage(const std::string& bytes) {
    // The byte array only borrows the string's memory, which is enough because decoding ends
    // before this returns.
    QImage decoded = QImage::fromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // The product is taken in 64 bits so that large sides can't overflow it; 8192 by 8192 is just
    // within the limit.
    if (decoded.isNull() || static_cast<qint64>(decoded.width()) * decoded.height() > kMaxImagePixels) {
        return nullptr;
    }
    // This Qt format and cairo's ARGB32 share one layout, 32-bit premultiplied pixels in native
    // byte order, so rows can be copied as they are.
    decoded = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, decoded.width(), decoded.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Cairo asks for a flush before its pixels are written directly and for a dirty mark
    // afterwards, so that it keeps no stale copy.
    cairo_surface_flush(surface);
    unsigned char* target = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto rowBytes = static_cast<std::size_t>(decoded.width()) * 4;
    // Copied row by row because the two images may pad their rows differently.
    for (int y = 0; y < decoded.height(); ++y) {
        std::memcpy(target + static_cast<std::ptrdiff_t>(y) * stride, decoded.constScanLine(y), rowBytes);
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace skp::drawing
