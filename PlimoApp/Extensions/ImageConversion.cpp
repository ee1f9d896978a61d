/*
 * Wraps a decoded image's pixels as a QImage and returns a deep copy, which can outlive `image`.
 */
#include "PlimoApp/Extensions/ImageConversion.hpp"

namespace plimo::app {

QImage toQImage(const Image& image) {
    if (!image.hasPixels()) {
        return {};
    }
    return QImage(image.pixels().data(), image.pixelWidth(), image.pixelHeight(), image.stride(),
                  QImage::Format_ARGB32_Premultiplied)
        .copy();
}

}  // namespace plimo::app
