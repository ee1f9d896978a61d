// What fills and borders paint with, as cairo patterns: the gradients of a design
// document (linear, radial with its ellipse, angular) over a layer's box, images
// placed as a fill places them, and images decoded from their bytes. Each function
// hands its result to the caller (to be destroyed); none when there is nothing to
// paint. Any thread.
#pragma once

#include <string>

#include <cairo.h>
#include <nlohmann/json.hpp>

namespace skp::drawing {

// The document gradient `gradient` ("from" and "to" fractions of the box, "stops",
// "gradientType" 0 linear, 1 radial, 2 angular) over a box of `width` by `height`,
// each stop's alpha times `opacity`.
cairo_pattern_t* gradientPattern(const nlohmann::json& gradient, double width, double height, double opacity);

// `image` in a box of `width` by `height` as a fill places it: `mode` 0 tiled at
// `tileScale`, 1 covering the box, 2 stretched over it, 3 fitted inside it.
cairo_pattern_t* imagePattern(cairo_surface_t* image, double mode, double tileScale, double width, double height);

// An image surface of the picture in `bytes` (any format Qt reads); null when they
// hold no image or one too large to draw.
cairo_surface_t* decodeImage(const std::string& bytes);

}  // namespace skp::drawing
