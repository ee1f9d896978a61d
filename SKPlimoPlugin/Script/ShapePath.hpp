// The outline of a shape layer of a design document, as a cairo path: the layer's
// "points" (each "{x, y}" a fraction of its frame, with curve handles and corner
// radii), or, for a layer written without points, the outline its class and frame
// describe (a rounded rectangle, an ellipse, a triangle, a regular polygon or a
// star). Any thread; one cairo context at a time, as cairo itself asks.
#pragma once

#include <string_view>

#include <cairo.h>
#include <nlohmann/json.hpp>

namespace skp::drawing {

// Whether layers of `className` are shapes drawn from an outline.
bool isShapeClass(std::string_view className);

// Appends the outline of `layer`, sized `width` by `height`, to the current path of
// `cr` in its current coordinates (the frame's origin at 0, 0). False when the
// layer has no outline to draw.
bool appendShapePath(cairo_t* cr, const nlohmann::json& layer, double width, double height);

// Whether the outline encloses an area (an open path is only ever stroked).
bool isClosedShape(const nlohmann::json& layer);

}  // namespace skp::drawing
