// Filters over the alpha of an A8 cairo image surface, for the shadows of a
// drawing: a blur close to a Gaussian (three box blurs) and the growing or
// shrinking of a shape by whole pixels. Pixels outside the surface count as
// transparent. Any thread; one surface at a time.
#pragma once

#include <cairo.h>

namespace skp::drawing {

// Blurs `surface` (CAIRO_FORMAT_A8) with a standard deviation of `sigma` pixels;
// nothing happens for a sigma below a quarter pixel.
void blurAlpha(cairo_surface_t* surface, double sigma);

// Grows the opaque parts of `surface` (CAIRO_FORMAT_A8) by `pixels` in every
// direction, or shrinks them for a negative count.
void spreadAlpha(cairo_surface_t* surface, int pixels);

}  // namespace skp::drawing
