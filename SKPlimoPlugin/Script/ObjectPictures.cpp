/*
 * Draws one object of an archive as PNG, PDF and SVG bytes, or as a PNG alone. drawingOf picks, by
 * the object's type, a size and a function that paints it; pngOf and pageOf then run that same
 * function on different surfaces, scaled down to what each may measure. One report collects what
 * the painters leave out over all three pictures, and it decides, with the check for visible
 * pixels, whether the object may be shown by them. A Drawing can refer into the archive's JSON, so
 * the archive must outlive it.
 */
#include "SKPlimoPlugin/Script/ObjectPictures.hpp"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "SKPlimoPlugin/Script/DrawingValues.hpp"
#include "SKPlimoPlugin/Script/LayerText.hpp"

namespace skp {
namespace {

using drawing::LayerPainter;

constexpr double kMaxPreviewSide = 2048;  // pixels
constexpr double kMaxPageSide = 14'400;   // points, the most a PDF page may measure
constexpr double kMaxDrawingSide = 100'000;
// What an object whose frame says nothing of its size is drawn as.
constexpr double kFallbackSide = 64;
// A layer style's square, and the room around it for its borders and shadows.
constexpr double kSwatchSide = 64;
// The least and the most room around the square; a shadow that reaches further than the most is
// cut off at the picture's edge.
constexpr double kSwatchMinimumMargin = 8;
constexpr double kSwatchMaximumMargin = 64;
// Room around a text style's sample.
constexpr double kSampleMargin = 4;

// One drawing of the object: its size in points and how it paints itself.
struct Drawing {
    double width = 0;
    double height = 0;
    // May hold references into the archive. It is called once for each surface, so it must draw
    // the same thing every time.
    std::function<void(cairo_t*, LayerPainter&)> paint;
};

double side(const nlohmann::json& frame, const char* key) {
    const double value = drawing::number(frame, key, 0);
    // The result is above zero in every case, which fittingScale relies on when it divides: a
    // missing, zero or negative side gives 64, and one above 100,000 is held to that.
    return value > 0 ? std::min(value, kMaxDrawingSide) : kFallbackSide;
}

// `style` as a layer style's square wears it: under a white fill when it has no
// fill of its own.
nlohmann::json swatchStyle(const nlohmann::json& style) {
    nlohmann::json worn = style.is_object() ? style : nlohmann::json::object();
    const nlohmann::json& fills = drawing::list(worn, "fills");
    // A fill that does not say whether it is enabled counts as enabled. A list with nothing but
    // disabled fills counts as having none.
    const bool hasFill = std::any_of(fills.begin(), fills.end(), [](const nlohmann::json& fill) {
        return fill.is_object() && drawing::flag(fill, "isEnabled", true);
    });
    if (!hasFill) {
        nlohmann::json white = {{"_class", "fill"},
                                {"isEnabled", true},
                                {"fillType", 0},
                                {"color", {{"red", 1}, {"green", 1}, {"blue", 1}, {"alpha", 1}}}};
        // The new list is built apart because `fills` may refer into `worn`, which must not change
        // while it is being read. The white goes first, and the disabled fills stay behind it.
        nlohmann::json all = nlohmann::json::array({std::move(white)});
        for (const nlohmann::json& fill : fills) {
            all.push_back(fill);
        }
        worn["fills"] = std::move(all);
    }
    return worn;
}

// How far a style's borders and shadows reach beyond the square.
double swatchMargin(const nlohmann::json& style) {
    double reach = 0;
    for (const nlohmann::json& border : drawing::list(style, "borders")) {
        // The full thickness is counted, as for a border that lies wholly outside, whatever its
        // position. Disabled borders and shadows count too, which can only make the margin larger.
        reach = std::max(reach, drawing::number(border, "thickness", 1));
    }
    for (const nlohmann::json& shadow : drawing::list(style, "shadows")) {
        const double offset =
            std::max(std::abs(drawing::number(shadow, "offsetX", 0)), std::abs(drawing::number(shadow, "offsetY", 0)));
        // A shadow with blur 10, offsets 0 and 4 and no spread reaches 15 + 4 = 19, which gives a
        // margin of 21. A negative spread is taken as 0 and does not shrink the room.
        reach = std::max(reach, drawing::number(shadow, "blurRadius", 0) * 1.5 + offset +
                                    std::max(drawing::number(shadow, "spread", 0), 0.0));
    }
    return std::clamp(std::ceil(reach) + 2, kSwatchMinimumMargin, kSwatchMaximumMargin);
}

// Gives the size and the painting function for the object, or nothing when the type is not one of
// the four it handles or a symbol or layer has no layer object.
std::optional<Drawing> drawingOf(const nlohmann::json& archive, const std::string& type) {
    const nlohmann::json& layer = drawing::member(archive, "layer");
    if (layer.is_object() && (type == "SKETCH_SYMBOL" || type == "SKETCH_LAYER")) {
        const nlohmann::json& frame = drawing::member(layer, "frame");
        const double width = side(frame, "width");
        const double height = side(frame, "height");
        // Equal only when side() changed neither value. The layer can then be painted from the
        // archive itself, without a copy.
        if (width == drawing::number(frame, "width", 0) && height == drawing::number(frame, "height", 0)) {
            return Drawing{width, height,
                           [&layer](cairo_t* cr, LayerPainter& painter) { painter.paintRoot(cr, layer); }};
        }
        // A size that says nothing, or too much: the layer drawn in the size it is given.
        nlohmann::json sized = layer;
        // Only the copy gets the new frame. The function owns this copy, so it does not depend on
        // the local variable.
        sized["frame"] = {{"x", 0}, {"y", 0}, {"width", width}, {"height", height}};
        return Drawing{width, height, [sized = std::move(sized)](cairo_t* cr, LayerPainter& painter) {
                           painter.paintRoot(cr, sized);
                       }};
    }
    const nlohmann::json& shared = drawing::member(archive, "style");
    const nlohmann::json& style = drawing::member(shared, "value");
    if (type == "SKETCH_LAYER_STYLE") {
        const double margin = swatchMargin(style);
        const nlohmann::json square = {
            {"_class", "rectangle"},
            {"frame", {{"x", margin}, {"y", margin}, {"width", kSwatchSide}, {"height", kSwatchSide}}},
            {"fixedRadius", 8},
            {"style", swatchStyle(style)}};
        // paintLayer and not paintRoot, because the square's frame has to move it in by the
        // margin; paintRoot would put it at 0, 0 and cut its borders and shadows at the top and
        // left. A margin of 21 makes the picture 64 + 42 = 106 on a side.
        return Drawing{kSwatchSide + 2 * margin, kSwatchSide + 2 * margin,
                       [square](cairo_t* cr, LayerPainter& painter) { painter.paintLayer(cr, square); }};
    }
    if (type == "SKETCH_TEXT_STYLE") {
        // The style's own name (its last part) written in it.
        std::string sample = shared.value("name", std::string());
        // "Headings/H1" becomes "H1". A name that ends in a slash leaves nothing, and "Aa" is
        // written instead.
        sample = sample.substr(sample.rfind('/') == std::string::npos ? 0 : sample.rfind('/') + 1);
        if (sample.empty()) {
            sample = "Aa";
        }
        // Laid out here only to be measured. A LayerText cannot be copied, as std::function
        // demands of what it holds, so the painting function lays the sample out anew from the
        // same style and text.
        const drawing::LayerText text = drawing::LayerText::sampleOfStyle(style, sample);
        const double width = std::clamp(std::ceil(text.width()) + 2 * kSampleMargin, 1.0, kMaxDrawingSide);
        const double height = std::clamp(std::ceil(text.height()) + 2 * kSampleMargin, 1.0, kMaxDrawingSide);
        return Drawing{width, height, [&style, sample](cairo_t* cr, LayerPainter&) {
                           cairo_translate(cr, kSampleMargin, kSampleMargin);
                           drawing::LayerText::sampleOfStyle(style, sample).show(cr);
                       }};
    }
    return std::nullopt;
}

// Cairo hands over its output in pieces; `closure` is the string that gathers them, and it must
// live until the surface has been finished.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// How much smaller than its size a drawing goes onto a surface that may measure at most `limit`.
double fittingScale(const Drawing& drawing, double limit) {
    // Scales down but not up: 4096 by 1000 with a limit of 2048 gives 0.5 and so 2048 by 500,
    // while a small drawing keeps its size.
    return std::min(1.0, limit / std::max(drawing.width, drawing.height));
}

void paintOnto(cairo_surface_t* surface, const Drawing& drawing, double scale, LayerPainter& painter) {
    cairo_t* cr = cairo_create(surface);
    // With the scale set first, the drawing goes on working in its own units whatever the surface
    // measures.
    cairo_scale(cr, scale, scale);
    drawing.paint(cr, painter);
    cairo_destroy(cr);
}

// The PNG of `drawing`, and whether any of its pixels shows.
std::pair<std::string, bool> pngOf(const Drawing& drawing, const nlohmann::json& symbols,
                                   const drawing::ImageLoader& images, drawing::DrawingReport& report) {
    const double scale = fittingScale(drawing, kMaxPreviewSide);
    // Rounding can give 0 for a long, thin drawing: 100,000 by 10 is scaled by 0.02048, which
    // leaves a height of 0.2. It still gets one pixel.
    const int width = std::max(1, static_cast<int>(std::lround(drawing.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(drawing.height * scale)));
    LayerPainter painter(symbols, images, report);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    paintOnto(surface, drawing, scale, painter);
    // Cairo may hold drawing back, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(surface);
    bool shows = false;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; data != nullptr && y < height && !shows; ++y) {
        // Rows lie `stride` bytes apart, which may be more than the pixels need. Each pixel is a
        // 32-bit number in the machine's byte order with alpha in its top eight bits, so the test
        // below works on either order. White on a clear ground counts as showing, and a surface
        // without data counts as empty.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        shows = std::any_of(row, row + width, [](std::uint32_t pixel) { return (pixel >> 24) != 0; });
    }
    std::string png;
    cairo_surface_write_to_png_stream(surface, appendBytes, &png);
    cairo_surface_destroy(surface);
    return {std::move(png), shows};
}

// The PDF or SVG page of `drawing`.
std::string pageOf(const Drawing& drawing, bool pdf, const nlohmann::json& symbols, const drawing::ImageLoader& images,
                   drawing::DrawingReport& report) {
    const double scale = fittingScale(drawing, kMaxPageSide);
    const double width = std::max(1.0, drawing.width * scale);
    const double height = std::max(1.0, drawing.height * scale);
    std::string bytes;
    LayerPainter painter(symbols, images, report);
    cairo_surface_t* surface = pdf ? cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width, height)
                                   : cairo_svg_surface_create_for_stream(appendBytes, &bytes, width, height);
    paintOnto(surface, drawing, scale, painter);
    // The end of the document is written only now, so this has to come before the status is read
    // and before `bytes` is returned. A failure gives an empty string, which drawObjectPictures
    // takes as a reason not to show the object.
    cairo_surface_finish(surface);
    const bool failed = cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return failed ? std::string() : bytes;
}

}  // namespace

