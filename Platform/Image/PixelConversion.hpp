// Conversions between libvips' 8-bit RGBA (straight alpha, bytes R, G, B, A) and
// the layer's premultiplied ARGB32. Stateless; any thread. Also compiled into the
// out-of-process renderer, so it depends on nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plimo {

// Writes `count` pixels of premultiplied ARGB32 to `argb` (4 × count bytes), which
// may be `rgba` itself.
void rgbaToPremultipliedArgb(const std::uint8_t* rgba, std::uint8_t* argb, std::size_t count);

// The inverse, into `rgba`, which may be `argb` itself; a pixel with alpha 0
// becomes transparent black.
void premultipliedArgbToRgba(const std::uint8_t* argb, std::uint8_t* rgba, std::size_t count);

}  // namespace plimo
