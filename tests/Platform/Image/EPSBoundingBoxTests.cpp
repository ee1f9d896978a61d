/*
 * Feeds small hand-written EPS documents to the bounding box reader and compares the box, or its
 * absence, with the expected one. One table holds all the cases, and a helper wraps PostScript
 * text in the binary DOS-EPS form so that both forms can share a document. The expected value is
 * empty where no usable box can be read.
 */
#include <gtest/gtest.h>

#include "Platform/Image/EPSBoundingBox.hpp"

#include "tests/support/ImageFixtures.hpp"

namespace plimo {
namespace {

using test::Bytes;

// `postScript` behind a DOS-EPS binary header that points at it.
Bytes dosEPS(const std::string& postScript, std::uint32_t claimedLength) {
    // These four bytes mark a DOS-EPS file; the fields that follow must keep this order, since the
    // reader finds them by position.
    Bytes file{0xc5, 0xd0, 0xd3, 0xc6};
    // Appends the value lowest byte first, as the format requires: 30 becomes 1e 00 00 00.
    const auto put = [&](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            file.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    put(30);  // PostScript offset, right after the 30-byte header
    put(claimedLength);
    for (int i = 0; i < 4; ++i) {
        put(0);  // no metafile, no TIFF preview
    }
    // The two checksum bytes complete the header: 4 + 2 × 4 + 4 × 4 + 2 = 30, which is the offset
    // stored above.
    file.push_back(0xff);
    file.push_back(0xff);  // no checksum
    file.insert(file.end(), postScript.begin(), postScript.end());
    return file;
}

TEST(EPSBoundingBox, ReadsTheDocumentedBox) {
    const std::string simple = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n%%EndComments\n";
    const struct {
        const char* name;
        Bytes bytes;
        // A box needs four plain numbers and a real area: 0 0 0 10 has no width, so nothing is
        // expected.
        std::optional<EPSBoundingBox> box;
    } cases[] = {
        {"plain", test::bytesOf(simple), EPSBoundingBox{0, 0, 100, 50}},
        {"high resolution first",
         test::bytesOf("%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 10 20 111 71\r\n%%HiResBoundingBox: 10.5 20.25 "
                       "110.5 70.75\r\n%%EndComments\r\n"),
         EPSBoundingBox{10.5, 20.25, 110.5, 70.75}},
        {"at end",
         test::bytesOf("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\nnewpath\n%%Trailer\n"
                       "%%BoundingBox: 1 2 3 4\n%%EOF\n"),
         EPSBoundingBox{1, 2, 3, 4}},
        {"at end without trailer", test::bytesOf("%!PS-Adobe-3.0\n%%BoundingBox: (atend)\n"), std::nullopt},
        {"box after the comments is ignored", test::bytesOf("%!PS-Adobe-3.0\n%%EndComments\n%%BoundingBox: 0 0 5 5\n"),
         std::nullopt},
        {"negative origin", test::bytesOf("%!PS\n%%BoundingBox: -10 -10 10 30\n"), EPSBoundingBox{-10, -10, 10, 30}},
        {"empty box", test::bytesOf("%!PS\n%%BoundingBox: 0 0 0 10\n"), std::nullopt},
        {"three numbers", test::bytesOf("%!PS\n%%BoundingBox: 0 0 10\n"), std::nullopt},
        {"comma decimals", test::bytesOf("%!PS\n%%BoundingBox: 0 0 10,5 10\n"), std::nullopt},
        {"DOS-EPS", dosEPS(simple, static_cast<std::uint32_t>(simple.size())), EPSBoundingBox{0, 0, 100, 50}},
        {"DOS-EPS pointing past the end", dosEPS(simple, 1'000'000), std::nullopt},
        {"short DOS-EPS header", Bytes{0xc5, 0xd0, 0xd3, 0xc6, 1}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(readEPSBoundingBox(item.bytes), item.box) << item.name;
    }
}

}  // namespace
}  // namespace plimo
