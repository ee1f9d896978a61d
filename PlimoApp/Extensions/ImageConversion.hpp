// The framework's decoded images as Qt images: a deep copy of the premultiplied
// ARGB32 pixels, so the QImage outlives the framework's buffer. Any thread.
#pragma once

#include <QImage>

namespace plimo {
class Image;
}

namespace plimo::app {

// A null image for an image without pixels.
QImage toQImage(const Image& image);

}  // namespace plimo::app