ObjectPictures drawObjectPictures(const nlohmann::json& archive, const std::string& type,
                                  const drawing::ImageLoader& images) {
    ObjectPictures pictures;
    const std::optional<Drawing> drawing = drawingOf(archive, type);
    if (!drawing) {
        return pictures;
    }
    const nlohmann::json& symbols = drawing::member(archive, "symbols");
    drawing::DrawingReport report;
    bool shows = false;
    // The PNG also answers whether anything shows; the two pages are not examined for that. The
    // three calls share the report, which notes the same omission once.
    std::tie(pictures.png, shows) = pngOf(*drawing, symbols, images, report);
    pictures.pdf = pageOf(*drawing, true, symbols, images, report);
    pictures.svg = pageOf(*drawing, false, symbols, images, report);
    pictures.omissions = report.omissions();
    if (!shows) {
        pictures.omissions.emplace_back("everything: nothing of it shows");
    }
    // One omission in any of the three pictures, an empty picture or a page that failed is enough
    // to make this false. The pictures that were made are returned all the same.
    pictures.showObject = shows && report.faithful() && !pictures.pdf.empty() && !pictures.svg.empty();
    return pictures;
}

std::string drawObjectPreview(const nlohmann::json& archive, const std::string& type,
                              const drawing::ImageLoader& images) {
    const std::optional<Drawing> drawing = drawingOf(archive, type);
    if (!drawing) {
        return {};
    }
    drawing::DrawingReport report;
    // The report and the check for visible pixels are dropped here, so a preview that is
    // incomplete or wholly clear is returned like any other.
    return pngOf(*drawing, drawing::member(archive, "symbols"), images, report).first;
}

}  // namespace skp
