/*
 * Draws a tree of design layers, held as JSON, on a cairo context. A layer passes through
 * paintLayer, which checks visibility and opacity and places it, then paints its shadows and hands
 * it to paintContent, which picks a painter by class; groups and symbol instances come back to
 * paintLayer through paintChildren. A Scope goes down with the calls, carrying the overrides in
 * force, the masters being drawn and whether shadows are wanted. Shadows reuse the same painters
 * through silhouette, with that flag off. The index of masters, the cache of decoded images and
 * the report of what was left out are shared by the whole painter.
 */
#include "SKPlimoPlugin/Script/LayerPainter.hpp"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>

#include "SKPlimoPlugin/Script/AlphaFilters.hpp"
#include "SKPlimoPlugin/Script/DrawingValues.hpp"
#include "SKPlimoPlugin/Script/LayerText.hpp"
#include "SKPlimoPlugin/Script/PaintSources.hpp"
#include "SKPlimoPlugin/Script/ShapePath.hpp"

namespace skp::drawing {
namespace {

// Instances inside instances deeper than this are left out (a master that uses
// itself, through others, would never end).
constexpr std::size_t kMaxSymbolDepth = 16;
// Groups inside groups deeper than this are left out.
constexpr int kMaxLayerDepth = 64;
// The largest side, in pixels, of the image a shadow is drawn through.
constexpr double kMaxShadowPixels = 4096;
// Pixels per unit for shadows on a page (PDF, SVG), which have no pixels of their own.
constexpr double kPageShadowScale = 2;
// The most pixels a layer drawn apart on an SVG page takes.
constexpr double kMaxGroupPixels = 16.0 * 1024 * 1024;
// Frames larger than this are taken as this large.
constexpr double kMaxFrameSide = 100'000;

// The place is in the parent's coordinates, before any turn or flip; the size is in the layer's
// own, whose origin is the frame's top left corner.
struct Frame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Reads the frame with 0 for a missing number and holds it in range: a width of -20 becomes 0, an
// x of 250000 becomes 100000. Painters may thus take sizes as not negative, and the huge rectangle
// in paintBorders can be sure to reach past the frame.
Frame frameOf(const nlohmann::json& layer) {
    const nlohmann::json& frame = member(layer, "frame");
    const auto side = [&](const char* key) { return std::clamp(number(frame, key, 0), 0.0, kMaxFrameSide); };
    const auto place = [&](const char* key) {
        return std::clamp(number(frame, key, 0), -kMaxFrameSide, kMaxFrameSide);
    };
    return {place("x"), place("y"), side("width"), side("height")};
}

// A value of another type gives an empty string, since nlohmann's get would throw on it. Callers
// therefore test for empty and need no check of their own.
std::string textOf(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = member(object, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A drop or inner shadow as a style gives it, its sizes within reason.
struct Shadow {
    // A radius in layer units; the painters halve it to get the standard deviation, so 10 means a
    // deviation of 5.
    double blur = 0;
    // May be below zero; only a positive spread widens the box that paintShadows draws in.
    double spread = 0;
    double offsetX = 0;
    double offsetY = 0;
    Colour tint;
};

// The values are given by position, so their order must match the fields of Shadow, as must the
// names that paintShadows and paintInnerShadows unpack it into. A shadow without a colour is black
// at half strength.
Shadow shadowOf(const nlohmann::json& shadow) {
    return {std::clamp(number(shadow, "blurRadius", 0), 0.0, 1000.0),
            std::clamp(number(shadow, "spread", 0), -1000.0, 1000.0),
            std::clamp(number(shadow, "offsetX", 0), -kMaxFrameSide, kMaxFrameSide),
            std::clamp(number(shadow, "offsetY", 0), -kMaxFrameSide, kMaxFrameSide),
            colour(member(shadow, "color"), {0, 0, 0, 0.5})};
}

// Serves layer styles, fills and borders alike, as they are read for the same "contextSettings".
// Without a setting the result is 1, fully opaque, and 1.5 is brought down to 1.
double opacityOf(const nlohmann::json& styled) {
    return std::clamp(number(member(styled, "contextSettings"), "opacity", 1), 0.0, 1.0);
}

// An entry that does not say is taken as enabled. The blur test in paintLayer goes the other way
// and takes a silent blur as off.
bool enabled(const nlohmann::json& entry) { return entry.is_object() && flag(entry, "isEnabled", true); }

// Moves `cr` from the parent's coordinates to the layer's own: to its frame's
// origin, turned about its centre (the design tool turns anticlockwise) and flipped.
void placeLayer(cairo_t* cr, const nlohmann::json& layer, const Frame& frame) {
    // Cairo applies the last call to a point first: the centre goes to the origin, then comes the
    // flip, the turn and the way back. With a 100 by 40 frame at (10, 20) turned by 90, the corner
    // (0, 0) becomes (-50, -20), then (-20, 50), then (30, 70), and ends at (40, 90), the lower
    // left.
    cairo_translate(cr, frame.x, frame.y);
    const double rotation = number(layer, "rotation", 0);
    const bool flipH = flag(layer, "isFlippedHorizontal", false);
    const bool flipV = flag(layer, "isFlippedVertical", false);
    if (rotation != 0 || flipH || flipV) {
        cairo_translate(cr, frame.width / 2, frame.height / 2);
        // Cairo turns from x towards y, which is clockwise with y pointing down, hence the minus.
        // The remainder drops whole turns: 450 is drawn as 90.
        cairo_rotate(cr, -std::fmod(rotation, 360.0) * std::numbers::pi / 180);
        cairo_scale(cr, flipH ? -1 : 1, flipV ? -1 : 1);
        cairo_translate(cr, -frame.width / 2, -frame.height / 2);
    }
}

// How many device pixels one unit of `cr` covers (more for a page, which has none).
double pixelsPerUnit(cairo_t* cr) {
    // Measures both unit vectors on the device and keeps the longer, so a stretched drawing gets
    // enough pixels for its finer axis. A scale of 2 across and 3 down gives 3 on an image and 6
    // on a page.
    double dx = 1;
    double dy = 0;
    cairo_user_to_device_distance(cr, &dx, &dy);
    double ex = 0;
    double ey = 1;
    cairo_user_to_device_distance(cr, &ex, &ey);
    double scale = std::max(std::hypot(dx, dy), std::hypot(ex, ey));
    // The target is the surface the context was created for, even inside a pushed group. The image
    // that drawnApart makes for an SVG page counts as an image, so the page factor, already in its
    // matrix, is not applied twice.
    const cairo_surface_type_t target = cairo_surface_get_type(cairo_get_target(cr));
    if (target != CAIRO_SURFACE_TYPE_IMAGE) {
        scale *= kPageShadowScale;
    }
    // Callers divide by this scale and size images with it, so a matrix that collapses to nothing
    // or is not finite yields 1 instead.
    return std::isfinite(scale) && scale > 0 ? std::clamp(scale, 0.01, 8.0) : 1.0;
}

// The length of `text` in UTF-16 units, as the runs of an attributed string count.
std::size_t utf16Length(const std::string& text) {
    // Skips UTF-8 continuation bytes, which look like 10xxxxxx, and counts characters by their
    // lead byte. A lead of 0xF0 or more starts a four-byte character, which takes a surrogate pair
    // in UTF-16: "a", "é" and an emoji, seven bytes in all, make 1 + 1 + 2 = 4 units.
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

// `layer` with its text replaced by `text`, in the attributes of its first run.
nlohmann::json withText(const nlohmann::json& layer, const std::string& text) {
    // Works on a copy, so the document keeps its own text for other instances of the same master.
    nlohmann::json changed = layer;
    nlohmann::json& attributed = changed["attributedString"];
    if (!attributed.is_object()) {
        attributed = nlohmann::json::object();
    }
    nlohmann::json runs = nlohmann::json::array();
    // The runs count positions in the old text, so just the first is kept, stretched over the new
    // text. It is copied before "attributes" is replaced below, as `first` may refer to the very
    // list that goes away. Without a usable first run the text has no runs.
    if (const nlohmann::json& first = list(attributed, "attributes"); !first.empty() && first.front().is_object()) {
        nlohmann::json run = first.front();
        run["location"] = 0;
        run["length"] = utf16Length(text);
        runs.push_back(std::move(run));
    }
    attributed["string"] = text;
    attributed["attributes"] = std::move(runs);
    return changed;
}

// The overrides of an instance's own "overrideValues", by "<path>_<property>".
void addOverrides(std::map<std::string, nlohmann::json>& overrides, const nlohmann::json& instance) {
    for (const nlohmann::json& entry : list(instance, "overrideValues")) {
        const std::string name = textOf(entry, "overrideName");
        // The key must be known to exist: reading a missing key from a const JSON object with []
        // is undefined behaviour.
        if (!name.empty() && entry.is_object() && entry.contains("value")) {
            // The outer instance's override wins over the inner one's own.
            overrides.emplace(name, entry["value"]);
        }
    }
}

// Looks up the layer's id joined to the property, such as "A1_stringValue". Null means no override
// applies, also for a layer without an id. The pointer leads into the map and holds as long as the
// scope that owns it.
const nlohmann::json* overrideFor(const std::map<std::string, nlohmann::json>& overrides, const nlohmann::json& layer,
                                  const char* property) {
    const std::string id = textOf(layer, "do_objectID");
    if (id.empty()) {
        return nullptr;
    }
    const auto found = overrides.find(id + "_" + property);
    return found != overrides.end() ? &found->second : nullptr;
}

// Lets a unique_ptr give back a cairo surface, so paintInnerShadows needs no destroy calls for its
// two images.
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// What `paint` draws on `cr` in its current coordinates, apart and at `opacity`, as
// a pattern that lays it down where it belongs (for the caller to destroy); none
// when nothing of `cr` shows.
cairo_pattern_t* drawnApart(cairo_t* cr, cairo_content_t content, const std::function<void(cairo_t*)>& paint,
                            double opacity = 1) {
    // An image context made further down for an SVG page is not of the SVG type, so groups nested
    // in it take this ordinary way.
    if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_SVG) {
        cairo_push_group_with_content(cr, content);
        paint(cr);
        if (opacity < 1) {
            cairo_pattern_t* drawn = cairo_pop_group(cr);
            // The drawing is laid into a second group at the opacity, so the returned pattern
            // already carries it and the caller just paints, without an alpha of its own.
            cairo_push_group_with_content(cr, content);
            cairo_set_source(cr, drawn);
            cairo_paint_with_alpha(cr, opacity);
            cairo_pattern_destroy(drawn);
        }
        return cairo_pop_group(cr);
    }
    // An SVG page loses the copy it keeps of a group drawn on it (cairo 1.16 leaks
    // it); an image of the group, at the page's resolution, it keeps well.
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    // The clip, in user units, bounds what can show, so just that box is turned into pixels.
    cairo_clip_extents(cr, &left, &top, &right, &bottom);
    const double width = right - left;
    const double height = bottom - top;
    // Written as a negated test so that a size that is not a number also ends here.
    if (!(width > 0 && height > 0)) {
        return nullptr;
    }
    // Lowers the resolution until the area fits the pixel limit; the root is there because the
    // scale counts on both axes. A clip of 8192 by 8192 has four times the 16777216 pixels
    // allowed, so the scale is at most the root of 0.25, that is 0.5, and the image 4096 by 4096.
    const double scale = std::min(pixelsPerUnit(cr), std::sqrt(kMaxGroupPixels / (width * height)));
    cairo_surface_t* image =
        cairo_image_surface_create(content == CAIRO_CONTENT_ALPHA ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32,
                                   std::max(1, static_cast<int>(std::ceil(width * scale))),
                                   std::max(1, static_cast<int>(std::ceil(height * scale))));
    cairo_t* group = cairo_create(image);
    // Scaling comes first so that the shift is in user units and puts the clip's corner at pixel
    // (0, 0). `paint` then draws in the same coordinates as on `cr`; any turn of `cr` itself comes
    // in when the pattern is laid down.
    cairo_scale(group, scale, scale);
    cairo_translate(group, -left, -top);
    paint(group);
    if (opacity < 1) {
        // In the pixels themselves: an SVG viewer may not apply an opacity mask.
        cairo_identity_matrix(group);
        // DEST_IN multiplies what is already drawn by the source's alpha and ignores its colour,
        // so painting plain black at the opacity fades the whole image evenly.
        cairo_set_operator(group, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_rgba(group, 0, 0, 0, opacity);
        cairo_paint(group);
    }
    cairo_destroy(group);
    // The pattern holds its own reference to the image, so ours can be dropped at once.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_surface_destroy(image);
    cairo_matrix_t userToImage;
    // A pattern's matrix leads from user space to the pattern, so it repeats the steps of the
    // group above. With a left edge of 10 and a scale of 2, user x 15 reads pixel (15 - 10) * 2 =
    // 10.
    cairo_matrix_init_scale(&userToImage, scale, scale);
    cairo_matrix_translate(&userToImage, -left, -top);
    cairo_pattern_set_matrix(pattern, &userToImage);
    return pattern;
}

}  // namespace

// Keeps one entry for each distinct text, in the order first met. Painters can therefore report
// the same thing for many layers, or again for a shadow's silhouette, without filling the list.
void DrawingReport::omit(const std::string& what) {
    if (std::find(omissions_.begin(), omissions_.end(), what) == omissions_.end()) {
        omissions_.push_back(what);
    }
}

// What fills and borders are drawn along, whatever the layer's kind. The closures may hold
// references to the layer or the text they describe, so an outline must not outlive them. A mask
// belongs to the coordinates current when it was made and must be used in the same ones.
struct LayerPainter::Outline {
    std::function<void(cairo_t*)> append;  // appends the outline to the current path
    cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
    // An open path gets no fills and no inner shadows in paintShape, and its borders are centred
    // on it.
    bool closed = true;
    // The coverage of a combined shape whose parts cut into each other, which a
    // path cannot say; drawn through as a mask.
    std::shared_ptr<cairo_pattern_t> mask;

    // Paints with the source already set on `cr`, so setFillSource has to come first.
    void fill(cairo_t* cr) const {
        if (mask) {
            cairo_mask(cr, mask.get());
            return;
        }
        // The current path is not part of what cairo_save keeps, so anything left over from
        // earlier drawing would be filled too.
        cairo_new_path(cr);
        append(cr);
        cairo_set_fill_rule(cr, rule);
        cairo_fill(cr);
    }
    // Narrows the clip for good; callers wrap it in a save and restore.
    void clip(cairo_t* cr) const {
        cairo_new_path(cr);
        append(cr);
        cairo_set_fill_rule(cr, rule);
        cairo_clip(cr);
    }
};

// Indexes the masters by "symbolID" for paintInstance. A master without an id is passed over, and
// of two with the same id the first stays, as emplace does not replace. The index points into the
// array, so the array must not change while the painter is in use.
LayerPainter::LayerPainter(const nlohmann::json& symbols, ImageLoader images, DrawingReport& report)
    : symbols_(symbols), images_(std::move(images)), report_(report) {
    // The masters are kept by address: they are read in place, never copied.
    if (!symbols_.is_array()) {
        return;
    }
    for (const nlohmann::json& master : symbols_) {
        const std::string id = textOf(master, "symbolID");
        if (!id.empty()) {
            masters_.emplace(id, &master);
        }
    }
}

// The cache owns the decoded surfaces. A null entry stands for an image that failed and has
// nothing to release.
LayerPainter::~LayerPainter() {
    for (auto& [reference, surface] : decoded_) {
        if (surface != nullptr) {
            cairo_surface_destroy(surface);
        }
    }
}

// As the root, the layer's own place, turn and flips are left out, so its top left corner falls on
// the context's origin.
void LayerPainter::paintRoot(cairo_t* cr, const nlohmann::json& layer) { paintLayer(cr, layer, Scope{}, true); }

// Unlike paintRoot, this puts the layer where its frame says, within the coordinates `cr` has now.
void LayerPainter::paintLayer(cairo_t* cr, const nlohmann::json& layer) { paintLayer(cr, layer, Scope{}, false); }

void LayerPainter::paintLayer(cairo_t* cr, const nlohmann::json& layer, const Scope& scope, bool root) {
    if (!layer.is_object() || !flag(layer, "isVisible", true)) {
        return;
    }
    const Frame frame = frameOf(layer);
    const nlohmann::json& style = member(layer, "style");
    const double opacity = opacityOf(style);
    // Leaves before the blur test and the save, so a layer that cannot be seen reports nothing and
    // the saves and restores stay paired.
    if (opacity <= 0) {
        return;
    }
    if (const nlohmann::json& blur = member(style, "blur"); blur.is_object() && flag(blur, "isEnabled", false)) {
        // 3 blurs what lies behind the layer, which a picture of the object alone has not got.
        if (number(blur, "type", 0) != 3 && number(blur, "radius", 0) > 0) {
            report_.omit("a blur");
        }
    }
    cairo_save(cr);
    if (!root) {
        placeLayer(cr, layer, frame);
    }
    // Shadows come first so that the content covers them. Both are in one step so that a
    // translucent layer fades together with its shadow, and the content does not let its own parts
    // show through each other.
    const auto draw = [&](cairo_t* target) {
        if (scope.shadows) {
            paintShadows(target, layer, frame.width, frame.height, scope);
        }
        paintContent(target, layer, frame.width, frame.height, scope, true);
    };
    if (opacity < 1) {
        // Seen through as one: the layer drawn apart, then laid down at its opacity.
        if (cairo_pattern_t* group = drawnApart(cr, CAIRO_CONTENT_COLOR_ALPHA, draw, opacity)) {
            cairo_set_source(cr, group);
            cairo_paint(cr);
            cairo_pattern_destroy(group);
        }
    } else {
        draw(cr);
    }
    cairo_restore(cr);
}

// Draws one layer's content at its own origin, without its opacity or drop shadows, which
// paintLayer adds. That split lets silhouette call it directly. `borders` is off when just the
// filled area is wanted and reaches shapes, texts and bitmaps.
void LayerPainter::paintContent(cairo_t* cr, const nlohmann::json& layer, double width, double height,
                                const Scope& scope, bool borders) {
    const std::string className = textOf(layer, "_class");
    if (isShapeClass(className) || className == "shapeGroup") {
        paintShape(cr, layer, outlineOf(cr, layer, width, height), width, height, scope, borders);
    } else if (className == "text") {
        paintText(cr, layer, width, height, scope, borders);
    } else if (className == "bitmap") {
        paintBitmap(cr, layer, width, height, scope, borders);
    } else if (className == "symbolInstance") {
        paintInstance(cr, layer, width, height, scope);
    } else if (className == "group" || className == "artboard" || className == "symbolMaster" || className == "page") {
        // Artboards and masters clip to their frame and may have a background; groups and pages
        // let children reach outside.
        const bool board = className != "group" && className != "page";
        cairo_save(cr);
        if (board) {
            // A board shows only what lies on it, over its background when it has one.
            cairo_rectangle(cr, 0, 0, width, height);
            cairo_clip(cr);
            if (flag(layer, "hasBackgroundColor", false)) {
                const Colour background = colour(member(layer, "backgroundColor"), {1, 1, 1, 1});
                cairo_set_source_rgba(cr, background.red, background.green, background.blue, background.alpha);
                cairo_paint(cr);
            }
        }
        paintChildren(cr, layer, scope);
        // Slices and hotspots are passed over without a report, while a class not known here is
        // named in it.
        cairo_restore(cr);
    } else if (className != "slice" && className != "MSImmutableHotspotLayer" && className != "hotspot") {
        report_.omit("a layer of the kind \"" + className + "\"");
    }
}

void LayerPainter::paintChildren(cairo_t* cr, const nlohmann::json& parent, const Scope& scope) {
    if (scope.masters.size() > kMaxSymbolDepth) {
        return;
    }
    // Counts the nesting across the whole recursion on this thread, through groups, instances and
    // silhouettes. A return added between the increment and the decrement below would leave the
    // count too high for later drawings.
    thread_local int depth = 0;
    if (depth >= kMaxLayerDepth) {
        report_.omit("layers nested too deeply");
        return;
    }
    ++depth;
    // A clipping mask clips the layers above it, until one breaks the chain.
    bool masking = false;
    // The first child lies at the bottom. Take a mask A, then B, a mask C, D, and E that breaks
    // the chain: A is drawn whole, B and C are clipped to A, D is clipped to C alone, and E is
    // free again.
    for (const nlohmann::json& child : list(parent, "layers")) {
        // Tested before the child is painted, because the child that breaks the chain is itself no
        // longer clipped.
        if (masking && flag(child, "shouldBreakMaskChain", false)) {
            cairo_restore(cr);
            masking = false;
        }
        paintLayer(cr, child, scope, false);
        if (flag(child, "hasClippingMask", false) && flag(child, "isVisible", true)) {
            // The old clip goes before the new one is set, as cairo would otherwise keep only
            // where both overlap. It also means at most one save is open here, which the single
            // restore after the loop relies on.
            if (masking) {
                cairo_restore(cr);
            }
            // The mask has been painted by now, so its clip holds just for the siblings that
            // follow.
            cairo_save(cr);
            cairo_new_path(cr);
            appendPlacedOutline(cr, child);
            cairo_clip(cr);
            masking = true;
        }
    }
    if (masking) {
        cairo_restore(cr);
    }
    --depth;
}

// Builds the outline in the layer's own coordinates. A plain shape or a rectangle is a path; a
// combined shape is a path too while its parts merely add up, and gets a mask once one of them
// cuts, intersects or excludes. `cr` is needed for the mask alone, to match its place and
// resolution.
LayerPainter::Outline LayerPainter::outlineOf(cairo_t* cr, const nlohmann::json& layer, double width, double height) {
    Outline outline;
    const std::string className = textOf(layer, "_class");
    if (isShapeClass(className)) {
        outline.closed = isClosedShape(layer);
        // The layer is captured by reference, so the JSON must stay in place while the outline is
        // used.
        outline.append = [&layer, width, height](cairo_t* target) { appendShapePath(target, layer, width, height); };
        return outline;
    }
    if (className != "shapeGroup") {
        outline.append = [width, height](cairo_t* target) { cairo_rectangle(target, 0, 0, width, height); };
        return outline;
    }
    // The parts of a combined shape, each placed by its own frame: -1 and 0 add to
    // what lies below, 1 cuts it away, 2 keeps only where both are, 3 keeps where
    // only one is.
    const nlohmann::json& parts = list(layer, "layers");
    outline.rule = number(layer, "windingRule", 0) == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
    outline.append = [this, &parts](cairo_t* target) {
        for (const nlohmann::json& part : parts) {
            if (flag(part, "isVisible", true)) {
                appendPlacedOutline(target, part);
            }
        }
    };
    // Starts at the second part: the first has nothing below it to combine with, so its operation
    // does not matter.
    bool combined = false;
    for (std::size_t index = 1; index < parts.size(); ++index) {
        const double operation = number(parts[index], "booleanOperation", -1);
        combined = combined || operation == 1 || operation == 2 || operation == 3;
    }
    if (!combined) {
        return outline;
    }
    // Builds the coverage part by part, from the bottom up. A square followed by a circle with
    // operation 1 is first painted solid, then the circle erases its own area from it, leaving a
    // hole.
    cairo_pattern_t* coverage = drawnApart(cr, CAIRO_CONTENT_ALPHA, [&](cairo_t* target) {
        cairo_set_source_rgba(target, 0, 0, 0, 1);
        bool first = true;
        for (const nlohmann::json& part : parts) {
            if (!flag(part, "isVisible", true)) {
                continue;
            }
            const double operation = number(part, "booleanOperation", -1);
            // The first visible part is painted plainly, whatever its operation: cutting from or
            // intersecting with an empty group would leave nothing. DEST_IN also clears what lies
            // outside the part's path, as cairo does not bound that operator by the shape, and
            // this is what makes an intersection.
            cairo_set_operator(target, first            ? CAIRO_OPERATOR_OVER
                                       : operation == 1 ? CAIRO_OPERATOR_DEST_OUT
                                       : operation == 2 ? CAIRO_OPERATOR_DEST_IN
                                       : operation == 3 ? CAIRO_OPERATOR_XOR
                                                        : CAIRO_OPERATOR_OVER);
            cairo_new_path(target);
            appendPlacedOutline(target, part);
            cairo_set_fill_rule(target, outline.rule);
            cairo_fill(target);
            first = false;
        }
    });
    if (coverage == nullptr) {
        // Nothing of it shows where the drawing is: an empty outline.
        outline.append = [](cairo_t*) {};
        return outline;
    }
    // Shared ownership lets an outline be copied; the last copy destroys the pattern.
    outline.mask = std::shared_ptr<cairo_pattern_t>(coverage, cairo_pattern_destroy);
    return outline;
}

// Adds the layer's outline to the current path, placed by its frame, and starts no new path, so
// several parts can gather in one. Nested shape groups are followed down, their placements adding
// up. A layer that is no shape, such as a text or bitmap used as a mask, counts as its frame's
// rectangle.
void LayerPainter::appendPlacedOutline(cairo_t* cr, const nlohmann::json& layer) {
    if (!layer.is_object()) {
        return;
    }
    const Frame frame = frameOf(layer);
    cairo_save(cr);
    placeLayer(cr, layer, frame);
    const std::string className = textOf(layer, "_class");
    if (isShapeClass(className)) {
        appendShapePath(cr, layer, frame.width, frame.height);
    } else if (className == "shapeGroup") {
        for (const nlohmann::json& part : list(layer, "layers")) {
            appendPlacedOutline(cr, part);
        }
    } else {
        cairo_rectangle(cr, 0, 0, frame.width, frame.height);
    }
    // The path keeps its place when the coordinates go back.
    cairo_restore(cr);
}

// Paints from the bottom up: fills, then inner shadows on top of them, then borders over both.
void LayerPainter::paintShape(cairo_t* cr, const nlohmann::json& layer, const Outline& outline, double width,
                              double height, const Scope& scope, bool borders) {
    const nlohmann::json& style = member(layer, "style");
    if (outline.closed) {
        paintFills(cr, style, outline, width, height);
        if (scope.shadows) {
            paintInnerShadows(cr, layer, width, height, scope);
        }
    }
    if (borders) {
        paintBorders(cr, style, outline, width, height);
    }
}

// Sets the source for a fill or a border, which share the same layout. Types 1, 4 and 5 are a
// gradient, an image and noise; other types are a flat colour. False means there is nothing to
// paint with and the source is as it was, so the caller must skip the drawing. Callers save first,
// so the source does not last beyond one entry.
bool LayerPainter::setFillSource(cairo_t* cr, const nlohmann::json& fill, double width, double height, double opacity) {
    const double type = number(fill, "fillType", 0);
    if (type == 1) {
        cairo_pattern_t* gradient = gradientPattern(member(fill, "gradient"), width, height, opacity);
        if (gradient == nullptr) {
            return false;
        }
        cairo_set_source(cr, gradient);
        // The context keeps its own reference to a source pattern, so ours is released here.
        cairo_pattern_destroy(gradient);
        return true;
    }
    if (type == 4) {
        // The surface belongs to the cache and must not be destroyed here.
        cairo_surface_t* picture = image(member(fill, "image"));
        cairo_pattern_t* pattern = picture == nullptr
                                       ? nullptr
                                       : imagePattern(picture, number(fill, "patternFillType", 1),
                                                      number(fill, "patternTileScale", 1), width, height);
        if (pattern == nullptr) {
            return false;
        }
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        return true;
    }
    if (type == 5) {
        report_.omit("a noise fill");
        return false;
    }
    // The two strengths multiply: a colour with alpha 0.5 in a fill at opacity 0.5 is painted at
    // 0.25.
    const Colour fillColour = colour(member(fill, "color"), {0.85, 0.85, 0.85, 1});
    cairo_set_source_rgba(cr, fillColour.red, fillColour.green, fillColour.blue, fillColour.alpha * opacity);
    return true;
}

void LayerPainter::paintFills(cairo_t* cr, const nlohmann::json& style, const Outline& outline, double width,
                              double height) {
    // The first fill lies at the bottom.
    for (const nlohmann::json& fill : list(style, "fills")) {
        if (!enabled(fill)) {
            continue;
        }
        const double opacity = opacityOf(fill);
        const bool image = number(fill, "fillType", 0) == 4;
        cairo_save(cr);
        // An image cannot take the fill's opacity into its colours: it is painted through it.
        if (setFillSource(cr, fill, width, height, image ? 1.0 : opacity)) {
            // The clip holds the painting to the outline, since cairo can apply an alpha to a
            // paint but not to a fill. The restore below takes the clip away again.
            if (image && opacity < 1) {
                outline.clip(cr);
                cairo_paint_with_alpha(cr, opacity);
            } else {
                outline.fill(cr);
            }
        }
        cairo_restore(cr);
    }
}

void LayerPainter::paintBorders(cairo_t* cr, const nlohmann::json& style, const Outline& outline, double width,
                                double height) {
    const nlohmann::json& options = member(style, "borderOptions");
    std::vector<double> dashes;
    for (const nlohmann::json& dash : list(options, "dashPattern")) {
        // A negative dash would put the cairo context into an error state, in which it ignores
        // further drawing, so unusable entries are dropped.
        if (dash.is_number() && std::isfinite(dash.get<double>()) && dash.get<double>() >= 0) {
            dashes.push_back(std::min(dash.get<double>(), 10'000.0));
        }
    }
    // Dashes that are all 0 are an error to cairo as well; such a border is stroked as a solid
    // line.
    const bool visibleDashes = std::any_of(dashes.begin(), dashes.end(), [](double dash) { return dash > 0; });
    const double cap = number(options, "lineCapStyle", 0);
    const double join = number(options, "lineJoinStyle", 0);
    for (const nlohmann::json& border : list(style, "borders")) {
        if (!enabled(border)) {
            continue;
        }
        const double thickness = std::clamp(number(border, "thickness", 1), 0.0, 10'000.0);
        if (thickness <= 0) {
            continue;
        }
        // 0 centred on the outline, 1 inside it, 2 outside it; an open path only centred.
        const double position = outline.closed ? number(border, "position", 0) : 0;
        cairo_save(cr);
        // The restore on failure matches the save above; without it the saves would pile up.
        if (!setFillSource(cr, border, width, height, opacityOf(border))) {
            cairo_restore(cr);
            continue;
        }
        if (outline.mask && position != 0) {
            report_.omit("a border inside or outside a combined shape");
        }
        if (!outline.mask && position == 1) {
            outline.clip(cr);
        } else if (!outline.mask && position == 2) {
            // Clips to the outside: under the even-odd rule a point beyond the outline is inside
            // one shape, the large rectangle, and stays, while a point within it is inside two and
            // falls out. The rectangle runs from -100000 to 200000, a full frame's reach on either
            // side of the largest frame.
            cairo_new_path(cr);
            cairo_rectangle(cr, -kMaxFrameSide, -kMaxFrameSide, 3 * kMaxFrameSide, 3 * kMaxFrameSide);
            outline.append(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(cr);
        }
        // Cairo strokes centred on the path, so where a clip hides one half the line must be twice
        // as wide: a thickness of 4 is stroked at 8, of which 4 show.
        cairo_set_line_width(cr, position == 1 || position == 2 ? thickness * 2 : thickness);
        cairo_set_line_cap(cr, cap == 1   ? CAIRO_LINE_CAP_ROUND
                               : cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                          : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, join == 1   ? CAIRO_LINE_JOIN_ROUND
                                : join == 2 ? CAIRO_LINE_JOIN_BEVEL
                                            : CAIRO_LINE_JOIN_MITER);
        if (visibleDashes) {
            cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
        }
        cairo_new_path(cr);
        outline.append(cr);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

void LayerPainter::paintText(cairo_t* cr, const nlohmann::json& layer, double width, double height, const Scope& scope,
                             bool borders) {
    // An instance may bring its own text for this layer; an override that is not a string is
    // passed over and the layer's text stays.
    const nlohmann::json* replaced = overrideFor(scope.overrides, layer, "stringValue");
    const LayerText text = replaced != nullptr && replaced->is_string()
                               ? LayerText(withText(layer, replaced->get<std::string>()), width, height)
                               : LayerText(layer, width, height);
    if (text.empty()) {
        return;
    }
    const nlohmann::json& style = member(layer, "style");
    Outline outline;
    // Refers to the local `text`, so this outline is good within this method alone. It counts as
    // closed, so borders can lie inside or outside the glyphs.
    outline.append = [&text](cairo_t* target) { text.appendPath(target); };
    // Fills on a text layer colour its glyphs in place of the runs' own colours.
    const nlohmann::json& fills = list(style, "fills");
    // Disabled fills do not count, so a text with nothing but those keeps the colours of its runs.
    if (std::any_of(fills.begin(), fills.end(), [](const nlohmann::json& fill) { return enabled(fill); })) {
        paintFills(cr, style, outline, width, height);
    } else {
        text.show(cr);
    }
    if (borders) {
        paintBorders(cr, style, outline, width, height);
    }
}

// Draws the picture, or one an instance puts in its place, in the frame's rectangle. The borders
// follow that rectangle and are drawn even when the picture is missing.
void LayerPainter::paintBitmap(cairo_t* cr, const nlohmann::json& layer, double width, double height,
                               const Scope& scope, bool borders) {
    const nlohmann::json* replaced = overrideFor(scope.overrides, layer, "image");
    cairo_surface_t* picture = image(replaced != nullptr ? *replaced : member(layer, "image"));
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    if (picture == nullptr) {
        // Where the image would be, so the rest of the layout still reads.
        cairo_set_source_rgba(cr, 0.85, 0.85, 0.85, 1);
        cairo_fill(cr);
    } else if (cairo_pattern_t* pattern = imagePattern(picture, 2, 1, width, height)) {
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
        cairo_pattern_destroy(pattern);
    }
    cairo_restore(cr);
    if (borders) {
        Outline outline;
        outline.append = [width, height](cairo_t* target) { cairo_rectangle(target, 0, 0, width, height); };
        paintBorders(cr, member(layer, "style"), outline, width, height);
    }
}

void LayerPainter::paintInstance(cairo_t* cr, const nlohmann::json& layer, double width, double height,
                                 const Scope& scope) {
    std::string symbolID = textOf(layer, "symbolID");
    if (const nlohmann::json* swapped = overrideFor(scope.overrides, layer, "symbolID"); swapped != nullptr) {
        // An empty id hides the instance.
        symbolID = swapped->is_string() ? swapped->get<std::string>() : symbolID;
        if (symbolID.empty()) {
            return;
        }
    }
    const auto found = masters_.find(symbolID);
    if (found == masters_.end()) {
        report_.omit("a symbol whose master is not part of the object");
        return;
    }
    // The list holds the masters being drawn around this instance. Finding the id there means the
    // master contains itself, directly or through others, and drawing it would not end.
    if (scope.masters.size() >= kMaxSymbolDepth ||
        std::find(scope.masters.begin(), scope.masters.end(), symbolID) != scope.masters.end()) {
        report_.omit("a symbol that uses itself");
        return;
    }
    const nlohmann::json& master = *found->second;
    Scope inner;
    inner.shadows = scope.shadows;
    inner.masters = scope.masters;
    // Added to a copy, so the chain covers what is inside this instance and not its siblings.
    inner.masters.push_back(symbolID);
    // The overrides of the instances around this one, for the layers inside it, first.
    const std::string prefix = textOf(layer, "do_objectID") + "/";
    // Names lose one step of their path at each level. The override "B2/A1_stringValue", met at
    // the instance B2, goes inside as "A1_stringValue", where overrideFor finds it for the layer
    // A1. Names that do not start with this instance's id are left behind.
    for (const auto& [name, value] : scope.overrides) {
        if (name.starts_with(prefix)) {
            inner.overrides.emplace(name.substr(prefix.size()), value);
        }
    }
    // Must come after the loop above: the first value entered for a name stays, which is how the
    // outer one wins.
    addOverrides(inner.overrides, layer);
    const Frame masterFrame = frameOf(master);
    cairo_save(cr);
    // The master's content, stretched to the instance's size.
    if (masterFrame.width > 0 && masterFrame.height > 0) {
        // A master of 100 by 50 in an instance of 200 by 50 is scaled by 2 across and 1 down. A
        // master without a size is not scaled, which avoids dividing by 0, and the empty clip
        // below then hides it.
        cairo_scale(cr, width / masterFrame.width, height / masterFrame.height);
    }
    cairo_rectangle(cr, 0, 0, masterFrame.width, masterFrame.height);
    cairo_clip(cr);
    // Both flags are needed: a master may have a background of its own that its instances do not
    // show.
    if (flag(master, "hasBackgroundColor", false) && flag(master, "includeBackgroundColorInInstance", false)) {
        const Colour background = colour(member(master, "backgroundColor"), {1, 1, 1, 1});
        cairo_set_source_rgba(cr, background.red, background.green, background.blue, background.alpha);
        cairo_paint(cr);
    }
    paintChildren(cr, master, inner);
    cairo_restore(cr);
}

// Draws the layer's content into an image that keeps coverage alone, `scale` pixels to the unit.
// The box is in the layer's units, and its corner (left, top) falls on pixel (0, 0). The caller
// owns the surface.
cairo_surface_t* LayerPainter::silhouette(const nlohmann::json& layer, double width, double height, const Scope& scope,
                                          bool borders, double left, double top, double boxWidth, double boxHeight,
                                          double scale) {
    const int pixelWidth = std::max(1, static_cast<int>(std::ceil(boxWidth * scale)));
    const int pixelHeight = std::max(1, static_cast<int>(std::ceil(boxHeight * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, pixelWidth, pixelHeight);
    cairo_t* shape = cairo_create(surface);
    cairo_scale(shape, scale, scale);
    cairo_translate(shape, -left, -top);
    Scope plain = scope;
    // Without this the content would paint its inner shadows, which call silhouette again, and the
    // recursion would not end.
    plain.shadows = false;
    paintContent(shape, layer, width, height, plain, borders);
    cairo_destroy(shape);
    // Finishes pending drawing, as has to be done before pixels are read directly.
    cairo_surface_flush(surface);
    return surface;
}

void LayerPainter::paintShadows(cairo_t* cr, const nlohmann::json& layer, double width, double height,
                                const Scope& scope) {
    const nlohmann::json& style = member(layer, "style");
    // A border outside the outline reaches its full thickness beyond the frame, so the whole of it
    // goes into the margin.
    double widestBorder = 0;
    for (const nlohmann::json& border : list(style, "borders")) {
        if (enabled(border)) {
            widestBorder = std::max(widestBorder, std::clamp(number(border, "thickness", 1), 0.0, 1000.0));
        }
    }
    for (const nlohmann::json& shadow : list(style, "shadows")) {
        if (!enabled(shadow)) {
            continue;
        }
        const auto [blur, spread, offsetX, offsetY, tint] = shadowOf(shadow);
        // The blur's reach (three standard deviations) and the spread around the box.
        const double margin = blur * 1.5 + std::max(spread, 0.0) + widestBorder + 2;
        const double boxWidth = width + 2 * margin;
        const double boxHeight = height + 2 * margin;
        // Keeps the longer side within the limit: a box 8192 units wide is drawn at half a pixel
        // per unit at most and enlarged again when laid down.
        const double scale = std::min(pixelsPerUnit(cr), kMaxShadowPixels / std::max({boxWidth, boxHeight, 1.0}));
        cairo_surface_t* shape =
            silhouette(layer, width, height, scope, true, -margin, -margin, boxWidth, boxHeight, scale);
        // The filters work on pixels, so the sizes are brought from layer units by the scale.
        // Spreading comes before blurring, so that the blur softens the grown edge.
        spreadAlpha(shape, static_cast<int>(std::lround(spread * scale)));
        blurAlpha(shape, blur / 2 * scale);
        cairo_save(cr);
        // The box began at -margin, so its corner goes back there, moved by the offset. The shift
        // is done in layer units, before the scale below turns the units into the silhouette's
        // pixels.
        cairo_translate(cr, offsetX - margin, offsetY - margin);
        cairo_scale(cr, 1 / scale, 1 / scale);
        cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, tint.alpha);
        // The silhouette acts as a mask, so the shadow takes its colour from the tint and not from
        // the layer.
        cairo_mask_surface(cr, shape, 0, 0);
        cairo_restore(cr);
        cairo_surface_destroy(shape);
    }
}

void LayerPainter::paintInnerShadows(cairo_t* cr, const nlohmann::json& layer, double width, double height,
                                     const Scope& scope) {
    const nlohmann::json& style = member(layer, "style");
    for (const nlohmann::json& shadow : list(style, "innerShadows")) {
        if (!enabled(shadow)) {
            continue;
        }
        const auto [blur, spread, offsetX, offsetY, tint] = shadowOf(shadow);
        const double scale = std::min(pixelsPerUnit(cr), kMaxShadowPixels / std::max({width, height, 1.0}));
        // Borders are left out, as the shadow falls within the filled area, and the box needs no
        // margin because nothing outside the frame is kept.
        const SurfacePtr area(silhouette(layer, width, height, scope, false, 0, 0, width, height, scale));
        // Everything outside the area, moved by the offset and grown by the spread,
        // blurred, then kept only inside the area.
        const int pixelWidth = cairo_image_surface_get_width(area.get());
        const int pixelHeight = cairo_image_surface_get_height(area.get());
        const SurfacePtr shade(cairo_image_surface_create(CAIRO_FORMAT_A8, pixelWidth, pixelHeight));
        cairo_t* draw = cairo_create(shade.get());
        cairo_set_source_rgba(draw, 0, 0, 0, 1);
        cairo_paint(draw);
        cairo_set_operator(draw, CAIRO_OPERATOR_DEST_OUT);
        // Erases the moved area from a solid image. With an offset of 3 down at scale 2 the hole
        // lies 6 pixels lower, so a strip 6 pixels high along the area's upper edge stays: the
        // shadow.
        cairo_mask_surface(draw, area.get(), offsetX * scale, offsetY * scale);
        cairo_destroy(draw);
        spreadAlpha(shade.get(), static_cast<int>(std::lround(spread * scale)));
        blurAlpha(shade.get(), blur / 2 * scale);
        // A new context, since the filters above have changed the image between the two drawings.
        draw = cairo_create(shade.get());
        // The blur has spread across the edge; multiplying by the unmoved area trims what lies
        // outside it.
        cairo_set_operator(draw, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(draw, area.get(), 0, 0);
        cairo_paint(draw);
        cairo_destroy(draw);
        cairo_surface_flush(shade.get());
        cairo_save(cr);
        cairo_scale(cr, 1 / scale, 1 / scale);
        cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, tint.alpha);
        cairo_mask_surface(cr, shade.get(), 0, 0);
        cairo_restore(cr);
    }
}

// Gives the decoded picture for a reference, or null after reporting it. The surface stays the
// cache's own, so callers must not destroy it.
cairo_surface_t* LayerPainter::image(const nlohmann::json& reference) {
    if (!reference.is_object()) {
        report_.omit("an image that could not be read");
        return nullptr;
    }
    // Data the document holds in its JSON, else the file it names.
    const nlohmann::json& data = member(member(reference, "data"), "_data");
    const std::string name = textOf(reference, "_ref");
    // The two prefixes keep names and embedded data apart. Data is known by its length and hash,
    // which spares the map a copy of a long text as its key, and the same picture embedded in
    // several layers is decoded once.
    std::string key = "ref:" + name;
    if (data.is_string()) {
        const std::string& text = data.get_ref<const std::string&>();
        key = "data:" + std::to_string(text.size()) + ":" + std::to_string(std::hash<std::string>{}(text));
    }
    // Failures are remembered as well, as null, so a broken image is not loaded and decoded again
    // for each layer that uses it.
    if (const auto found = decoded_.find(key); found != decoded_.end()) {
        if (found->second == nullptr) {
            report_.omit("an image that could not be read");
        }
        return found->second;
    }
    std::optional<std::string> bytes;
    if (data.is_string()) {
        const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(data.get<std::string>()));
        bytes = decoded.toStdString();
    } else if (!name.empty() && images_) {
        bytes = images_(name);
    }
    cairo_surface_t* surface = bytes ? decodeImage(*bytes) : nullptr;
    if (surface == nullptr) {
        report_.omit("an image that could not be read");
    }
    // Entered whether decoding worked or not; from here on the cache owns the surface and the
    // destructor releases it.
    decoded_.emplace(key, surface);
    return surface;
}

}  // namespace skp::drawing
