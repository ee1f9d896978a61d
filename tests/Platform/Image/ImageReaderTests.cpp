/*
 * Takes images from recognising their first bytes through reading the header to thumbnails and
 * full decoding. Most inputs are encoded in memory, and some are also written to a temporary
 * folder because bytes and files must behave alike. The tests fix which formats are accepted, how
 * orientation and size limits apply, and the premultiplied ARGB layout of decoded pixels. Damaged,
 * oversized or unsupported input must give no image, while harmless extra bytes in a JPEG must not
 * cause a refusal.
 */
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "Platform/Image/ImageFileType.hpp"
#include "Platform/Image/ImageReader.hpp"
#include "Platform/Image/VipsRuntime.hpp"

#include "tests/support/ImageFixtures.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

using test::Bytes;

ImageInput in(const Bytes& bytes) { return ImageInput::bytes(bytes); }

TEST(ImageFileType, SniffedFromTheFirstBytes) {
    const struct {
        // The TIFF heads are given an explicit length because they contain a zero byte; built from
        // a plain literal, "MM\0*" would end after "MM".
        std::string head;
        // Empty for formats that are not accepted and for a signature that is cut short, such as
        // the first three bytes of PNG.
        std::optional<ImageFileType> type;
    } cases[] = {
        {"\x89PNG\r\n\x1a\n....", ImageFileType::png},
        {"\xff\xd8\xff\xe0", ImageFileType::jpeg},
        {"GIF89a", ImageFileType::gif},
        {"GIF87a", ImageFileType::gif},
        {std::string("II*\0", 4), ImageFileType::tiff},
        {std::string("MM\0*", 4), ImageFileType::tiff},
        {"%PDF-1.7", ImageFileType::pdf},
        {"%!PS-Adobe-3.0 EPSF-3.0", ImageFileType::eps},
        {"\xc5\xd0\xd3\xc6", ImageFileType::eps},
        {"<svg/>", std::nullopt},
        {"P6\n1 1\n255\n", std::nullopt},
        {"", std::nullopt},
        {"\x89PN", std::nullopt},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(sniffImageFileType(test::bytesOf(item.head)), item.type) << item.head;
    }
    for (ImageFileType type : {ImageFileType::png, ImageFileType::jpeg, ImageFileType::gif, ImageFileType::tiff,
                               ImageFileType::pdf, ImageFileType::eps}) {
        // Going to the identifier and back must return the same type, so no two of these types may
        // share an identifier.
        EXPECT_EQ(imageFileTypeForIdentifier(typeIdentifier(type)), type);
    }
    EXPECT_EQ(typeIdentifier(ImageFileType::jpeg), "public.jpeg");
}

TEST(ImageReader, HeaderOfEachRasterFormat) {
    for (ImageFileType type : {ImageFileType::png, ImageFileType::jpeg, ImageFileType::gif, ImageFileType::tiff}) {
        const Bytes bytes = test::encodedSolid(type, 40, 30);
        const std::optional<ImageHeader> header = readImageHeader(in(bytes));
        ASSERT_TRUE(header) << typeIdentifier(type);
        EXPECT_EQ(header->type, type);
        EXPECT_EQ(header->pixelWidth, 40);
        EXPECT_EQ(header->pixelHeight, 30);
        // A missing orientation means the same as 1, so both are accepted.
        EXPECT_EQ(header->orientation.value_or(1), 1);  // some encoders write "upright"
        EXPECT_TRUE(header->iptc.empty());
    }
}

TEST(ImageReader, FileTypeComesFromTheContentsNotTheName) {
    const test::TempDir folder;
    const std::filesystem::path misnamed = folder / "photo.png";
    const Bytes jpeg = test::encodedSolid(ImageFileType::jpeg, 12, 10);
    // JPEG bytes go under a .png name; the type, header and thumbnail calls below must all follow
    // the bytes.
    test::writeFile(misnamed, std::string(jpeg.begin(), jpeg.end()));
    EXPECT_EQ(readImageFileType(ImageInput::file(misnamed)), ImageFileType::jpeg);
    const std::optional<ImageHeader> header = readImageHeader(ImageInput::file(misnamed));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->type, ImageFileType::jpeg);
    // The longer side, 12, shrinks to 6, and 10 follows to 5.
    const std::optional<Image> thumbnail = makeThumbnail(ImageInput::file(misnamed), 6, true);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixelWidth(), 6);
    EXPECT_EQ(thumbnail->pixelHeight(), 5);
}

