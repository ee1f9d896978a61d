#include <cmath>
#include <cstring>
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
            std::memcpy(pixels.data() + (y * 4 + x) * 4, &blue, 4);
        }
    }
    return Image(4, 4, std::move(pixels));
}

TEST(ImageDrawing, ScalesTheSourceRectangleIntoTheTarget) {
    const std::optional<Image> right = drawImage(halves(), {2, 0, 2, 4}, 10, 20);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->pixelSize(), (ImageSize{10, 20}));
    EXPECT_EQ(test::pixelAt(*right, 5, 10), 0xff0000ffu);
    EXPECT_EQ(test::pixelAt(*right, 9, 19), 0xff0000ffu);  // edges stay opaque

    const std::optional<Image> whole = drawImage(halves(), {0, 0, 4, 4}, 2, 2);
    ASSERT_TRUE(whole);
    EXPECT_EQ(test::pixelAt(*whole, 0, 1), 0xffff0000u);
    EXPECT_EQ(test::pixelAt(*whole, 1, 1), 0xff0000ffu);
}

TEST(ImageDrawing, CircleClipLeavesTheCornersTransparent) {
    const std::optional<Image> round = drawImage(test::solidImage(50, 50), {0, 0, 50, 50}, 40, 40, true);
    ASSERT_TRUE(round);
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
    EXPECT_FALSE(drawImage(image, {0, 0, nan, 4}, 4, 4));
    EXPECT_FALSE(drawImage(image, {0, 0, 4, 4}, 0, 4));
    EXPECT_FALSE(drawImage(image, {0, 0, 4, 4}, 40'000, 4));
    EXPECT_FALSE(drawImage(image, {0, 0, 4, 4}, 20'000, 20'000));
}

}  // namespace
}  // namespace plimo
