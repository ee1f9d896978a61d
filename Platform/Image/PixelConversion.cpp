#include "Platform/Image/PixelConversion.hpp"

#include <cstring>

namespace plimo {
namespace {

// x × a / 255 rounded to nearest, exact for 8-bit operands.
inline std::uint32_t multiply(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = x * a + 128;
    return (t + (t >> 8)) >> 8;
}

}  // namespace

void rgbaToPremultipliedArgb(const std::uint8_t* rgba, std::uint8_t* argb, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, rgba += 4, argb += 4) {
        const std::uint32_t a = rgba[3];
        std::uint32_t word = 0;
        if (a == 255) {
            word = 0xff000000u | (std::uint32_t{rgba[0]} << 16) | (std::uint32_t{rgba[1]} << 8) | rgba[2];
        } else if (a != 0) {
            word = (a << 24) | (multiply(rgba[0], a) << 16) | (multiply(rgba[1], a) << 8) | multiply(rgba[2], a);
        }
        std::memcpy(argb, &word, 4);  // native byte order, as cairo keeps its words
    }
}

void premultipliedArgbToRgba(const std::uint8_t* argb, std::uint8_t* rgba, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, rgba += 4, argb += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, argb, 4);
        const std::uint32_t a = word >> 24;
        std::uint32_t r = (word >> 16) & 0xff;
        std::uint32_t g = (word >> 8) & 0xff;
        std::uint32_t b = word & 0xff;
        if (a == 0) {
            r = g = b = 0;
        } else if (a != 255) {
            // Rounded division; a premultiplied channel never exceeds its alpha, but
            // clamp anyway in case a foreign surface broke that rule.
            r = (r * 255 + a / 2) / a;
            g = (g * 255 + a / 2) / a;
            b = (b * 255 + a / 2) / a;
            r = r > 255 ? 255 : r;
            g = g > 255 ? 255 : g;
            b = b > 255 ? 255 : b;
        }
        rgba[0] = static_cast<std::uint8_t>(r);
        rgba[1] = static_cast<std::uint8_t>(g);
        rgba[2] = static_cast<std::uint8_t>(b);
        rgba[3] = static_cast<std::uint8_t>(a);
    }
}

}  // namespace plimo
