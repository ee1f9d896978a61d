// The pictures of an object that a push sends to Plimo with its archive, and that
// the sheets show for the document's side: a PNG preview (one pixel a point, at
// most 2,048 pixels a side) and PDF and SVG file cuts of the same drawing.
//
// A symbol or layer shows its layer tree (LayerPainter), a layer style a rounded
// square wearing the style (white under it when the style has no fill of its own,
// so its borders and shadows show), a text style its name written in the style.
//
// Any thread.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Script/LayerPainter.hpp"

namespace skp {

struct ObjectPictures {
    std::string png;
    std::string pdf;
    std::string svg;
    // False when the pictures leave out something of the object, or show nothing
    // of it at all: they should not take the place of pictures that show it.
    bool showObject = false;
    // What they leave out, for the log.
    std::vector<std::string> omissions;
};

// The pictures of the object of wire type `type` ("SKETCH_SYMBOL", "SKETCH_LAYER",
// "SKETCH_LAYER_STYLE", "SKETCH_TEXT_STYLE") exported as `archive` ({"layer",
// "symbols", "styles"} or {"style"}). `images` reads the images the layers name by
// reference. An archive with nothing to draw gives empty pictures.
ObjectPictures drawObjectPictures(const nlohmann::json& archive, const std::string& type,
                                  const drawing::ImageLoader& images = nullptr);

// The PNG preview alone; empty when there is nothing to draw.
std::string drawObjectPreview(const nlohmann::json& archive, const std::string& type,
                              const drawing::ImageLoader& images = nullptr);

}  // namespace skp
