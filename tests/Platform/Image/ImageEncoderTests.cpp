/*
 * Encodes in-memory images as PNG, JPEG, GIF and TIFF, then decodes the bytes again to check type,
 * size and colour. Transcoding from file bytes is held to the same result as decoding followed by
 * encoding, so the two paths must change together. Images without pixels and document types as
 * targets must give nothing. The last test fixes how pixel size and point size relate.
 */
#include <gtest/gtest.h>

#include "Platform/Image/ImageEncoder.hpp"
#include "Platform/Image/ImageReader.hpp"

#include "tests/support/ImageFixtures.hpp"

namespace plimo {
namespace {

using test::Bytes;

TEST(ImageEncoder, EachFormatReadsBackAtItsSize) {
    // The sides differ so that swapped width and height would show.
    const Image image = test::solidImage(7, 5, 0xff102030);
    for (ImageFileType type : {ImageFileType::png, ImageFileType::jpeg, ImageFileType::gif, ImageFileType::tiff}) {
        const std::optional<std::vector<std::uint8_t>> bytes = image.representationForType(type);
        ASSERT_TRUE(bytes) << typeIdentifier(type);
        EXPECT_EQ(sniffImageFileType(*bytes), type);
        const std::optional<Image> back = decodeImage(ImageInput::bytes(*bytes));
        ASSERT_TRUE(back) << typeIdentifier(type);
        EXPECT_EQ(back->pixelSize(), (ImageSize{7, 5}));
    }
    // Only PNG is compared by exact colour; JPEG is lossy and GIF goes through a palette.
    const std::optional<Image> png = decodeImage(ImageInput::bytes(*image.representationForType(ImageFileType::png)));
    EXPECT_EQ(test::pixelAt(*png, 3, 3), 0xff102030u);  // lossless round trip
}

TEST(ImageEncoder, JPEGFlattensTransparencyOntoWhite) {
    // The pixels are transparent black, so an encoder that merely dropped alpha would give black
    // instead of white.
    const Image clear = test::solidImage(8, 8, 0x00000000);
    const std::optional<std::vector<std::uint8_t>> jpeg = encodeImage(clear, ImageFileType::jpeg);
    ASSERT_TRUE(jpeg);
    const std::optional<Image> back = decodeImage(ImageInput::bytes(*jpeg));
    ASSERT_TRUE(back);
    const std::uint32_t pixel = test::pixelAt(*back, 4, 4);
    EXPECT_EQ(pixel >> 24, 0xffu);
    // A few levels below 255 are allowed because JPEG compression is lossy.
    EXPECT_GE((pixel >> 16) & 0xff, 250u);
    EXPECT_GE(pixel & 0xff, 250u);
}

TEST(ImageEncoder, NoRepresentationWithoutPixelsOrForDocuments) {
    EXPECT_FALSE(Image().representationForType(ImageFileType::png));
    // This image has a size but no pixel data, so a valid size alone must not be enough to encode.
    EXPECT_FALSE(Image::withoutPixels({10, 10}).representationForType(ImageFileType::tiff));
    const Image image = test::solidImage(2, 2);
    EXPECT_FALSE(image.representationForType(ImageFileType::pdf));
    EXPECT_FALSE(image.representationForType(ImageFileType::eps));
}

// Streaming a file into another format must write exactly what decoding it and
// encoding the image writes, turn, alpha and all.
TEST(ImageEncoder, TranscodingWritesWhatDecodingAndEncodingWrite) {
    // Straight alpha the round trip through premultiplied pixels changes: colour
    // under alpha 0, faint alpha, and the opaque and half-transparent cases.
    const Bytes translucent = test::straightRGBAPNG(
        3, {200, 100, 50, 0, 200, 100, 50, 1, 201, 99, 7, 3, 90, 180, 255, 128, 10, 20, 30, 254, 40, 50, 60, 255});
    struct Case {
        const char* name;
        Bytes file;
        // Passed to both the decoding and the transcoding call, since they can agree only when
        // they treat the stored turn alike.
        bool applyOrientation;
    };
    // The translucent PNG is sensitive to rounding. Red 200 under alpha 1 premultiplies to 1 and
    // comes back as 255, so a stream that skipped this step would write 200 and differ.
    const Case cases[] = {
        {"turned JPEG", test::jpegWithOrientation(8, 4, 6), true},
        {"turned JPEG kept as stored", test::jpegWithOrientation(8, 4, 6), false},
        {"noise JPEG", test::encoded(test::noiseImage(33, 17), ImageFileType::jpeg), true},
        {"noise TIFF", test::encoded(test::noiseImage(33, 17), ImageFileType::tiff), true},
        {"translucent PNG", translucent, true},
        {"GIF", test::encodedSolid(ImageFileType::gif, 5, 4, 0xff2040f0), true},
    };
    for (const Case& c : cases) {
        const std::optional<Image> decoded = decodeImage(ImageInput::bytes(c.file), c.applyOrientation);
        ASSERT_TRUE(decoded) << c.name;
        for (ImageFileType type : {ImageFileType::png, ImageFileType::jpeg, ImageFileType::gif, ImageFileType::tiff}) {
            // Names the case and target format in a failure, as the assertions inside the loop do
            // not.
            SCOPED_TRACE(std::string(c.name) + " as " + std::string(typeIdentifier(type)));
            const std::optional<std::vector<std::uint8_t>> streamed =
                transcodeImage(ImageInput::bytes(c.file), type, c.applyOrientation);
            ASSERT_TRUE(streamed);
            // Compares the encoded bytes and not just the pixels, so encoder settings and metadata
            // must match too.
            EXPECT_EQ(*streamed, encodeImage(*decoded, type));
        }
    }
    const Bytes jpeg = test::encoded(test::noiseImage(64, 64), ImageFileType::jpeg);
    // Half the file keeps the header intact and loses pixel data, so the failure comes after the
    // image was opened.
    const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
    const Bytes png = test::encoded(test::noiseImage(64, 64), ImageFileType::png);
    const Bytes cutPNG(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    EXPECT_FALSE(transcodeImage(ImageInput::bytes(cut), ImageFileType::png, true));
    EXPECT_FALSE(transcodeImage(ImageInput::bytes(cutPNG), ImageFileType::png, true));  // fails while it streams
    EXPECT_FALSE(decodeImage(ImageInput::bytes(cutPNG), true));
    EXPECT_FALSE(transcodeImage(ImageInput::bytes(test::bytesOf("not an image")), ImageFileType::png, true));
    // The input is a whole, valid JPEG here; the target type is the reason for the refusal.
    EXPECT_FALSE(transcodeImage(ImageInput::bytes(jpeg), ImageFileType::pdf, true));
}

TEST(Image, PixelSizeFallsBackToPointSize) {
    Image bitmap = test::solidImage(200, 100);
    // Sets only the size in points: 200 pixels over 100 points is two pixels per point, and the
    // bitmap stays as it is.
    bitmap.setPointSize({100, 50});
    EXPECT_EQ(bitmap.pixelSize(), (ImageSize{200, 100}));
    EXPECT_EQ(bitmap.pointSize(), (ImageSize{100, 50}));
    EXPECT_EQ(test::solidImage(3, 4).pointSize(), (ImageSize{3, 4}));  // one pixel per point
    // With no bitmap to measure, the point size is returned as it is, fraction included.
    EXPECT_EQ(Image::withoutPixels({12.5, 30}).pixelSize(), (ImageSize{12.5, 30}));
    EXPECT_EQ(Image().pixelSize(), (ImageSize{0, 0}));
}

}  // namespace
}  // namespace plimo
