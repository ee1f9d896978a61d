// A colour swatch as a PDF document: one page filled with one colour, for handing
// a colour to other programs as a picture. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Image/Image.hpp"

namespace plimo {

// Red, green, blue and alpha, each from 0 to 1 (values outside are clamped).
struct SwatchColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

// A one-page PDF of `page` points, filled with `color`; without a colour the page
// is left transparent. None when the page size is not finite and positive or
// cairo fails.
std::optional<std::vector<std::uint8_t>> swatchPDF(ImageSize page, const std::optional<SwatchColor>& color);

}  // namespace plimo
