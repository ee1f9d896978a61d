// Draws the layers of a design document's object with cairo, as the design tool
// shows them: shapes (from their points, or their class and frame), combined
// shapes, text, bitmaps, groups, symbol masters and instances through their masters
// (with text, image and symbol overrides), each with its position, rotation, flips
// and opacity; fills of colour, linear, radial and angular gradients and images;
// borders inside, outside or centred on the outline, with dashes, caps and joins;
// drop and inner shadows; clipping masks.
//
// What it cannot show as the design tool would (an image it cannot read, a master
// the object does not carry, a blur, a noise fill, a layer of a class it does not
// know) is still drawn as well as it can be and named in the DrawingReport, so the
// caller can judge the picture.
//
// Any thread; one painter and one cairo context at a time.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <cairo.h>
#include <nlohmann/json.hpp>

namespace skp::drawing {

// The bytes of the image a document names by `reference` (such as
// "images/<name>.png"); none when there is no such image.
using ImageLoader = std::function<std::optional<std::string>(const std::string& reference)>;

// What a drawing left out or could only approximate.
class DrawingReport {
public:
    // Notes `what` once, however often it comes up.
    void omit(const std::string& what);
    bool faithful() const { return omissions_.empty(); }
    const std::vector<std::string>& omissions() const { return omissions_; }

private:
    std::vector<std::string> omissions_;
};

class LayerPainter {
public:
    // `symbols`: the symbol masters that instances may use (an archive's
    // "symbols"); `images` reads images the layers name by reference (none: only
    // images held in the document's JSON are drawn).
    LayerPainter(const nlohmann::json& symbols, ImageLoader images, DrawingReport& report);
    ~LayerPainter();
    LayerPainter(const LayerPainter&) = delete;
    LayerPainter& operator=(const LayerPainter&) = delete;

    // Draws `layer` as its own picture: its frame's origin at 0, 0, neither moved
    // nor turned by its own position and rotation.
    void paintRoot(cairo_t* cr, const nlohmann::json& layer);
    // Draws `layer` where its frame places it in `cr`'s current coordinates.
    void paintLayer(cairo_t* cr, const nlohmann::json& layer);

private:
    // Where a layer is drawn from: the overrides of the instances around it, by
    // the path of layer ids inside the innermost master, and the masters on the way.
    struct Scope {
        std::map<std::string, nlohmann::json> overrides;
        std::vector<std::string> masters;
        bool shadows = true;  // false while drawing a shadow's own shape
    };
    // The outline of a layer, in its own coordinates.
    struct Outline;

    void paintLayer(cairo_t* cr, const nlohmann::json& layer, const Scope& scope, bool root);
    // The layer's content without moving to its frame: fills, inner shadows,
    // borders, text, image, children. `borders` false leaves its borders out.
    void paintContent(cairo_t* cr, const nlohmann::json& layer, double width, double height, const Scope& scope,
                      bool borders);
    void paintChildren(cairo_t* cr, const nlohmann::json& parent, const Scope& scope);
    void paintShape(cairo_t* cr, const nlohmann::json& layer, const Outline& outline, double width, double height,
                    const Scope& scope, bool borders);
    void paintText(cairo_t* cr, const nlohmann::json& layer, double width, double height, const Scope& scope,
                   bool borders);
    void paintBitmap(cairo_t* cr, const nlohmann::json& layer, double width, double height, const Scope& scope,
                     bool borders);
    void paintInstance(cairo_t* cr, const nlohmann::json& layer, double width, double height, const Scope& scope);
    void paintFills(cairo_t* cr, const nlohmann::json& style, const Outline& outline, double width, double height);
    void paintBorders(cairo_t* cr, const nlohmann::json& style, const Outline& outline, double width, double height);
    void paintShadows(cairo_t* cr, const nlohmann::json& layer, double width, double height, const Scope& scope);
    void paintInnerShadows(cairo_t* cr, const nlohmann::json& layer, double width, double height, const Scope& scope);
    // Sets `fill`'s colour, gradient or image as `cr`'s source over a box of
    // `width` by `height`, with `opacity`; false when there is nothing to paint.
    bool setFillSource(cairo_t* cr, const nlohmann::json& fill, double width, double height, double opacity);
    // The alpha of the layer's content (its borders too when `borders`) in the
    // box `left`, `top`, `width`, `height` of its coordinates, at `scale` pixels a
    // unit (CAIRO_FORMAT_A8; to be destroyed by the caller).
    cairo_surface_t* silhouette(const nlohmann::json& layer, double width, double height, const Scope& scope,
                                bool borders, double left, double top, double boxWidth, double boxHeight, double scale);
    // The layer `layer`'s outline (its shapes for a combined shape, its frame otherwise).
    Outline outlineOf(cairo_t* cr, const nlohmann::json& layer, double width, double height);
    // Appends the outline of `layer` where its frame places it, for clipping masks.
    void appendPlacedOutline(cairo_t* cr, const nlohmann::json& layer);
    // The image named by `reference` ({"_ref"} or {"data": {"_data"}}), decoded once;
    // null, noted in the report, when it cannot be read.
    cairo_surface_t* image(const nlohmann::json& reference);

    const nlohmann::json& symbols_;
    std::map<std::string, const nlohmann::json*> masters_;  // by "symbolID"
    ImageLoader images_;
    DrawingReport& report_;
    std::map<std::string, cairo_surface_t*> decoded_;  // owned; null for images that failed
};

}  // namespace skp::drawing
