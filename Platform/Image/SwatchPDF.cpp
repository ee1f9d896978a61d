/*
 * Draws a single filled page onto a cairo PDF surface that streams into memory, and returns the
 * bytes only if both the drawing and the finishing succeeded.
 */
#include "Platform/Image/SwatchPDF.hpp"

#include <algorithm>
#include <cmath>

#include <cairo-pdf.h>

#include "Platform/Image/CairoHandles.hpp"

namespace plimo {

std::optional<std::vector<std::uint8_t>> swatchPDF(ImageSize page, const std::optional<SwatchColor>& color) {
    if (!std::isfinite(page.width) || !std::isfinite(page.height) || page.width <= 0 || page.height <= 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    {
        // The inner scope releases the context and the surface before `bytes` is returned, so
        // nothing still points at the vector.
        const cairo::SurfacePtr surface(
            cairo_pdf_surface_create_for_stream(cairo::appendBytes, &bytes, page.width, page.height));
        const cairo::ContextPtr context(cairo_create(surface.get()));
        if (color) {
            // 1.5 becomes 1, but NaN and both infinities become 0, as clamping a NaN would hand it
            // on to cairo.
            const auto unit = [](double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; };
            cairo_set_source_rgba(context.get(), unit(color->red), unit(color->green), unit(color->blue),
                                  unit(color->alpha));
            cairo_rectangle(context.get(), 0, 0, page.width, page.height);
            cairo_fill(context.get());
        }
        cairo_show_page(context.get());
        const bool drawn = cairo_status(context.get()) == CAIRO_STATUS_SUCCESS;
        // Finishing writes the rest of the document, so the surface's status counts only
        // afterwards.
        cairo_surface_finish(surface.get());
        if (!drawn || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            return std::nullopt;
        }
    }
    return bytes;
}

}  // namespace plimo
