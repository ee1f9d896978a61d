/*
 * Decides whether a raster may be decoded and by how much a vector page must shrink. Rasters get a
 * plain yes or no; vector pages get a scale that starts at 1 and is only ever lowered, first for
 * the longer side, then for the area, then for rounding. The caller's own size limit comes last.
 */
#include "Platform/Image/ImageLimits.hpp"

#include <algorithm>
#include <cmath>

namespace plimo {

bool isAcceptableRasterSize(std::int64_t width, std::int64_t height) {
    if (width < 1 || height < 1 || width > kMaxRasterSide || height > kMaxRasterSide) {
        return false;
    }
    return width * height <= kMaxRasterPixels;  // both at most 2^15: no overflow
}

std::optional<VectorBitmapSize> fitVectorBitmap(double width, double height) {
    // The finiteness tests also catch NaN, which passes both <= 0 comparisons.
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    double scale = 1;
    const double longest = std::max(width, height);
    if (longest > static_cast<double>(kMaxVectorBitmapSide)) {
        scale = static_cast<double>(kMaxVectorBitmapSide) / longest;
    }
    // Area grows with the square of the scale, hence the root below: 10000 × 10000 gets 0.8192
    // from the side bound, still 67,108,864 pixels, and ends near 0.8.
    const double area = width * height * scale * scale;
    if (area > static_cast<double>(kMaxVectorBitmapPixels)) {
        scale *= std::sqrt(static_cast<double>(kMaxVectorBitmapPixels) / area);
    }
    // Rounding up may push a side one pixel over a bound; shrink the scale a little
    // until the rounded sides fit, which takes at most a few steps.
    for (;;) {
        const double w = std::max(1.0, std::ceil(width * scale));
        const double h = std::max(1.0, std::ceil(height * scale));
        if ((w <= static_cast<double>(kMaxVectorBitmapSide) && h <= static_cast<double>(kMaxVectorBitmapSide) &&
             w * h <= static_cast<double>(kMaxVectorBitmapPixels)) ||
            scale <= 0) {
            return VectorBitmapSize{static_cast<int>(std::min(w, static_cast<double>(kMaxVectorBitmapSide))),
                                    static_cast<int>(std::min(h, static_cast<double>(kMaxVectorBitmapSide))), scale};
        }
        scale *= 0.9999;
    }
}

std::optional<double> vectorBitmapScale(double width, double height, int maxPixelSize) {
    const std::optional<VectorBitmapSize> fitted = fitVectorBitmap(width, height);
    if (!fitted) {
        return std::nullopt;
    }
    double scale = fitted->scale;
    // Zero or less sets no extra limit; a 1000 × 500 page with 200 gives 0.2.
    if (maxPixelSize > 0) {
        scale = std::min(scale, static_cast<double>(maxPixelSize) / std::max(width, height));
    }
    return scale;
}

}  // namespace plimo
