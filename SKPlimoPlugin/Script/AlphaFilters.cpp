#include "SKPlimoPlugin/Script/AlphaFilters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace skp::drawing {
namespace {

// The alpha bytes of an A8 surface, read and written in place.
struct AlphaPlane {
    unsigned char* data;
    int width;
    int height;
    int stride;

    unsigned char& at(int x, int y) const { return data[static_cast<std::ptrdiff_t>(y) * stride + x]; }
};

std::optional<AlphaPlane> planeOf(cairo_surface_t* surface) {
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_A8) {
        return std::nullopt;
    }
    cairo_surface_flush(surface);
    AlphaPlane plane{cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                     cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)};
    if (plane.data == nullptr || plane.width <= 0 || plane.height <= 0) {
        return std::nullopt;
    }
    return plane;
}

// One box blur of radius `radius` along a line of `count` values, `step` apart,
// starting at `line`; `scratch` holds a copy of the line.
void boxLine(unsigned char* line, int count, std::ptrdiff_t step, int radius, std::vector<unsigned char>& scratch) {
    scratch.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        scratch[static_cast<std::size_t>(i)] = line[i * step];
    }
    const int size = radius * 2 + 1;
    std::int64_t sum = 0;
    // The window over -radius...radius around the first value; outside is transparent.
    for (int i = 0; i <= radius && i < count; ++i) {
        sum += scratch[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < count; ++i) {
        line[i * step] = static_cast<unsigned char>((sum + size / 2) / size);
        const int entering = i + radius + 1;
        const int leaving = i - radius;
        if (entering < count) {
            sum += scratch[static_cast<std::size_t>(entering)];
        }
        if (leaving >= 0) {
            sum -= scratch[static_cast<std::size_t>(leaving)];
        }
    }
}

// The radii of three box blurs that together come close to a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma) {
    constexpr int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const double lowerCount = std::round(
        (12 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) / (-4.0 * lower - 4));
    std::array<int, 3> radii{};
    for (int pass = 0; pass < passes; ++pass) {
        radii[static_cast<std::size_t>(pass)] = ((pass < lowerCount ? lower : upper) - 1) / 2;
    }
    return radii;
}

}  // namespace

void blurAlpha(cairo_surface_t* surface, double sigma) {
    const std::optional<AlphaPlane> plane = planeOf(surface);
    if (!plane || !(sigma >= 0.25)) {
        return;
    }
    // Wider than this adds nothing a preview shows, and keeps the work bounded.
    sigma = std::min(sigma, 256.0);
    std::vector<unsigned char> scratch;
    for (const int radius : boxRadii(sigma)) {
        if (radius <= 0) {
            continue;
        }
        for (int y = 0; y < plane->height; ++y) {
            boxLine(&plane->at(0, y), plane->width, 1, radius, scratch);
        }
        for (int x = 0; x < plane->width; ++x) {
            boxLine(&plane->at(x, 0), plane->height, plane->stride, radius, scratch);
        }
    }
    cairo_surface_mark_dirty(surface);
}

void spreadAlpha(cairo_surface_t* surface, int pixels) {
    const std::optional<AlphaPlane> plane = planeOf(surface);
    if (!plane || pixels == 0) {
        return;
    }
    const bool grow = pixels > 0;
    const int radius = std::min(std::abs(pixels), 128);
    std::vector<unsigned char> scratch;
    // A maximum (or minimum) over the square around each pixel, one direction at a time.
    const auto pass = [&](unsigned char* line, int count, std::ptrdiff_t step) {
        scratch.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            scratch[static_cast<std::size_t>(i)] = line[i * step];
        }
        for (int i = 0; i < count; ++i) {
            unsigned char value = grow ? 0 : 255;
            for (int j = i - radius; j <= i + radius; ++j) {
                const unsigned char other = j >= 0 && j < count ? scratch[static_cast<std::size_t>(j)] : 0;
                value = grow ? std::max(value, other) : std::min(value, other);
            }
            line[i * step] = value;
        }
    };
    for (int y = 0; y < plane->height; ++y) {
        pass(&plane->at(0, y), plane->width, 1);
    }
    for (int x = 0; x < plane->width; ++x) {
        pass(&plane->at(x, 0), plane->height, plane->stride);
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace skp::drawing
