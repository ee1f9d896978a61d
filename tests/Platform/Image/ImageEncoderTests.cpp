#include <gtest/gtest.h>

#include "Platform/Image/ImageEncoder.hpp"
#include "Platform/Image/ImageReader.hpp"

#include "tests/support/ImageFixtures.hpp"

namespace plimo {
namespace {

TEST(ImageEncoder, EachFormatReadsBackAtItsSize) {
    const Image image = test::solidImage(7, 5, 0xff102030);
    for (ImageFileType type : {ImageFileType::png, ImageFileType::jpeg, ImageFileType::gif, ImageFileType::tiff}) {
        const std::optional<std::vector<std::uint8_t>> bytes = image.representationForType(type);
        ASSERT_TRUE(bytes) << typeIdentifier(type);
        EXPECT_EQ(sniffImageFileType(*bytes), type);
        const std::optional<Image> back = decodeImage(ImageInput::bytes(*bytes));
        ASSERT_TRUE(back) << typeIdentifier(type);
        EXPECT_EQ(back->pixelSize(), (ImageSize{7, 5}));
    }
    const std::optional<Image> png = decodeImage(ImageInput::bytes(*image.representationForType(ImageFileType::png)));
    EXPECT_EQ(test::pixelAt(*png, 3, 3), 0xff102030u);  // lossless round trip
}

TEST(ImageEncoder, JPEGFlattensTransparencyOntoWhite) {
    const Image clear = test::solidImage(8, 8, 0x00000000);
    const std::optional<std::vector<std::uint8_t>> jpeg = encodeImage(clear, ImageFileType::jpeg);
    ASSERT_TRUE(jpeg);
    const std::optional<Image> back = decodeImage(ImageInput::bytes(*jpeg));
    ASSERT_TRUE(back);
    const std::uint32_t pixel = test::pixelAt(*back, 4, 4);
    EXPECT_EQ(pixel >> 24, 0xffu);
    EXPECT_GE((pixel >> 16) & 0xff, 250u);
    EXPECT_GE(pixel & 0xff, 250u);
}

TEST(ImageEncoder, NoRepresentationWithoutPixelsOrForDocuments) {
    EXPECT_FALSE(Image().representationForType(ImageFileType::png));
    EXPECT_FALSE(Image::withoutPixels({10, 10}).representationForType(ImageFileType::tiff));
    const Image image = test::solidImage(2, 2);
    EXPECT_FALSE(image.representationForType(ImageFileType::pdf));
    EXPECT_FALSE(image.representationForType(ImageFileType::eps));
}

TEST(Image, PixelSizeFallsBackToPointSize) {
    Image bitmap = test::solidImage(200, 100);
    bitmap.setPointSize({100, 50});
    EXPECT_EQ(bitmap.pixelSize(), (ImageSize{200, 100}));
    EXPECT_EQ(bitmap.pointSize(), (ImageSize{100, 50}));
    EXPECT_EQ(test::solidImage(3, 4).pointSize(), (ImageSize{3, 4}));  // one pixel per point
    EXPECT_EQ(Image::withoutPixels({12.5, 30}).pixelSize(), (ImageSize{12.5, 30}));
    EXPECT_EQ(Image().pixelSize(), (ImageSize{0, 0}));
}

}  // namespace
}  // namespace plimo
