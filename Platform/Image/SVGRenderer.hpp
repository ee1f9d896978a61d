// Renders SVG documents with librsvg onto cairo surfaces: a PDF page, an EPS
// page and a transparent bitmap, each showing the whole document scaled into a
// page of the caller's size.
//
// Documents are untrusted: librsvg reads them from memory with no base file and
// its default limits, so no "file:" or "http:" reference and no XInclude is ever
// read ("data:" URLs still render). Bitmaps are at one pixel per point, scaled
// down with proportions kept to stay within 8,192 pixels a side and 64 megapixels;
// the PDF and EPS keep the page size. Stateless; any thread, side by side.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Image/Image.hpp"

namespace plimo {

struct SVGRendering {
    std::optional<std::vector<std::uint8_t>> pdfData;
    std::optional<std::vector<std::uint8_t>> epsData;
    std::optional<std::vector<std::uint8_t>> pngData;
};

// Which of the three forms to make.
struct SVGOutputs {
    bool pdf = true;
    bool eps = true;
    bool png = true;
};

// The document rendered onto the surfaces `outputs` asks for. Each output is none
// when it failed or was not asked for; all are none when the document does not
// parse or the page is not finite with positive sides.
SVGRendering renderSVG(std::span<const std::uint8_t> svg, ImageSize page, SVGOutputs outputs = {});

// The document as a bitmap of the page size (within the bounds above).
std::optional<Image> renderSVGImage(std::span<const std::uint8_t> svg, ImageSize page);

}  // namespace plimo