TEST(ImageReader, OrientationAppliedOnlyWhenAsked) {
    // Orientation 6 means a quarter turn for display, so the stored 40 × 20 picture is 20 × 40
    // when upright.
    const Bytes jpeg = test::jpegWithOrientation(40, 20, 6);
    const std::optional<ImageHeader> header = readImageHeader(in(jpeg));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->orientation, 6);
    EXPECT_EQ(header->pixelWidth, 40);  // the header gives the stored size

    // The limit applies to the turned picture: 20 × 40 fits into 20 as 10 × 20.
    const std::optional<Image> upright = makeThumbnail(in(jpeg), 20, true);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->pixelWidth(), 10);
    EXPECT_EQ(upright->pixelHeight(), 20);
    // Without the turn, the stored 40 × 20 fits into the same limit as 20 × 10.
    const std::optional<Image> stored = makeThumbnail(in(jpeg), 20, false);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pixelWidth(), 20);
    EXPECT_EQ(stored->pixelHeight(), 10);

    const std::optional<Image> decoded = decodeImage(in(jpeg), true);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 20);
    EXPECT_EQ(decoded->pixelHeight(), 40);
}

TEST(ImageReader, ThumbnailsShrinkButNeverEnlarge) {
    const Bytes png = test::encodedSolid(ImageFileType::png, 400, 200);
    const std::optional<Image> small = makeThumbnail(in(png), 100, true);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelSize(), (ImageSize{100, 50}));
    // The limit is above the longer side, so the picture keeps its size and is not blown up to
    // 1000.
    const std::optional<Image> same = makeThumbnail(in(png), 1000, true);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->pixelSize(), (ImageSize{400, 200}));
    // A limit of zero leaves no picture to make and is refused, not read as "no limit".
    EXPECT_FALSE(makeThumbnail(in(png), 0, true));
}

TEST(ImageReader, DecodesIntoPremultipliedARGB) {
    const Bytes opaque = test::encodedSolid(ImageFileType::png, 3, 2, 0xff204080);
    const std::optional<Image> image = decodeImage(in(opaque));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), (ImageSize{3, 2}));
    EXPECT_EQ(test::pixelAt(*image, 2, 1), 0xff204080u);

    // PNG stores straight alpha. Red 255 under alpha 128 is premultiplied to 255 × 128 / 255 =
    // 128, hence 80 in both bytes below.
    const Bytes half = test::encodedSolid(ImageFileType::png, 1, 1, 0x80ff0000);
    const std::optional<Image> translucent = decodeImage(in(half));
    ASSERT_TRUE(translucent);
    EXPECT_EQ(test::pixelAt(*translucent, 0, 0), 0x80800000u);

    const Bytes gif = test::encodedSolid(ImageFileType::gif, 5, 4, 0xff00ff00);
    const std::optional<Image> fromGif = decodeImage(in(gif));
    ASSERT_TRUE(fromGif);
    // This is the last pixel of the 5 × 4 image, so the whole frame has to be decoded to reach it.
    EXPECT_EQ(test::pixelAt(*fromGif, 4, 3), 0xff00ff00u);
}

