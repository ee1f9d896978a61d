/*
 * Parses an SVG document and draws it through cairo into PDF, EPS or PNG bytes, or into an Image.
 * renderSVG parses once and uses the same handle for each output asked for, so one failing output
 * leaves the others standing. renderSVGImage shares the bitmap path but copies the pixels out
 * instead of encoding them. PDF and EPS surfaces stream into a byte vector that is complete only
 * once the surface is finished, whereas the bitmap surface stays unfinished so that it can be
 * read.
 */
#include "Platform/Image/SVGRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include "Platform/Image/CairoHandles.hpp"
#include "Platform/Image/ImageLimits.hpp"

namespace plimo {
namespace {

// Gives back one GObject reference; serves both the input stream and the handle. unique_ptr skips
// it for null, so a failed load needs no special case.
struct ObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using HandlePtr = std::unique_ptr<RsvgHandle, ObjectRelease>;
using cairo::appendBytes;
using cairo::ContextPtr;
using cairo::SurfacePtr;

// Parses from memory. No base file is given, so librsvg resolves no reference
// outside the document, and the flags leave its size limits on.
HandlePtr loadHandle(std::span<const std::uint8_t> svg) {
    // The stream borrows the bytes of `svg` without copying or freeing them. That is enough
    // because the load below is synchronous and done with them when it returns.
    const std::unique_ptr<GInputStream, ObjectRelease> stream(
        g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr));
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_stream_sync(stream.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    // The null handle already tells the caller of the failure; the error is only freed so that it
    // does not leak.
    if (error != nullptr) {
        g_error_free(error);
    }
    return HandlePtr(handle);
}

bool isUsablePage(ImageSize page) {
    return std::isfinite(page.width) && std::isfinite(page.height) && page.width > 0 && page.height > 0;
}

// Draws the document into the `width` × `height` viewport of `surface` and
// finishes the surface; false when either step failed.
bool drawDocument(RsvgHandle* handle, cairo_surface_t* surface, double width, double height) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    const ContextPtr context(cairo_create(surface));
    const RsvgRectangle viewport{0, 0, width, height};
    GError* error = nullptr;
    const gboolean drawn = rsvg_handle_render_document(handle, context.get(), &viewport, &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    // The context's status covers the drawing. Finishing the surface then writes out what is still
    // pending, so the surface's status has to be read after it to catch a failed write.
    const bool ok = drawn && cairo_status(context.get()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_finish(surface);
    return ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

// cairo gives an EPS the bounding box of its ink; a conversion's EPS shows the
// whole page, as its PDF does, so the box comments are rewritten to the page.
// cairo writes each such comment on a line of its own, and nothing else in its
// output starts a line with them.
std::vector<std::uint8_t> withPageBoundingBox(const std::vector<std::uint8_t>& eps, ImageSize page) {
    // Rounded up so that the box never cuts into a fractional page: 100.2 × 50 gives "0 0 101 50".
    const std::string box = "0 0 " + std::to_string(static_cast<long long>(std::ceil(page.width))) + " " +
                            std::to_string(static_cast<long long>(std::ceil(page.height)));
    const std::string_view text(reinterpret_cast<const char*>(eps.data()), eps.size());
    std::vector<std::uint8_t> out;
    out.reserve(eps.size() + 64);
    std::size_t at = 0;
    while (at < text.size()) {
        // Each line is taken with its newline, and a last line without one runs to the end of the
        // text, so lines that are not replaced are copied byte for byte.
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(at, end - at);
        std::string replaced;
        for (std::string_view key : {std::string_view("%%BoundingBox:"), std::string_view("%%PageBoundingBox:")}) {
            if (line.starts_with(key)) {
                // The newline is added back because the replaced line included its own.
                replaced = std::string(key) + " " + box + "\n";
            }
        }
        const std::string_view written = replaced.empty() ? line : std::string_view(replaced);
        out.insert(out.end(), written.begin(), written.end());
        at = end;
    }
    return out;
}

// `bytes` is declared before the surface, so it is destroyed after it and outlives the surface's
// writes. drawDocument finishes the surface, so the data is whole when it is returned.
std::optional<std::vector<std::uint8_t>> renderVector(RsvgHandle* handle, ImageSize page, bool eps) {
    std::vector<std::uint8_t> bytes;
    const SurfacePtr surface(eps ? cairo_ps_surface_create_for_stream(appendBytes, &bytes, page.width, page.height)
                                 : cairo_pdf_surface_create_for_stream(appendBytes, &bytes, page.width, page.height));
    if (eps) {
        // Has to come before any drawing, as cairo takes this setting only for a page that is
        // still empty.
        cairo_ps_surface_set_eps(surface.get(), TRUE);
    }
    if (!drawDocument(handle, surface.get(), page.width, page.height)) {
        return std::nullopt;
    }
    return eps ? withPageBoundingBox(bytes, page) : bytes;
}

// The bitmap surface of the page, already drawn; null when it failed.
SurfacePtr renderBitmap(RsvgHandle* handle, ImageSize page) {
    const std::optional<VectorBitmapSize> size = fitVectorBitmap(page.width, page.height);
    if (!size) {
        return nullptr;
    }
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size->width, size->height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    // Draw without finishing: a finished image surface can no longer be read.
    const ContextPtr context(cairo_create(surface.get()));
    // The viewport is the scaled page, not the bitmap's whole-pixel sides, so rounding those sides
    // does not stretch the drawing.
    const RsvgRectangle viewport{0, 0, page.width * size->scale, page.height * size->scale};
    GError* error = nullptr;
    const gboolean drawn = rsvg_handle_render_document(handle, context.get(), &viewport, &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    if (!drawn || cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    // cairo requires a flush before a surface's pixels are read directly, as renderSVGImage does.
    cairo_surface_flush(surface.get());
    return surface;
}

// cairo turns the premultiplied pixels into the straight alpha that PNG stores. On failure the
// bytes written so far are dropped.
std::optional<std::vector<std::uint8_t>> encodePNG(cairo_surface_t* surface) {
    std::vector<std::uint8_t> bytes;
    if (cairo_surface_write_to_png_stream(surface, appendBytes, &bytes) != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

SVGRendering renderSVG(std::span<const std::uint8_t> svg, ImageSize page, SVGOutputs outputs) {
    if (!isUsablePage(page)) {
        return {};
    }
    const HandlePtr handle = loadHandle(svg);
    if (!handle) {
        return {};
    }
    SVGRendering rendering;
    if (outputs.pdf) {
        rendering.pdfData = renderVector(handle.get(), page, false);
    }
    if (outputs.eps) {
        rendering.epsData = renderVector(handle.get(), page, true);
    }
    if (outputs.png) {
        // A null bitmap skips the encoding and leaves `pngData` none, with the PDF and EPS kept.
        if (const SurfacePtr bitmap = renderBitmap(handle.get(), page)) {
            rendering.pngData = encodePNG(bitmap.get());
        }
    }
    return rendering;
}

std::optional<Image> renderSVGImage(std::span<const std::uint8_t> svg, ImageSize page) {
    if (!isUsablePage(page)) {
        return std::nullopt;
    }
    const HandlePtr handle = loadHandle(svg);
    if (!handle) {
        return std::nullopt;
    }
    const SurfacePtr bitmap = renderBitmap(handle.get(), page);
    if (!bitmap) {
        return std::nullopt;
    }
    const int width = cairo_image_surface_get_width(bitmap.get());
    const int height = cairo_image_surface_get_height(bitmap.get());
    const int stride = cairo_image_surface_get_stride(bitmap.get());
    const std::uint8_t* data = cairo_image_surface_get_data(bitmap.get());
    // The pixels are copied because the surface frees its own when `bitmap` goes out of scope.
    // They are already premultiplied ARGB32, so no conversion is needed.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int row = 0; row < height; ++row) {
        // cairo chooses the stride, which may exceed width × 4, so rows are copied one at a time
        // and packed without gaps.
        std::copy_n(data + static_cast<std::ptrdiff_t>(row) * stride, static_cast<std::size_t>(width) * 4,
                    pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * 4);
    }
    return Image(width, height, std::move(pixels));
}

}  // namespace plimo
