// libvips as the image layer uses it: started once, with its operation cache off,
// untrusted operations blocked and only the PNG, JPEG, GIF and TIFF loaders left
// able to run in this process.
//
// Internal to Platform/Image: the only header of the layer that names libvips.
// Any thread.
#pragma once

#include <memory>
#include <optional>

#include <vips/vips.h>

#include "Platform/Image/Image.hpp"

namespace plimo::vips {

// Starts libvips on first call; later calls return at once.
void ensureStarted();

// True for the loaders allowed to run in this process, by the class name libvips
// answers when it picks a loader ("VipsForeignLoadPngSource", ...).
bool isAllowedLoader(const char* nickname);

struct ObjectRelease {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using ImagePtr = std::unique_ptr<VipsImage, ObjectRelease>;

// Renders `image` (any band count, format or colour space libvips can turn into
// sRGB) into 8-bit premultiplied ARGB32. None when a pixel fails to decode (a
// truncated or corrupt file at the "truncated" failure level) or the image is too
// large for a raster. Clears libvips' error buffer either way.
std::optional<Image> toImage(VipsImage* image);

// A libvips image of 8-bit sRGB with straight alpha holding a copy of `image`'s
// pixels. Requires: image.hasPixels().
ImagePtr fromImage(const Image& image);

// Clears libvips' per-thread error text after a failure the caller turns into none.
void clearError();

}  // namespace plimo::vips
