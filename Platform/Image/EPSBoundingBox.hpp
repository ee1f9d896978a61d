// The bounding box of an EPS file, read from its DSC comments without running any
// PostScript: how large an EPS import is, and how large Ghostscript renders it.
// Stateless; any thread; safe on any bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace plimo {

// In PostScript points, lower-left and upper-right corners.
struct EPSBoundingBox {
    double lowerLeftX = 0;
    double lowerLeftY = 0;
    double upperRightX = 0;
    double upperRightY = 0;

    double width() const { return upperRightX - lowerLeftX; }
    double height() const { return upperRightY - lowerLeftY; }
    bool operator==(const EPSBoundingBox&) const = default;
};

// The box of the EPS `bytes`: "%%HiResBoundingBox:" when the header comments have
// one, else "%%BoundingBox:"; a value "(atend)" is looked up after the last
// "%%Trailer". A binary DOS-EPS file (starting C5 D0 D3 C6) is read through the
// PostScript section its header points at. None when no comment gives four finite
// numbers with the upper corner above and right of the lower one.
std::optional<EPSBoundingBox> readEPSBoundingBox(std::span<const std::uint8_t> bytes);

}  // namespace plimo
