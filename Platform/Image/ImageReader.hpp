// Reading images: the container type, what a header alone tells, thumbnails and
// full decodes, safe against hostile files.
//
// PNG, JPEG, GIF and TIFF are decoded in this process by libvips, and only by its
// loaders for those four formats (the loader libvips picks is checked before it
// runs). PDF pages and EPS documents are rendered by separate, resource-limited
// programs (see ExternalRenderer), never in this process. A raster whose header
// declares more than 100 megapixels or a side above 32,768 pixels is refused before
// any pixel is decoded, and a truncated or corrupt file gives no image rather than
// a partly grey one. Every function answers none on any failure and logs nothing.
//
// Stateless; any thread. libvips starts on the first call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageFileType.hpp"
#include "Platform/Image/ImageInput.hpp"

namespace plimo {

// What the header of a raster file says, read without decoding its pixels.
struct ImageHeader {
    ImageFileType type = ImageFileType::png;
    int pixelWidth = 0;  // of the first frame or page, before orientation
    int pixelHeight = 0;
    std::optional<int> orientation;  // the EXIF orientation, 1 to 8, when the file has one
    std::vector<std::uint8_t> iptc;  // the IPTC block as stored (see parseIPTCKeywords), or empty
};

// The container type read from the first bytes of the input; none when they are no
// format the layer knows or the file cannot be read.
std::optional<ImageFileType> readImageFileType(const ImageInput& input);

// The header of a PNG, JPEG, GIF or TIFF input. None for other formats (PDF and
// EPS have no pixel header), unreadable headers and sizes beyond the raster bounds.
std::optional<ImageHeader> readImageHeader(const ImageInput& input);

// The image scaled down (never up), proportions kept, so that its longer side is
// at most `maxPixelSize`, with its EXIF orientation applied when
// `applyOrientation`. Raster formats shrink while they load where the format
// allows. A PDF gives its first page and an EPS its bounding box, rendered out of
// process. When a raster input gives none, `failure` (when given) says which step
// refused it and libvips' text for it. Requires: maxPixelSize > 0.
std::optional<Image> makeThumbnail(const ImageInput& input, int maxPixelSize, bool applyOrientation,
                                   std::string* failure = nullptr);

// The whole image in 8-bit sRGB: a GIF's first frame, a TIFF's first page, a PDF's
// first page at 72 dpi and an EPS at 72 dpi (both scaled down only to stay within
// 8,192 pixels a side and 64 megapixels). The EXIF orientation is applied only
// when `applyOrientation`.
std::optional<Image> decodeImage(const ImageInput& input, bool applyOrientation = false);

}  // namespace plimo
