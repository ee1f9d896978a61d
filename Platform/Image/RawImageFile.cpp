/*
 * Builds and checks the 16-byte header in front of raw pixels: 8 fixed bytes, then two sides
 * stored byte by byte, so the host's byte order doesn't matter. A size is returned only after both
 * sides have been held against the limits and the file's length.
 */
#include "Platform/Image/RawImageFile.hpp"

#include <cstring>

#include "Platform/Image/ImageLimits.hpp"

namespace plimo {
namespace {

// Listed as single characters, so there is no closing zero and `sizeof` is exactly the 8 bytes
// stored.
constexpr char kMagic[8] = {'P', 'L', 'I', 'M', 'O', 'R', 'A', 'W'};

void putLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::uint32_t getLittleEndian32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

}  // namespace

std::vector<std::uint8_t> rawImageHeader(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> header(kMagic, kMagic + sizeof kMagic);
    putLittleEndian32(header, width);
    putLittleEndian32(header, height);
    return header;
}

std::optional<RawImageSize> readRawImageSize(std::span<const std::uint8_t> file) {
    // The length is tested first, so the comparison and the reads at 8 and 12 stay inside the
    // file, and the subtraction below cannot wrap.
    if (file.size() < kRawImageHeaderSize || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
        return std::nullopt;
    }
    const std::uint64_t width = getLittleEndian32(file.data() + 8);
    const std::uint64_t height = getLittleEndian32(file.data() + 12);
    // The sides are 64 bits wide so that their product cannot wrap. A 2 × 3 page needs 24 bytes of
    // pixels, so its file must be exactly 40 bytes long.
    if (width < 1 || height < 1 || width > static_cast<std::uint64_t>(kMaxVectorBitmapSide) ||
        height > static_cast<std::uint64_t>(kMaxVectorBitmapSide) ||
        width * height > static_cast<std::uint64_t>(kMaxVectorBitmapPixels) ||
        file.size() - kRawImageHeaderSize != width * height * 4) {
        return std::nullopt;
    }
    return RawImageSize{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace plimo
