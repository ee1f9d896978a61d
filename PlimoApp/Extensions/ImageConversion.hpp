// The framework's decoded images as Qt images. Any thread.
#pragma once

#include <QImage>

#include "Platform/Image/Image.hpp"

namespace plimo::app {

// A copy of `image`'s pixels (both are premultiplied ARGB32 in native order); a
// null image for one without pixels.
QImage toQImage(const Image& image);

}  // namespace plimo::app
