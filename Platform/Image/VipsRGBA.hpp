// Turns any libvips image the layer reads into 8-bit sRGB with an alpha band, the
// form from which pixels are copied out. Internal to Platform/Image and also
// compiled into the renderer program, so it depends on libvips alone. Any thread.
#pragma once

#include <vips/vips.h>

namespace plimo::vips {

// A new reference to `image` as 4-band 8-bit sRGB (opaque alpha added where it has
// none), or null when libvips cannot convert it. The caller unreferences it. The
// pixels are computed only when read.
VipsImage* toRGBA8(VipsImage* image);

}  // namespace plimo::vips
