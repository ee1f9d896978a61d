// Image files that the image tests make for themselves: encoded rasters of a
// given size and colour, JPEGs carrying an EXIF orientation or IPTC keywords,
// headers that lie about their size, and IPTC blocks. Nothing is downloaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageFileType.hpp"

namespace plimo::test {

using Bytes = std::vector<std::uint8_t>;

// A `width` × `height` image of one colour, given as straight (not premultiplied)
// 0xAARRGGBB.
Image solidImage(int width, int height, std::uint32_t argb = 0xffff0000);

// A `width` × `height` opaque image whose every pixel differs from its
// neighbours, so that encoded files are mostly pixel data.
Image noiseImage(int width, int height);

// `image` encoded as `type` through the layer's encoder.
Bytes encoded(const Image& image, ImageFileType type);
Bytes encodedSolid(ImageFileType type, int width, int height, std::uint32_t argb = 0xffff0000);

// A JPEG of the size with an EXIF block giving `orientation`.
Bytes jpegWithOrientation(int width, int height, int orientation);

// IPTC records (marker 0x1C, 2:25 for each keyword), as TIFF stores them.
Bytes iptcRecords(const std::vector<std::string>& keywords);
// The records in a Photoshop "8BIM" resource 0x0404, as a JPEG's APP13 holds them.
Bytes photoshopBlock(const Bytes& records);
// A JPEG with `block` as its APP13 segment.
Bytes jpegWithAPP13(const Bytes& block);

// A small valid PNG whose header declares `width` × `height` pixels.
Bytes pngDeclaring(std::uint32_t width, std::uint32_t height);
// A PNG of `width` pixels a row holding `rgba` as it is: 8-bit R, G, B and
// straight alpha per pixel, rows one after another.
Bytes straightRGBAPNG(int width, const Bytes& rgba);

// The premultiplied ARGB32 word of `image` at (x, y).
std::uint32_t pixelAt(const Image& image, int x, int y);

Bytes bytesOf(const std::string& text);

}  // namespace plimo::test
