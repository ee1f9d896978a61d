// Writes images as files: PNG, JPEG (quality 90; transparency flattened onto
// white, since JPEG has none), TIFF and GIF. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageFileType.hpp"
#include "Platform/Image/ImageInput.hpp"

namespace plimo {

// `image` in `type`; none for an image without pixels, for PDF and EPS, which the
// layer does not write, and when the encoder fails.
std::optional<std::vector<std::uint8_t>> encodeImage(const Image& image, ImageFileType type);

// The image in `input` written as `type`: the same bytes as encoding what
// decodeImage(input, applyOrientation) gives, but a raster streams from its file
// to the encoder, so that at most one decoded copy is alive (none when it needs no
// turning). None where either step would give none.
std::optional<std::vector<std::uint8_t>> transcodeImage(const ImageInput& input, ImageFileType type,
                                                        bool applyOrientation);

}  // namespace plimo
