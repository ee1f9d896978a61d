// What the application paints behind an item: a colour, or a pattern image that it
// tiles (the checkered "transparency_background"). Made from the item's stored
// `backgroundColor` word; a plain value, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PlimoCore/Colors/ColorValue.hpp"

namespace plimo {

struct ItemBackground {
    // The pattern image of the checkered background.
    static constexpr std::string_view checkeredPattern = "transparency_background";

    // Tiled when set and the application has the image; `color` otherwise.
    std::optional<std::string> patternImage;
    ColorValue color{1, 1, 1, 1};

    // "checkered": the pattern, white without it; "clear": white; a hex colour: that
    // colour; anything else, and no word at all: the light grey of white at 0.95.
    static ItemBackground fromStoredValue(const std::optional<std::string>& backgroundColor);

    bool operator==(const ItemBackground&) const = default;
};

}  // namespace plimo
