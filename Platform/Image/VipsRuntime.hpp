// libvips as the image layer uses it: started once, with its operation cache off,
// untrusted operations blocked and only the PNG, JPEG, GIF and TIFF loaders left
// able to run in this process.
//
// Internal to Platform/Image: the only header of the layer that names libvips.
// Any thread.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include <vips/vips.h>

#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageInput.hpp"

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

// The PNG, JPEG, GIF or TIFF in `input` opened after the checks every decode
// makes (allowed loader, size bounds, a JPEG that reaches its end) and turned
// upright when `applyOrientation`. Pixels are decoded as they are read; only an
// image that must be turned is decoded whole, once, at the first read. Null when
// refused or for any other format. Defined with the reader.
ImagePtr openRaster(const ImageInput& input, bool applyOrientation);

// Renders `image` (any band count, format or colour space libvips can turn into
// sRGB) into 8-bit premultiplied ARGB32. None when a pixel fails to decode (a
// truncated or corrupt file at the "truncated" failure level) or the image is too
// large for a raster. Clears libvips' error buffer either way.
std::optional<Image> toImage(VipsImage* image);

// A libvips image of 8-bit sRGB with straight alpha holding a copy of `image`'s
// pixels. Requires: image.hasPixels().
ImagePtr fromImage(const Image& image);

// The image fromImage(*toImage(image)) would give, computed strip by strip as it
// is read, so that no decoded copy is held: 8-bit sRGB with straight alpha, every
// pixel as the round trip through premultiplied ARGB32 leaves it, and no metadata
// beyond the resolution fromImage sets. Saved, it writes the same file. Null when
// libvips cannot convert it. A strip that fails to decode sets `failed`, which
// the caller checks after the read, since libvips may answer such a strip with
// blank pixels instead of an error. Requires: `failed` outlives the image.
ImagePtr toStraightRGBA(VipsImage* image, std::atomic<bool>& failed);

// Clears libvips' error text after a failure the caller turns into none. The text is
// the whole process's: what another thread's failure added meanwhile goes too.
void clearError();

// libvips' error text, trimmed, and cleared; it may hold another thread's failure
// of the same moment.
std::string takeError();

}  // namespace plimo::vips
