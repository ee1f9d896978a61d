/*
 * Checks the sizes, pixel counts and cropping of the store's drawing functions. Tables pair an
 * input size and an operation with a text from describe(), which covers points, pixels and whether
 * the input came back untouched. Results carry two pixels per point where the source has enough of
 * them and fewer where it does not, so drawing adds no pixels beyond the source's detail except
 * where a case stretches a side.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/ImageStore/ThumbStyle.hpp"

#include "tests/support/ImageFixtures.hpp"

namespace plimo {
namespace {

using test::solidImage;

// "points WxH / pixels WxH", or "same" when the image given came back as it was.
std::string describe(const Image& result, const Image& original) {
    // Compares the address of the pixels, not their values, so a redrawn image of equal content
    // and size does not count as "same".
    if (result.pixels().data() == original.pixels().data() && result.pointSize() == original.pointSize()) {
        return "same";
    }
    auto number = [](double value) { return std::to_string(static_cast<long long>(std::llround(value))); };
    return "points " + number(result.pointSize().width) + "x" + number(result.pointSize().height) + " / pixels " +
           std::to_string(result.pixelWidth()) + "x" + std::to_string(result.pixelHeight());
}

TEST(ThumbStyle, DrawsEachStyleAtItsSize) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int width;
        int height;
        ThumbStyle style;
        std::string expected;
    };
    // Inside scales the long side to 300: 1000x500 becomes 300x150 points and 600x300 pixels.
    // Cover scales the short side, giving 600x300 points; doubling would need 1200x600 pixels, so
    // the source's 1000x500 stay. For 1001x333 the height is 99.8 points, which becomes 100 and
    // 200 pixels. Sides that are zero, negative or not finite return the input.
    const Case cases[] = {
        {"inside fits and doubles the pixels", 1000, 500, ThumbStyle::inside(300), "points 300x150 / pixels 600x300"},
        {"cover fills, not cropped", 1000, 500, ThumbStyle::cover(300), "points 600x300 / pixels 1000x500"},
        {"fractions round up", 1001, 333, ThumbStyle::inside(300), "points 300x100 / pixels 600x200"},
        {"a side equal to the image needs no drawing", 300, 300, ThumbStyle::cover(300), "same"},
        {"smaller than the side: inside", 200, 100, ThumbStyle::inside(300), "same"},
        {"smaller than the side: cover", 200, 100, ThumbStyle::cover(300), "same"},
        {"circle of the largest square", 400, 100, ThumbStyle::circle(50), "points 50x50 / pixels 100x100"},
        {"circle enlarges", 20, 10, ThumbStyle::circle(50), "points 50x50 / pixels 50x50"},
        {"circle at 0", 400, 100, ThumbStyle::circle(0), "same"},
        {"side 0", 400, 100, ThumbStyle::inside(0), "same"},
        {"negative side", 400, 100, ThumbStyle::cover(-3), "same"},
        {"side not a number", 400, 100, ThumbStyle::inside(nan), "same"},
        {"infinite circle", 400, 100, ThumbStyle::circle(std::numeric_limits<double>::infinity()), "same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = solidImage(c.width, c.height);
        EXPECT_EQ(describe(thumbnail(image, c.style), image), c.expected);
    }
}

// An empty image must pass through every style without a division by its zero sides showing up in
// the result.
TEST(ThumbStyle, AnImageWithoutSizeIsNothingToDraw) {
    for (const ThumbStyle style : {ThumbStyle::inside(300), ThumbStyle::cover(300), ThumbStyle::circle(300)}) {
        const Image empty;
        const Image result = thumbnail(empty, style);
        EXPECT_FALSE(result.hasPixels());
        EXPECT_EQ(result.pointSize(), (ImageSize{0, 0}));
    }
}

TEST(ThumbStyle, CircleLeavesTheCornersClear) {
    const Image circle = ImageStore::createCircleThumbnail(solidImage(300, 100, 0xff0000ff));
    ASSERT_EQ(circle.pointSize(), (ImageSize{200, 200}));  // the default side
    // The top byte of a pixel is its alpha, so 0 means fully transparent; the centre below must
    // keep the opaque source colour.
    EXPECT_EQ(test::pixelAt(circle, 0, 0) >> 24, 0u);
    EXPECT_EQ(test::pixelAt(circle, circle.pixelWidth() / 2, circle.pixelHeight() / 2), 0xff0000ffu);
}

TEST(ImageStoreDrawing, ResizesAsEachOperationSays) {
    struct Case {
        const char* name;
        int width;
        int height;
        std::function<Image(const Image&)> operation;
        std::string expected;
    };
    const Case cases[] = {
        {"createThumbnail default fits 300", 1200, 600, [](const Image& i) { return ImageStore::createThumbnail(i); },
         "points 300x150 / pixels 600x300"},
        {"createThumbnail target 0x0", 300, 300,
         [](const Image& i) {
             // A target without area is treated as no request to draw, not as an empty result.
             return ImageStore::createThumbnail(i, {0, 0});
         },
         "same"},
        {"createThumbnail larger one way only", 300, 300,
         [](const Image& i) {
             // The smaller ratio wins: 400/300 would enlarge, but 50/300 shrinks both sides to 50
             // points, drawn with 100 pixels each.
             return ImageStore::createThumbnail(i, {400, 50});
         },
         "points 50x50 / pixels 100x100"},
        {"createThumbnail larger both ways", 300, 300,
         [](const Image& i) {
             return ImageStore::createThumbnail(i, {400, 400});
         },
         "same"},
        {"createThumbnail cover overflows", 400, 200,
         [](const Image& i) {
             // With the last argument true the larger ratio wins: max(100/400, 100/200) is 0.5, so
             // 400x200 becomes 200x100 points and reaches beyond the target's width.
             return ImageStore::createThumbnail(i, {100, 100}, true);
         },
         "points 200x100 / pixels 400x200"},
        {"createThumbnail target not finite", 400, 200,
         [](const Image& i) {
             return ImageStore::createThumbnail(i, {std::nan(""), 100});
         },
         "same"},
        {"scaleToSize stretches", 100, 50,
         [](const Image& i) {
             // Without cropping each side is scaled on its own, so the proportions change.
             // Doubling to 120 pixels would exceed the source's 100, and the result stays at one
             // pixel per point.
             return ImageStore::scaleToSize(i, {60, 60});
         },
         "points 60x60 / pixels 60x60"},
        {"scaleToSize crops", 400, 100,
         [](const Image& i) {
             // The centred 100x100 square of the source is kept, which is exactly two pixels for
             // each of the 50 points.
             return ImageStore::scaleToSize(i, {50, 50}, true);
         },
         "points 50x50 / pixels 100x100"},
        {"scaleToSize to nothing", 100, 50,
         [](const Image& i) {
             return ImageStore::scaleToSize(i, {0, 60});
         },
         "same"},
        {"cropKitCover fills", 1000, 800,
         [](const Image& i) {
             // The target's ratio is 640/400 = 1.6. The full width of 1000 pixels is kept and the
             // height cut to 1000/1.6 = 625; the points are the target's.
             return ImageStore::cropKitCover(i, {640, 400});
         },
         "points 640x400 / pixels 1000x625"},
        {"cropKitCover too low", 800, 200,
         [](const Image& i) {
             // When one side is shorter than the target, nothing is scaled: that side stays whole
             // and the other is cut, here from 800 to 400.
             return ImageStore::cropKitCover(i, {400, 300});
         },
         "points 400x200 / pixels 400x200"},
        {"cropKitCover too narrow", 200, 800,
         [](const Image& i) {
             return ImageStore::cropKitCover(i, {400, 300});
         },
         "points 200x300 / pixels 200x300"},
        {"cropKitCover smaller both ways", 100, 100,
         [](const Image& i) {
             // With both sides too small there is nothing to cut, and the image is not enlarged.
             return ImageStore::cropKitCover(i, {400, 300});
         },
         "same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = solidImage(c.width, c.height);
        EXPECT_EQ(describe(c.operation(image), image), c.expected);
    }
}

// The square taken from 300x100 spans columns 100 to 199, exactly the blue third, so a crop that
// is off-centre brings in red at one side.
TEST(ImageStoreDrawing, CropKeepsTheCentre) {
    // Left third red, middle blue, right third red: a centred square crop is all blue.
    Image image = solidImage(300, 100, 0xffff0000);
    const Image blue = solidImage(100, 100, 0xff0000ff);
    std::vector<std::uint8_t> pixels(image.pixels().begin(), image.pixels().end());
    for (int y = 0; y < 100; ++y) {
        // Copies row by row because the two images have different strides. The offset of 400 bytes
        // is 100 pixels of four bytes, the start of the middle third.
        std::copy_n(blue.pixels().begin() + y * blue.stride(), blue.stride(),
                    pixels.begin() + y * image.stride() + 400);
    }
    const Image striped(300, 100, std::move(pixels));
    const Image cropped = ImageStore::scaleToSize(striped, {20, 20}, true);
    // Samples two pixels in from opposite corners, so a shift to the left or to the right would
    // show at one of them.
    for (const auto& [x, y] : {std::pair{2, 2}, {cropped.pixelWidth() - 3, cropped.pixelHeight() - 3}}) {
        EXPECT_EQ(test::pixelAt(cropped, x, y), 0xff0000ffu);
    }
}

}  // namespace
}  // namespace plimo
