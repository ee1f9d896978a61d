// Shrinking pixels by averaging: each target pixel is the mean of the source area
// it covers, every source pixel weighed by the share of it inside that area. For
// reductions this looks as smooth as a filtered drawing (no ringing, no moiré) at
// a fraction of its cost, so drawImage takes it whenever an image only shrinks.
//
// Internal to Platform/Image. Stateless; any thread.
#pragma once

#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageDrawing.hpp"

namespace plimo {

// A new `targetWidth` × `targetHeight` image of `sourceRect` of `source`, averaged.
// Works on premultiplied pixels, every channel alike, so colours are weighed by
// their coverage and a premultiplied value never exceeds its alpha; a uniform area
// keeps its exact value.
// Requires: source.hasPixels(), `sourceRect` inside the source with sides of at
// least `targetWidth` and `targetHeight`, and both target sides above 0.
Image averagePixels(const Image& source, const PixelRect& sourceRect, int targetWidth, int targetHeight);

// Whether averagePixels accepts `sourceRect` of `source` at that target size.
bool canAveragePixels(const Image& source, const PixelRect& sourceRect, int targetWidth, int targetHeight);

}  // namespace plimo
