/*
 * Checks how an ImageSource is made from bytes, paths and URLs, and what it tells about an image
 * without showing it: type, size and keywords. Making a source and decoding its pixels are
 * separate steps, so a source can exist for an image that decodeImage() later refuses. The makers
 * return an empty optional for input they cannot use, which callers must check first.
 */
#include <gtest/gtest.h>

#include "Platform/Image/ImageReader.hpp"

#include "PlimoCore/ImageStore/ImageSource.hpp"

#include "tests/support/ImageFixtures.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

using test::Bytes;

TEST(ImageSource, PixelSizeTurnsWithTheOrientation) {
    // Orientations 6 and 8 are quarter turns, so a stored 40 by 30 is reported as 30 by 40.
    // Orientation 3 is a half turn and keeps the sides, as does a PNG without an orientation.
    const struct {
        Bytes jpeg;
        Size size;
    } cases[] = {
        {test::jpegWithOrientation(40, 30, 6), {30, 40}},
        {test::jpegWithOrientation(40, 30, 8), {30, 40}},
        {test::jpegWithOrientation(40, 30, 3), {40, 30}},
        {test::encodedSolid(ImageFileType::png, 40, 30), {40, 30}},
    };
    for (const auto& item : cases) {
        const std::optional<ImageSource> source = makeImageSource(item.jpeg);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->pixelSize(), item.size);
    }
}

TEST(ImageSource, MeasuresWhenTheHeaderLacksASide) {
    const Bytes jpeg = test::jpegWithOrientation(40, 30, 6);
    ImageSourceProperties properties = makeImageSource(jpeg)->properties();
    // With one side missing the size has to come from the image bytes. The result must still be
    // turned, giving 30 by 40, and bytes that are no image give 0 by 0 instead of an error.
    properties.pixelHeight.reset();
    const ImageSource source(properties, std::make_shared<const Bytes>(jpeg));
    EXPECT_EQ(source.pixelSize(), (Size{30, 40}));
    const ImageSource broken(properties, std::make_shared<const Bytes>(test::bytesOf("no image")));
    EXPECT_EQ(broken.pixelSize(), (Size{0, 0}));
}

TEST(ImageSource, KeywordsInStoredOrder) {
    const auto keywordsOf = [](const Bytes& jpeg) { return makeImageSource(jpeg)->keywords(); };
    // "b" before "a" shows that keywords are not sorted.
    EXPECT_EQ(keywordsOf(test::jpegWithAPP13(test::photoshopBlock(test::iptcRecords({"b", "a"})))),
              (std::vector<std::string>{"b", "a"}));
    // A block without keywords and a JPEG without any block both give an empty list.
    EXPECT_TRUE(keywordsOf(test::jpegWithAPP13(test::photoshopBlock(test::iptcRecords({})))).empty());
    EXPECT_TRUE(keywordsOf(test::encodedSolid(ImageFileType::jpeg, 4, 4)).empty());
    Bytes damaged = test::photoshopBlock(test::iptcRecords({"kept", "lost"}));
    // The block ends: length (2 bytes), "lost", one pad byte. Its length now runs
    // past the block.
    damaged[damaged.size() - 7] = 0x7f;
    // The changed byte is the high one of the length, seventh from the end: 4 becomes 0x7f04, or
    // 32,516. Reading stops at that record and keeps the keywords before it.
    EXPECT_EQ(keywordsOf(test::jpegWithAPP13(damaged)), (std::vector<std::string>{"kept"}));
}

TEST(ImageSource, MadeFromFilesURLsAndBytes) {
    const test::TempDir folder;
    const Bytes jpeg = test::encodedSolid(ImageFileType::jpeg, 9, 7);
    // The extension contradicts the JPEG content, to prove that the type comes from the bytes. The
    // space in the name tests that %20 in a URL is decoded.
    const std::filesystem::path misnamed = folder / "looks like.png";
    test::writeFile(misnamed, std::string(jpeg.begin(), jpeg.end()));

    const std::optional<ImageSource> fromPath = makeImageSource(misnamed);
    ASSERT_TRUE(fromPath);
    EXPECT_EQ(fromPath->properties().type, ImageFileType::jpeg);
    EXPECT_EQ(fromPath->pixelSize(), (Size{9, 7}));
    const std::optional<ImageSource> fromURL =
        makeImageSource(std::filesystem::path("file://" + folder.path().string() + "/looks%20like.png"));
    ASSERT_TRUE(fromURL);
    EXPECT_EQ(fromURL->pixelSize(), (Size{9, 7}));
    const std::optional<ImageSource> fromOtherScheme =
        makeImageSource(std::filesystem::path("https://example.com" + folder.path().string() + "/looks%20like.png"));
    EXPECT_TRUE(fromOtherScheme);

    EXPECT_TRUE(makeImageSourceFrom(std::any(misnamed)));
    EXPECT_TRUE(makeImageSourceFrom(std::any(jpeg)));
    EXPECT_FALSE(makeImageSourceFrom(std::any(std::string("/not/a/path/value"))));
    // An empty std::any must give no source instead of a failed cast.
    EXPECT_FALSE(makeImageSourceFrom(std::any()));
    EXPECT_FALSE(makeImageSource(folder / "missing.png"));

    // The limit of 3 applies to the longer side, here the width of a 9 by 7 image.
    const std::optional<Image> thumbnail = makeThumbnail(fromPath->source(), 3, true);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixelWidth(), 3);
}

TEST(ImageSource, RefusesWhatMustNotBeDecoded) {
    // The header declares ten thousand million pixels, about 40 GB at four bytes each, so the
    // refusal has to come from the declared size before any pixel memory is reserved.
    EXPECT_FALSE(makeImageSource(test::pngDeclaring(100'000, 100'000)));
    EXPECT_FALSE(makeImageSource(test::bytesOf("<svg xmlns='http://www.w3.org/2000/svg'/>")));
    EXPECT_FALSE(makeImageSource(test::bytesOf("%PDF-1.4\n")));
    // A readable header alone still makes a source, though the pixels never decode.
    const Bytes jpeg = test::encoded(test::noiseImage(128, 128), ImageFileType::jpeg);
    // Noise compresses badly, so most of the file is pixel data and cutting it in half leaves the
    // header whole. The size is therefore still known, while decoding fails.
    const std::optional<ImageSource> truncated = makeImageSource(Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->pixelSize(), (Size{128, 128}));
    EXPECT_FALSE(decodeImage(truncated->source()));
}

}  // namespace
}  // namespace plimo
