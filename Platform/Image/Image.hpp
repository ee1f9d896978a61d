// A decoded image: pixels in the one format of the whole image layer, its pixel
// size, and the size in points at which it is shown.
//
// Pixels are cairo's ARGB32: premultiplied alpha, one 32-bit word per pixel in
// native byte order, rows packed (stride = 4 × width), so drawing needs no
// conversion. The point size equals the pixel size unless a caller sets another
// (one pixel per point). An image may also have no pixels at all, only a point
// size, as a vector picture does before it is rendered.
//
// A value: copies share the immutable pixel buffer. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Image/ImageFileType.hpp"

namespace plimo {

// A size in points or pixels; the layer's sizes travel as doubles and are checked
// before they become integers.
struct ImageSize {
    double width = 0;
    double height = 0;

    bool operator==(const ImageSize&) const = default;
};

class Image {
public:
    // No pixels, point size 0 × 0.
    Image() = default;

    // Requires: width and height above 0 and `pixels` holding exactly
    // 4 × width × height bytes of premultiplied ARGB32.
    Image(int width, int height, std::vector<std::uint8_t> pixels);

    // An image with no pixels shown at `pointSize`.
    static Image withoutPixels(ImageSize pointSize);

    bool hasPixels() const { return pixels_ != nullptr; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    int stride() const { return width_ * 4; }
    // Empty without pixels.
    std::span<const std::uint8_t> pixels() const;

    ImageSize pointSize() const { return pointSize_; }
    void setPointSize(ImageSize pointSize) { pointSize_ = pointSize; }

    // The size in pixels; for an image without pixels its point size.
    ImageSize pixelSize() const;

    // The image written in `type` with the encoder's defaults (see encodeImage):
    // none for an image without pixels, for PDF and EPS (which the layer reads but
    // does not write) and when encoding fails.
    std::optional<std::vector<std::uint8_t>> representationForType(ImageFileType type) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
    ImageSize pointSize_;
};

}  // namespace plimo