// Files built to hurt the decoder: each gives no image at all.
TEST(ImageReader, HostileRastersGiveNoImage) {
    // Noise hardly compresses, so half of an encoded file really lacks a large part of the
    // picture.
    const Image noise = test::noiseImage(256, 256);
    const Bytes jpeg = test::encoded(noise, ImageFileType::jpeg);
    const Bytes png = test::encoded(noise, ImageFileType::png);
    const Bytes gif = test::encoded(noise, ImageFileType::gif);
    // Keeps the first half, so the signature and the leading header data survive.
    const auto truncated = [](const Bytes& bytes) { return Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2); };
    const struct {
        const char* name;
        Bytes bytes;
        // A readable header does not promise readable pixels: it can be true while thumbnail and
        // decoding must still fail.
        bool headerReadable;
    } cases[] = {
        {"PNG declaring 100,000 x 100,000", test::pngDeclaring(100'000, 100'000), false},
        {"PNG declaring a side of 40,000", test::pngDeclaring(40'000, 1), false},
        {"truncated JPEG", truncated(jpeg), true},
        {"truncated PNG", truncated(png), true},
        {"truncated GIF", truncated(gif), false},  // its frames are found while reading the header
        {"PPM, which libvips reads but we do not allow", test::bytesOf("P6\n1 1\n255\n\xff\x00\x00"), false},
        {"SVG", test::bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>"), false},
        {"nothing", {}, false},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(readImageHeader(in(item.bytes)).has_value(), item.headerReadable) << item.name;
        EXPECT_FALSE(makeThumbnail(in(item.bytes), 16, true)) << item.name;
        EXPECT_FALSE(decodeImage(in(item.bytes))) << item.name;
    }
    // The limit admits exactly its bound.
    EXPECT_TRUE(readImageHeader(in(test::pngDeclaring(32'768, 1))));
}

TEST(ImageReader, DataAfterTheEndOfAJPEGIsIgnored) {
    // Some cameras append a video after the picture; the picture still reads.
    Bytes jpeg = test::encoded(test::noiseImage(64, 48), ImageFileType::jpeg);
    for (int i = 0; i < 100'000; ++i) {
        // The cast keeps the low byte, giving a repeatable pattern of 0, 7, 14 and so on that
        // passes through every byte value.
        jpeg.push_back(static_cast<std::uint8_t>(i * 7));
    }
    const test::TempDir folder;
    test::writeFile(folder / "motion.jpg", std::string(jpeg.begin(), jpeg.end()));
    // The same data is read from memory and from disk, since the check for the end of a JPEG has
    // to cope with the extra bytes in both.
    for (const ImageInput& input : {in(jpeg), ImageInput::file(folder / "motion.jpg")}) {
        const std::optional<Image> thumbnail = makeThumbnail(input, 32, true);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->pixelSize(), (ImageSize{32, 24}));
        EXPECT_TRUE(decodeImage(input));
    }
}

TEST(ImageReader, StrayBytesBetweenJPEGSegmentsAreSkipped) {
    // libjpeg decodes such a file with a warning; the end check must not refuse it.
    Bytes jpeg = test::encodedSolid(ImageFileType::jpeg, 24, 16);
    // Two bytes of start marker and two of segment marker come before the length at bytes 4 and 5,
    // stored high byte first. The length counts itself, so a length of 16 puts the end of the
    // segment at 4 + 16 = 20.
    const std::size_t afterFirstSegment = 4 + ((std::size_t{jpeg[4]} << 8) | jpeg[5]);
    // Two zero bytes now stand where the next marker should begin, so a walk over the segments has
    // to search for it.
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(afterFirstSegment), {0, 0});
    const test::TempDir folder;
    test::writeFile(folder / "gap.jpg", std::string(jpeg.begin(), jpeg.end()));
    for (const ImageInput& input : {in(jpeg), ImageInput::file(folder / "gap.jpg")}) {
        std::string failure;
        const std::optional<Image> thumbnail = makeThumbnail(input, 12, true, &failure);
        ASSERT_TRUE(thumbnail) << failure;
        EXPECT_EQ(thumbnail->pixelSize(), (ImageSize{12, 8}));
    }
    // Cut inside the compressed data, it is still refused, and says why.
    jpeg.resize(jpeg.size() - 4);
    std::string failure;
    EXPECT_FALSE(makeThumbnail(in(jpeg), 12, true, &failure));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and lets further detail follow it.
    EXPECT_EQ(failure.rfind("JPEG data does not reach its end marker", 0), 0U) << failure;
}

// An image opened from a file reads its pixels from that file, also when the file
// is renamed and another takes its name before the pixels are read (a new asset's
// original moves to its file id when it is pushed, while its preview is made).
TEST(ImageReader, AnOpenedRasterReadsItsOwnFileAfterARename) {
    const test::TempDir folder;
    // Both names are used again for every format; each round first writes its own picture here.
    const std::filesystem::path path = folder / "original";
    for (ImageFileType type : {ImageFileType::png, ImageFileType::jpeg, ImageFileType::gif, ImageFileType::tiff}) {
        SCOPED_TRACE(typeIdentifier(type));
        const Bytes first = test::encodedSolid(type, 40, 30, 0xffff0000);
        test::writeFile(path, std::string(first.begin(), first.end()));
        // Opened before the rename and kept open, as the test depends on the image holding on to
        // the file and not to its name.
        const vips::ImagePtr opened = vips::openRaster(ImageInput::file(path), false);
        ASSERT_TRUE(opened);
        // Moving the first file away makes the next write create a new file; writing over it in
        // place would change the very data the open image reads.
        std::filesystem::rename(path, folder / "moved");
        // Differs in both size and colour, so reading from the wrong file cannot go unnoticed.
        const Bytes second = test::encodedSolid(type, 8, 6, 0xff0000ff);
        test::writeFile(path, std::string(second.begin(), second.end()));

        // The pixels are asked for only now, when the path already names the second picture.
        const std::optional<Image> read = vips::toImage(opened.get());
        ASSERT_TRUE(read);
        // The reference is decoded from memory, which no rename can affect. It also carries the
        // same JPEG losses, so the pixels can be compared exactly.
        const std::optional<Image> expected = decodeImage(in(first));
        ASSERT_TRUE(expected);
        EXPECT_EQ(read->pixelSize(), (ImageSize{40, 30}));
        EXPECT_TRUE(std::ranges::equal(read->pixels(), expected->pixels()));
    }
}

TEST(ImageReader, MissingFileGivesNothing) {
    const test::TempDir folder;
    // Nothing is written under this name, so each reader has to report failure by an empty result
    // and not by an exception.
    const ImageInput missing = ImageInput::file(folder / "gone.png");
    EXPECT_FALSE(readImageFileType(missing));
    EXPECT_FALSE(readImageHeader(missing));
    EXPECT_FALSE(decodeImage(missing));
}

}  // namespace
}  // namespace plimo
