// The file our renderer program hands its page back in: "PLIMORAW", the width and
// height as 32-bit little-endian numbers, then the premultiplied ARGB32 pixels.
// Raw pixels cost no encoding on either side. Also compiled into the renderer
// program, so it depends on nothing else. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plimo {

inline constexpr std::size_t kRawImageHeaderSize = 16;

// The header for a `width` × `height` page.
std::vector<std::uint8_t> rawImageHeader(std::uint32_t width, std::uint32_t height);

struct RawImageSize {
    int width = 0;
    int height = 0;
};

// The size the header of `file` gives; none unless the header is ours, both sides
// at least 1 and within the vector bitmap bounds, and the file holds exactly that
// many pixels after the header.
std::optional<RawImageSize> readRawImageSize(std::span<const std::uint8_t> file);

}  // namespace plimo
