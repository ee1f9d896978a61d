// Pictures of a layer tree for bundles and previews: each layer's frame as a box,
// filled with its first enabled fill colour, and text layers as outlined boxes
// with their text. Valid PNG, PDF and SVG files, not the design tool's look.
// Any thread (draws into images and files, never on screen).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace skp {

std::string renderPlaceholderPNG(const nlohmann::json& layer);
std::string renderPlaceholderPDF(const nlohmann::json& layer);
std::string renderPlaceholderSVG(const nlohmann::json& layer);

}  // namespace skp
