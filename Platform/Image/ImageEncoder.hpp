// Writes images as files: PNG, JPEG (quality 90; transparency flattened onto
// white, since JPEG has none), TIFF and GIF. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageFileType.hpp"

namespace plimo {

// `image` in `type`; none for an image without pixels, for PDF and EPS, which the
// layer does not write, and when the encoder fails.
std::optional<std::vector<std::uint8_t>> encodeImage(const Image& image, ImageFileType type);

}  // namespace plimo
