/*
 * Scales a rectangle of one image into a new bitmap by one of two routes. Once the inputs are
 * checked, an unclipped job that averagePixels() can take goes there; the rest is drawn by cairo,
 * with source and target wrapped as surfaces over plain memory. The order of the cairo calls
 * matters: the circle is clipped in target pixels, and only then is the transform set that makes
 * later coordinates source pixels.
 */
#include "Platform/Image/ImageDrawing.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <cairo.h>

#include "Platform/Image/CairoHandles.hpp"
#include "Platform/Image/ImageLimits.hpp"
#include "Platform/Image/PixelAveraging.hpp"

namespace plimo {
namespace {

using cairo::ContextPtr;
using cairo::SurfacePtr;

// Both sides later divide the target size, so zero has to be kept out, as do NaN and infinity.
bool isUsable(const PixelRect& rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height) &&
           rect.width > 0 && rect.height > 0;
}

}  // namespace

std::optional<Image> drawImage(const Image& source, const PixelRect& sourceRect, int targetWidth, int targetHeight,
                               bool clipToCircle) {
    if (!source.hasPixels() || !isUsable(sourceRect) || !isAcceptableRasterSize(targetWidth, targetHeight)) {
        return std::nullopt;
    }
    if (!clipToCircle && canAveragePixels(source, sourceRect, targetWidth, targetHeight)) {
        return averagePixels(source, sourceRect, targetWidth, targetHeight);  // shrinking only: far cheaper
    }
    // The vector starts zeroed, which is transparent in premultiplied ARGB32, so whatever is not
    // painted stays clear.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(targetWidth) * static_cast<std::size_t>(targetHeight) *
                                     4);
    const SurfacePtr target(cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, targetWidth,
                                                                targetHeight, targetWidth * 4));
    // cairo only reads the source surface; the cast is for its C signature.
    const SurfacePtr input(cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(source.pixels().data()),
                                                               CAIRO_FORMAT_ARGB32, source.pixelWidth(),
                                                               source.pixelHeight(), source.stride()));
    if (cairo_surface_status(target.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(input.get()) != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    const ContextPtr context(cairo_create(target.get()));
    if (clipToCircle) {
        const double radius = std::min(targetWidth, targetHeight) / 2.0;
        cairo_arc(context.get(), targetWidth / 2.0, targetHeight / 2.0, radius, 0, 2 * std::numbers::pi);
        cairo_clip(context.get());
    }
    // Cairo applies the transform added last first: a point is shifted, then scaled. With a
    // rectangle 100 wide at x = 50 drawn 200 wide, source x 75 lands at (75 - 50) × 2 = 50.
    cairo_scale(context.get(), targetWidth / sourceRect.width, targetHeight / sourceRect.height);
    cairo_translate(context.get(), -sourceRect.x, -sourceRect.y);
    // Only the source's own area is painted, so a rectangle reaching outside it
    // leaves transparency there; inside, padding keeps the edge pixels crisp
    // instead of fading them into the nothing beyond the image.
    cairo_rectangle(context.get(), 0, 0, source.pixelWidth(), source.pixelHeight());
    cairo_clip(context.get());
    cairo_set_source_surface(context.get(), input.get(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(context.get()), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(context.get()), CAIRO_FILTER_GOOD);
    cairo_paint(context.get());
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    // Pending drawing has to reach the memory before the buffer is handed over; the move keeps the
    // buffer where the surface points.
    cairo_surface_flush(target.get());
    return Image(targetWidth, targetHeight, std::move(pixels));
}

}  // namespace plimo
