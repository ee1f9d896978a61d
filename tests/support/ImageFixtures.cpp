/*
 * Makes image files in memory in two ways. Solid and noise rasters go through the encoder, and the
 * JPEG fixtures then have a metadata segment spliced in behind the start marker. The PNGs with a
 * chosen header or straight alpha are put together chunk by chunk with zlib, because their content
 * must not pass through an Image, whose pixels are premultiplied. Multi-byte file fields are
 * written big-endian, while pixel words stay in the machine's own order.
 */
#include "tests/support/ImageFixtures.hpp"

#include <cstring>
#include <stdexcept>

#include <zlib.h>

#include "Platform/Image/ImageEncoder.hpp"

namespace plimo::test {
namespace {

// Appends the low `bytes` bytes of `value`, highest first: 0x0112 in two bytes gives 01 12. Bits
// above that width are dropped.
void putBigEndian(Bytes& out, std::uint32_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// `segment` (marker byte and payload) inserted right after a JPEG's SOI marker.
Bytes withSegment(Bytes jpeg, std::uint8_t marker, const Bytes& payload) {
    Bytes segment{0xff, marker};
    // The length field counts its own two bytes but not the marker, so 32 bytes of EXIF give 34.
    // Being 16 bits wide, it limits a payload to 65533 bytes.
    putBigEndian(segment, static_cast<std::uint32_t>(payload.size() + 2), 2);
    segment.insert(segment.end(), payload.begin(), payload.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// `type` must have four characters. The checksum covers type and data but not the length, so those
// two are joined before it is taken.
void appendChunk(Bytes& png, const char* type, const Bytes& data) {
    putBigEndian(png, static_cast<std::uint32_t>(data.size()), 4);
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    putBigEndian(png, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))), 4);
}

}  // namespace

Image solidImage(int width, int height, std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    // Adding 127 rounds to the nearest value instead of down: channel 1 at alpha 128 gives (128 +
    // 127) / 255 = 1, where plain division would give 0.
    const auto premultiply = [a](std::uint32_t channel) { return (channel * a + 127) / 255; };
    const std::uint32_t word = (a << 24) | (premultiply((argb >> 16) & 0xff) << 16) |
                               (premultiply((argb >> 8) & 0xff) << 8) | premultiply(argb & 0xff);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        std::memcpy(pixels.data() + i, &word, 4);
    }
    return Image(width, height, std::move(pixels));
}

Image noiseImage(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // A fixed seed gives the same pixels on each run.
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits become the colour, since the low bits of such a generator repeat after
        // short periods. Full alpha means that nothing needs premultiplying.
        const std::uint32_t word = 0xff000000u | (state >> 8);
        std::memcpy(pixels.data() + i, &word, 4);
    }
    return Image(width, height, std::move(pixels));
}

Bytes encoded(const Image& image, ImageFileType type) {
    std::optional<Bytes> bytes = encodeImage(image, type);
    if (!bytes) {
        throw std::runtime_error("the encoder made no fixture");
    }
    return *bytes;
}

Bytes encodedSolid(ImageFileType type, int width, int height, std::uint32_t argb) {
    return encoded(solidImage(width, height, argb), type);
}

Bytes jpegWithOrientation(int width, int height, int orientation) {
    // "Exif\0\0", a big-endian TIFF header, one IFD with the orientation tag.
    Bytes exif{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8};
    putBigEndian(exif, 1, 2);       // one entry
    putBigEndian(exif, 0x0112, 2);  // orientation
    putBigEndian(exif, 3, 2);       // SHORT
    putBigEndian(exif, 1, 4);       // one value
    putBigEndian(exif, static_cast<std::uint32_t>(orientation), 2);
    // The value field is four bytes wide and a SHORT sits at its start, so two zero bytes fill it
    // up.
    putBigEndian(exif, 0, 2);
    putBigEndian(exif, 0, 4);  // no next IFD
    return withSegment(encodedSolid(ImageFileType::jpeg, width, height), 0xe1, exif);
}

// A keyword is written as marker, record 2, dataset 25, a two-byte length and the text: "sea"
// becomes 1C 02 19 00 03 s e a. Without keywords just the version record remains.
Bytes iptcRecords(const std::vector<std::string>& keywords) {
    Bytes records{0x1c, 2, 0, 0, 2, 0, 4};  // 2:00 record version 4
    for (const std::string& keyword : keywords) {
        records.insert(records.end(), {0x1c, 2, 25});
        putBigEndian(records, static_cast<std::uint32_t>(keyword.size()), 2);
        records.insert(records.end(), keyword.begin(), keyword.end());
    }
    return records;
}

Bytes photoshopBlock(const Bytes& records) {
    // The explicit length keeps the closing zero byte, at which a plain string constructor would
    // stop.
    const std::string signature("Photoshop 3.0\0", 14);
    Bytes block(signature.begin(), signature.end());
    block.insert(block.end(), {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0});  // resource 0x0404, empty name
    putBigEndian(block, static_cast<std::uint32_t>(records.size()), 4);
    block.insert(block.end(), records.begin(), records.end());
    // Resource data is padded to an even length, but the size above counts the records alone: 5
    // bytes are declared as 5 and take up 6.
    if (records.size() % 2 != 0) {
        block.push_back(0);
    }
    return block;
}

Bytes jpegWithAPP13(const Bytes& block) { return withSegment(encodedSolid(ImageFileType::jpeg, 8, 8), 0xed, block); }

namespace {

// A PNG of 8-bit RGBA whose header declares `width` × `height` and whose image
// data is `rows` (each row a filter byte and its pixels) compressed.
Bytes rgbaPNG(std::uint32_t width, std::uint32_t height, const Bytes& rows) {
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    putBigEndian(header, width, 4);
    putBigEndian(header, height, 4);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    appendChunk(png, "IHDR", header);
    Bytes compressed(compressBound(static_cast<uLong>(rows.size())));
    // compress() takes the buffer's capacity in `length` and leaves the size used there, to which
    // the buffer is then cut.
    uLongf length = static_cast<uLongf>(compressed.size());
    compress(compressed.data(), &length, rows.data(), static_cast<uLong>(rows.size()));
    compressed.resize(length);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace

// The five zero bytes are a filter byte and one RGBA pixel. Compression and checksums are well
// formed, so for sizes above 1 × 1 just the amount of data contradicts the header.
Bytes pngDeclaring(std::uint32_t width, std::uint32_t height) {
    // One empty row: far too little data for the declared size.
    return rgbaPNG(width, height, Bytes(5, 0));
}

// `width` must be positive and `rgba` must hold whole rows, as the copy takes a full row each
// time. Width 2 with 16 bytes gives 8 bytes a row, height 2 and 18 bytes to compress.
Bytes straightRGBAPNG(int width, const Bytes& rgba) {
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    Bytes rows;
    for (std::size_t start = 0; start < rgba.size(); start += rowBytes) {
        rows.push_back(0);  // no filter
        rows.insert(rows.end(), rgba.begin() + static_cast<std::ptrdiff_t>(start),
                    rgba.begin() + static_cast<std::ptrdiff_t>(start + rowBytes));
    }
    return rgbaPNG(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rgba.size() / rowBytes), rows);
}

// Rows are taken as packed without padding: at width 8, pixel (3, 1) starts at byte (8 + 3) * 4 =
// 44. The coordinates must lie inside the image, since nothing checks them.
std::uint32_t pixelAt(const Image& image, int x, int y) {
    std::uint32_t word = 0;
    std::memcpy(&word, image.pixels().data() + (static_cast<std::size_t>(y) * image.pixelWidth() + x) * 4, 4);
    return word;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace plimo::test
