/*
 * Draws small images with known columns of colour through drawImage and checks the resulting
 * pixels exactly. Two helpers build the sources by writing 32-bit ARGB values straight into pixel
 * buffers. The tests cover scaling, area averaging when shrinking, the circular clip and the
 * arguments that must give no image.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "Platform/Image/ImageDrawing.hpp"

#include "tests/support/ImageFixtures.hpp"

namespace plimo {
namespace {

// A 4 × 4 image whose left half is red and right half blue.
Image halves() {
    const Image red = test::solidImage(4, 4, 0xffff0000);
    std::vector<std::uint8_t> pixels(red.pixels().begin(), red.pixels().end());
    const std::uint32_t blue = 0xff0000ff;
    for (int y = 0; y < 4; ++y) {
        for (int x = 2; x < 4; ++x) {
            // Four bytes per pixel and four pixels per row: pixel (2, 1) starts at byte (1 × 4 +
            // 2) × 4 = 24.
            std::memcpy(pixels.data() + (y * 4 + x) * 4, &blue, 4);
        }
    }
    return Image(4, 4, std::move(pixels));
}

TEST(ImageDrawing, ScalesTheSourceRectangleIntoTheTarget) {
    // The rectangle is x, y, width, height, so it selects just the blue half and stretches it five
    // times each way. Red at the left must not bleed in.
    const std::optional<Image> right = drawImage(halves(), {2, 0, 2, 4}, 10, 20);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->pixelSize(), (ImageSize{10, 20}));
    EXPECT_EQ(test::pixelAt(*right, 5, 10), 0xff0000ffu);
    EXPECT_EQ(test::pixelAt(*right, 9, 19), 0xff0000ffu);  // edges stay opaque

    // Each target pixel covers two source columns of one colour, so no mixing is expected.
    const std::optional<Image> whole = drawImage(halves(), {0, 0, 4, 4}, 2, 2);
    ASSERT_TRUE(whole);
    EXPECT_EQ(test::pixelAt(*whole, 0, 1), 0xffff0000u);
    EXPECT_EQ(test::pixelAt(*whole, 1, 1), 0xff0000ffu);
}

// An image whose pixel at (x, y) is `argb(x)`, the same on every row.
Image columns(int width, int height, const std::function<std::uint32_t(int)>& argb) {
    // The cast comes first so that the product is computed in std::size_t and not in int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t value = argb(x);
            std::memcpy(pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4, &value, 4);
        }
    }
    return Image(width, height, std::move(pixels));
}

TEST(ImageDrawing, ShrinkingAveragesTheCoveredArea) {
    const auto alternate = [](std::uint32_t even, std::uint32_t odd) {
        // Captures by value, because the returned function outlives the two parameters.
        return [=](int x) { return x % 2 == 0 ? even : odd; };
    };
    const struct {
        const char* name;
        Image source;
        // The rectangle may start between pixels. From 0.5 with width 2 it takes half of black
        // column 0, all of white column 1 and half of white column 2: 1.5 / 2 × 255 = 191, or bf.
        PixelRect rect;
        int width;
        int height;
        // Three columns shrunk to two give each target 1.5 columns, one black and half a white:
        // 0.5 / 1.5 × 255 = 85, or 55. Values are premultiplied, so opaque green averaged with
        // clear is 80 in both alpha and green, which is still pure green at half coverage.
        std::uint32_t everyPixel;
    } cases[] = {
        {"a uniform translucent area keeps its value",
         columns(7, 5, [](int) { return 0x80201008u; }),
         {0, 0, 7, 5},
         3,
         2,
         0x80201008},
        {"black and white columns halve to grey",
         columns(6, 2, alternate(0xff000000, 0xffffffff)),
         {0, 0, 6, 2},
         3,
         1,
         0xff808080},
        {"a pixel shared by two targets is split between them",
         columns(3, 1, [](int x) { return x == 1 ? 0xffffffffu : 0xff000000u; }),
         {0, 0, 3, 1},
         2,
         1,
         0xff555555},
        {"a fractional offset is kept",
         columns(4, 1, [](int x) { return x == 1 || x == 2 ? 0xffffffffu : 0xff000000u; }),
         {0.5, 0, 2, 1},
         1,
         1,
         0xffbfbfbf},
        {"colour is weighed by coverage: no dark fringe",
         columns(4, 2, alternate(0xff00ff00, 0x00000000)),
         {0, 0, 4, 2},
         2,
         1,
         0x80008000},
    };
    for (const auto& item : cases) {
        const std::optional<Image> shrunk = drawImage(item.source, item.rect, item.width, item.height);
        ASSERT_TRUE(shrunk) << item.name;
        // The size must hold before the loops below read pixels by position.
        ASSERT_EQ(shrunk->pixelSize(), (ImageSize{double(item.width), double(item.height)})) << item.name;
        for (int y = 0; y < item.height; ++y) {
            for (int x = 0; x < item.width; ++x) {
                EXPECT_EQ(test::pixelAt(*shrunk, x, y), item.everyPixel) << item.name << " at " << x << ", " << y;
            }
        }
    }
}

TEST(ImageDrawing, CircleClipLeavesTheCornersTransparent) {
    const std::optional<Image> round = drawImage(test::solidImage(50, 50), {0, 0, 50, 50}, 40, 40, true);
    ASSERT_TRUE(round);
    // The circle has radius 20 around (20, 20), and the centre of this corner pixel is about 27.6
    // away.
    EXPECT_EQ(test::pixelAt(*round, 0, 0), 0u);
    EXPECT_EQ(test::pixelAt(*round, 39, 39), 0u);
    EXPECT_EQ(test::pixelAt(*round, 20, 20), 0xffff0000u);
    EXPECT_EQ(test::pixelAt(*round, 20, 1), 0xffff0000u);  // the circle reaches the edge's middle
}

TEST(ImageDrawing, RefusesWhatCannotBeDrawn) {
    const Image image = test::solidImage(4, 4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(drawImage(Image(), {0, 0, 1, 1}, 1, 1));
    EXPECT_FALSE(drawImage(image, {0, 0, 0, 4}, 4, 4));
    // NaN compares false with everything, so a check such as width <= 0 alone would let it
    // through.
    EXPECT_FALSE(drawImage(image, {0, 0, nan, 4}, 4, 4));
    EXPECT_FALSE(drawImage(image, {0, 0, 4, 4}, 0, 4));
    EXPECT_FALSE(drawImage(image, {0, 0, 4, 4}, 40'000, 4));
    // Each side is half of the one refused above, but the area of 400 million pixels would need
    // 1.6 GB.
    EXPECT_FALSE(drawImage(image, {0, 0, 4, 4}, 20'000, 20'000));
}

}  // namespace
}  // namespace plimo
