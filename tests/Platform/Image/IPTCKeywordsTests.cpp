/*
 * Parses IPTC keyword blocks built in memory, both bare and inside a Photoshop resource block, and
 * expects UTF-8 strings in stored order. Damaged blocks must yield only the values read in full
 * before the damage. The last test takes the block from a JPEG header, which joins the image
 * reader to the parser.
 */
#include <gtest/gtest.h>

#include "Platform/Image/IPTCKeywords.hpp"
#include "Platform/Image/ImageReader.hpp"

#include "tests/support/ImageFixtures.hpp"

namespace plimo {
namespace {

using test::Bytes;
using Keywords = std::vector<std::string>;

TEST(IPTCKeywords, ReadsEveryLayoutInStoredOrder) {
    const Bytes records = test::iptcRecords({"sunset", "beach"});
    Bytes extended{0x1c, 2, 25, 0x80, 0x04, 0, 0, 0, 3, 'f', 'o', 'x'};  // a 4-byte length
    // The length 0, 3 is stored high byte first. The byte e9 followed by '!' is not valid UTF-8,
    // so it is read as Latin-1 and comes out as c3 a9.
    Bytes latin1{0x1c, 2, 25, 0, 3, 'c', 0xe9, '!'};
    const struct {
        const char* name;
        Bytes block;
        Keywords keywords;
    } cases[] = {
        {"bare records", records, {"sunset", "beach"}},
        {"Photoshop APP13", test::photoshopBlock(records), {"sunset", "beach"}},
        {"no keywords", test::photoshopBlock(test::iptcRecords({})), {}},
        {"empty", {}, {}},
        {"extended length", extended, {"fox"}},
        {"Latin-1 text", latin1, {"c\xc3\xa9!"}},
        {"UTF-8 text", test::iptcRecords({"caf\xc3\xa9"}), {"caf\xc3\xa9"}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(parseIPTCKeywords(item.block), item.keywords) << item.name;
    }
}

TEST(IPTCKeywords, DamageStopsReadingWithoutOverrun) {
    const Bytes records = test::iptcRecords({"one", "two"});
    Bytes cut(records.begin(), records.end() - 1);  // the last value runs past the end
    EXPECT_EQ(parseIPTCKeywords(cut), (Keywords{"one"}));

    Bytes lying = test::photoshopBlock(records);
    lying[14 + 8 + 3] = 0x7f;  // the resource claims far more bytes than there are
    EXPECT_EQ(parseIPTCKeywords(lying), Keywords{});

    // The length field announces nine length bytes, but only two bytes follow.
    const Bytes badLength{0x1c, 2, 25, 0x80, 0x09, 1, 2};
    EXPECT_EQ(parseIPTCKeywords(badLength), Keywords{});
    // Every prefix of a valid block is read safely.
    const Bytes block = test::photoshopBlock(records);
    // The range runs from the empty block to the whole one, so a cut falls inside every header,
    // length and value.
    for (std::size_t size = 0; size <= block.size(); ++size) {
        (void)parseIPTCKeywords(std::span(block.data(), size));
    }
}

TEST(IPTCKeywords, ReachesTheHeaderOfAJPEG) {
    const Bytes jpeg = test::jpegWithAPP13(test::photoshopBlock(test::iptcRecords({"red", "green"})));
    const std::optional<ImageHeader> header = readImageHeader(ImageInput::bytes(jpeg));
    ASSERT_TRUE(header);
    EXPECT_EQ(parseIPTCKeywords(header->iptc), (Keywords{"red", "green"}));
}

}  // namespace
}  // namespace plimo
