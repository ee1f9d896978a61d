// The sizes beyond which the image layer refuses or scales down, so that a hostile
// or absurd file can never make it allocate gigabytes.
#pragma once

#include <cstdint>
#include <optional>

namespace plimo {

// A raster file whose header declares more pixels, or a longer side, is refused
// before any pixel is decoded.
inline constexpr std::int64_t kMaxRasterPixels = 100'000'000;
inline constexpr std::int64_t kMaxRasterSide = 32'768;

// Bitmaps rendered from vector documents (PDF, EPS, SVG) are scaled down, keeping
// their proportions, until they fit both bounds.
inline constexpr std::int64_t kMaxVectorBitmapSide = 8'192;
inline constexpr std::int64_t kMaxVectorBitmapPixels = 64'000'000;

// True when a raster of `width` × `height` pixels may be decoded: both sides at
// least 1 and within the bounds above.
bool isAcceptableRasterSize(std::int64_t width, std::int64_t height);

// The bitmap size of a vector page of `width` × `height` points at one pixel per
// point, scaled down (never up) with its proportions kept until it fits the vector
// bounds, each side rounded up and at least 1 pixel. None for a page whose sides
// are not finite and positive.
struct VectorBitmapSize {
    int width = 0;
    int height = 0;
    double scale = 1;  // pixels per point, at most 1
};
std::optional<VectorBitmapSize> fitVectorBitmap(double width, double height);

// Pixels per point for a page of `width` × `height` points: fitVectorBitmap's
// scale, lowered further so the longer side stays within `maxPixelSize` when that is
// above 0. None as for fitVectorBitmap.
std::optional<double> vectorBitmapScale(double width, double height, int maxPixelSize);

}  // namespace plimo
