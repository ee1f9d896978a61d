/*
 * Holds a picture as a shared read-only pixel buffer, with its pixel size and a separate point
 * size. Pixels enter through the constructor that takes them, which stops on a mismatch, so later
 * readers can rely on the size; withoutPixels() sets a point size alone.
 */
#include "Platform/Image/Image.hpp"

#include <utility>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Image/ImageEncoder.hpp"

namespace plimo {

Image::Image(int width, int height, std::vector<std::uint8_t> pixels)
    : width_(width), height_(height), pointSize_{static_cast<double>(width), static_cast<double>(height)} {
    // The signs are tested first, as a negative side would become a huge size_t; widening before
    // multiplying avoids int overflow.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        fatal("Image pixels do not match their size");
    }
    pixels_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
}

Image Image::withoutPixels(ImageSize pointSize) {
    Image image;
    image.pointSize_ = pointSize;
    return image;
}

std::span<const std::uint8_t> Image::pixels() const {
    if (!pixels_) {
        return {};
    }
    return *pixels_;
}

ImageSize Image::pixelSize() const {
    if (!hasPixels()) {
        return pointSize_;
    }
    return {static_cast<double>(width_), static_cast<double>(height_)};
}

std::optional<std::vector<std::uint8_t>> Image::representationForType(ImageFileType type) const {
    return encodeImage(*this, type);
}

}  // namespace plimo
