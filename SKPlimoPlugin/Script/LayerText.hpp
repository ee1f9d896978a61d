// The text of a design document's text layer, or a text style's sample, laid out
// with Pango as the layer describes it: its attributed string's runs (font by
// PostScript name and size, colour, letter spacing, underline, strike-through,
// capitals), the paragraph's alignment and line height, wrapping within a fixed
// width and the vertical alignment of a fixed-size box. A font the machine lacks
// gives way to the closest one fontconfig finds.
//
// Any thread; one object and one cairo context at a time.
#pragma once

#include <memory>
#include <string>

#include <cairo.h>
#include <nlohmann/json.hpp>

namespace skp::drawing {

class LayerText {
public:
    // The text of the text layer `layer`, in a frame `width` by `height`.
    LayerText(const nlohmann::json& layer, double width, double height);
    // `sample` in the text attributes of the shared text style `style` (its
    // "textStyle"), on one line.
    static LayerText sampleOfStyle(const nlohmann::json& style, const std::string& sample);
    ~LayerText();
    LayerText(LayerText&&) noexcept;
    LayerText& operator=(LayerText&&) noexcept;

    bool empty() const;
    // The size the laid-out text takes.
    double width() const;
    double height() const;

    // Draws the text in the colours of its runs, in `cr`'s current coordinates
    // (the frame's origin at 0, 0).
    void show(cairo_t* cr) const;
    // Appends the outlines of its glyphs to `cr`'s current path, for fills that
    // colour the text and for borders around it.
    void appendPath(cairo_t* cr) const;

private:
    LayerText();
    struct Layout;
    std::unique_ptr<Layout> layout_;
};

}  // namespace skp::drawing
