// Drawing images into new bitmaps with cairo: the primitive under thumbnails,
// crops and round avatars. A plain reduction is averaged instead (see
// PixelAveraging.hpp), which looks the same and costs far less. Stateless; any
// thread.
#pragma once

#include <optional>

#include "Platform/Image/Image.hpp"

namespace plimo {

// A rectangle in the source image's pixels.
struct PixelRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A new `targetWidth` × `targetHeight` bitmap holding `sourceRect` of `source`
// scaled to fill it exactly (proportions are the caller's choice), transparent
// where the rectangle reaches outside the source. With `clipToCircle`, only the
// circle centred in the target whose diameter is the target's shorter side is
// drawn; the rest stays transparent. None when `source` has no pixels, the
// rectangle is not finite with positive sides, or the target size is not within
// the raster bounds.
std::optional<Image> drawImage(const Image& source, const PixelRect& sourceRect, int targetWidth, int targetHeight,
                               bool clipToCircle = false);

}  // namespace plimo
