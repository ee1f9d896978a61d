// What one SVG conversion produced: the page as PDF, as EPS and as a PNG bitmap,
// each none when it could not be made. A value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace plimo {

struct SVGConverterResult {
    std::optional<std::vector<std::uint8_t>> pdfData;
    std::optional<std::vector<std::uint8_t>> epsData;
    std::optional<std::vector<std::uint8_t>> bitmapData;  // PNG

    bool isEmpty() const { return !pdfData && !epsData && !bitmapData; }
};

}  // namespace plimo
