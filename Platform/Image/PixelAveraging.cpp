/*
 * Shrinks an image one axis at a time in whole-number arithmetic. tapsFor turns each axis into a
 * table saying which source pixels a target pixel covers and with what weights. For each target
 * row, averagePixels adds up the source rows it covers into one wide row, then adds up that row's
 * columns into target pixels. averagePixels tests none of its requirements, so canAveragePixels
 * has to hold for the same arguments first.
 */
#include "Platform/Image/PixelAveraging.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace plimo {
namespace {

// Weights are fixed point: kOne is a whole source pixel's share of a target pixel.
constexpr int kWeightBits = 14;
constexpr std::int32_t kOne = 1 << kWeightBits;
// The first pass keeps 8 bits below each channel's value (2^14 / 2^6 = 2^8), so
// little is lost to rounding between the passes.
constexpr int kFirstShift = kWeightBits - 8;
constexpr int kSecondShift = kWeightBits + 8;

// Along one axis: for each target pixel the first source pixel it covers, how
// many, and where their weights start in `weights`.
struct Taps {
    // `first`, `count` and `start` hold one entry per target pixel. `weights` holds the runs back
    // to back, so target pixel i uses `count[i]` weights from `start[i]` on.
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::size_t> start;
    std::vector<std::int32_t> weights;
};

// Example: 5 source pixels onto 2 give a step of 2.5. Target pixel 0 covers 0 to 2.5, so pixels 0,
// 1 and 2 by 1, 1 and 0.5. The rounded weights 6554, 6554 and 3277 add up to 16385, one too many,
// so the first of the largest drops to 6553.
Taps tapsFor(double origin, double length, int targetLength, int sourceLength) {
    Taps taps;
    const auto size = static_cast<std::size_t>(targetLength);
    taps.first.reserve(size);
    taps.count.reserve(size);
    taps.start.reserve(size);
    const double step = length / targetLength;
    for (int i = 0; i < targetLength; ++i) {
        const double from = origin + i * step;
        const double to = std::min(origin + (i + 1) * step, static_cast<double>(sourceLength));
        const int first = std::clamp(static_cast<int>(std::floor(from)), 0, sourceLength - 1);
        // An end exactly on a pixel border leaves out the pixel after it: 5.0 gives 4, while 2.5
        // gives 2. The clamps keep both indices in the source when the rectangle overhangs it by a
        // rounding error.
        const int last = std::clamp(static_cast<int>(std::ceil(to)) - 1, first, sourceLength - 1);
        const std::size_t start = taps.weights.size();
        std::int32_t sum = 0;
        std::size_t largest = start;
        for (int pixel = first; pixel <= last; ++pixel) {
            const double cover = std::min(to, pixel + 1.0) - std::max(from, static_cast<double>(pixel));
            const auto weight = static_cast<std::int32_t>(std::lround(std::max(cover, 0.0) / (to - from) * kOne));
            taps.weights.push_back(weight);
            sum += weight;
            if (weight > taps.weights[largest]) {
                largest = taps.weights.size() - 1;
            }
        }
        // The weights add up to exactly one, so a uniform area keeps its value.
        taps.weights[largest] += kOne - sum;
        taps.first.push_back(first);
        taps.count.push_back(last - first + 1);
        taps.start.push_back(start);
    }
    return taps;
}

}  // namespace

// The slack forgives rounding in the caller's rectangle; tapsFor clamps what overhangs. The sides
// get no slack against the target size, so the step is never below one source pixel. A NaN in the
// rectangle fails a comparison and is refused.
bool canAveragePixels(const Image& source, const PixelRect& sourceRect, int targetWidth, int targetHeight) {
    constexpr double kSlack = 1e-6;
    return source.hasPixels() && targetWidth > 0 && targetHeight > 0 && sourceRect.x >= -kSlack &&
           sourceRect.y >= -kSlack && sourceRect.x + sourceRect.width <= source.pixelWidth() + kSlack &&
           sourceRect.y + sourceRect.height <= source.pixelHeight() + kSlack && sourceRect.width >= targetWidth &&
           sourceRect.height >= targetHeight;
}

Image averagePixels(const Image& source, const PixelRect& sourceRect, int targetWidth, int targetHeight) {
    const Taps across = tapsFor(sourceRect.x, sourceRect.width, targetWidth, source.pixelWidth());
    const Taps down = tapsFor(sourceRect.y, sourceRect.height, targetHeight, source.pixelHeight());
    const int firstColumn = across.first.front();
    // Only the columns that some target pixel reads are summed, four channels each. The last
    // target pixel's run ends furthest right, so it sets the width.
    const auto sourceChannels = static_cast<std::size_t>(across.first.back() + across.count.back() - firstColumn) * 4;
    const auto channels = static_cast<std::size_t>(targetWidth) * 4;

    // Each target row: down first over the whole source width, which the compiler
    // vectorises, then across the much shorter row of sums.
    std::vector<std::uint8_t> result(static_cast<std::size_t>(targetHeight) * channels);
    std::vector<std::uint32_t> sums(sourceChannels);
    std::vector<std::uint16_t> column(sourceChannels);
    const std::uint8_t* pixels = source.pixels().data() + static_cast<std::size_t>(firstColumn) * 4;
    for (int y = 0; y < targetHeight; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        const std::int32_t* weight = down.weights.data() + down.start[y];
        for (int tap = 0; tap < down.count[y]; ++tap) {
            const std::uint8_t* in = pixels + static_cast<std::size_t>(down.first[y] + tap) * source.stride();
            const auto w = static_cast<std::uint32_t>(weight[tap]);
            for (std::size_t i = 0; i < sourceChannels; ++i) {
                sums[i] += in[i] * w;
            }
        }
        for (std::size_t i = 0; i < sourceChannels; ++i) {
            // Adding half the divisor before the shift rounds to nearest; the shift alone would
            // round down and darken the image.
            column[i] = static_cast<std::uint16_t>((sums[i] + (1u << (kFirstShift - 1))) >> kFirstShift);
        }
        std::uint8_t* out = result.data() + static_cast<std::size_t>(y) * channels;
        for (int x = 0; x < targetWidth; ++x, out += 4) {
            // `column` begins at firstColumn, not at the source's left edge, so the index is taken
            // relative to it.
            const std::uint16_t* in = column.data() + static_cast<std::size_t>(across.first[x] - firstColumn) * 4;
            const std::int32_t* w = across.weights.data() + across.start[x];
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (int tap = 0; tap < across.count[x]; ++tap, in += 4) {
                for (int c = 0; c < 4; ++c) {
                    sum[c] += in[c] * static_cast<std::uint32_t>(w[tap]);
                }
            }
            for (int c = 0; c < 4; ++c) {
                out[c] = static_cast<std::uint8_t>((sum[c] + (1u << (kSecondShift - 1))) >> kSecondShift);
            }
        }
    }
    return Image(targetWidth, targetHeight, std::move(result));
}

}  // namespace plimo
