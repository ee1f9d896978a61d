/*
 * Finds keywords in two stages: it looks through the "8BIM" resources, if the block has that
 * wrapping, for the span holding the records, then walks the records and collects the keyword
 * values. Each wrapper is peeled off only when its signature is there, so one path serves wrapped
 * and bare data. The work is done on spans into the caller's bytes, and only the keyword strings
 * are copied out. Lengths come from the data, so they are checked against the bytes that remain
 * before anything beyond them is read.
 */
#include "Platform/Image/IPTCKeywords.hpp"

#include <optional>
#include <string_view>

namespace plimo {
namespace {

// The length is spelled out because the signature ends in a zero byte, where a view made from the
// plain literal would stop: 13 characters and the zero make 14.
constexpr std::string_view kPhotoshopSignature{"Photoshop 3.0\0", 14};
constexpr std::string_view kResourceSignature = "8BIM";
constexpr std::uint16_t kIPTCResource = 0x0404;
constexpr std::uint8_t kRecordMarker = 0x1c;
constexpr std::uint8_t kApplicationRecord = 2;
constexpr std::uint8_t kKeywordsDataset = 25;

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::string_view(reinterpret_cast<const char*>(bytes.data()), prefix.size()) == prefix;
}

// Takes at most four bytes; a longer span would shift the first ones out. The bytes 01 02 give
// 0x0102, or 258.
std::uint32_t bigEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    for (std::uint8_t byte : bytes) {
        value = (value << 8) | byte;
    }
    return value;
}

// The IPTC records inside "8BIM" resources (resource 0x0404); none when the
// resources are damaged before it or hold none.
std::optional<std::span<const std::uint8_t>> iptcResource(std::span<const std::uint8_t> resources) {
    // One pass per resource: signature (4 bytes), id (2), padded name, size (4), data. An empty
    // name takes 2 bytes, so the data then starts at offset 12.
    while (startsWith(resources, kResourceSignature)) {
        std::size_t at = 4;
        // Covers the id and the name's length byte, both read below without another check.
        if (resources.size() < at + 3) {
            return std::nullopt;
        }
        const std::uint32_t id = bigEndian(resources.subspan(at, 2));
        at += 2;
        // The name is a Pascal string padded so that length byte and text together
        // take an even number of bytes.
        std::size_t nameLength = resources[at] + 1u;
        // A 3-letter name takes 4 bytes and needs no padding; a 4-letter one takes 5 and is padded
        // to 6.
        nameLength += nameLength % 2;
        at += nameLength;
        if (resources.size() < at + 4) {
            return std::nullopt;
        }
        const std::uint64_t size = bigEndian(resources.subspan(at, 4));
        at += 4;
        // The check above keeps `at` within the span, so this subtraction cannot wrap, while `at +
        // size` might where size_t is narrow.
        if (size > resources.size() - at) {
            return std::nullopt;
        }
        if (id == kIPTCResource) {
            return resources.subspan(at, static_cast<std::size_t>(size));
        }
        // Data of odd size is followed by a fill byte, so a size of 5 is stepped over as 6. Ending
        // exactly at the span's end also stops the search, as no resource can follow.
        const std::uint64_t padded = size + size % 2;
        if (padded >= resources.size() - at) {
            return std::nullopt;
        }
        resources = resources.subspan(at + static_cast<std::size_t>(padded));
    }
    return std::nullopt;
}

// The lead byte gives the sequence length, each continuation byte adds six bits, and the finished
// code point is then checked for range.
bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xe0) == 0xc0) {
            length = 2;
            codePoint = lead & 0x1f;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3;
            codePoint = lead & 0x0f;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (next & 0x3f);
        }
        // The smallest code point each length may encode, indexed by length. C0 AF decodes to
        // 0x2F, below 0x80, and is refused as overlong; surrogates are refused as well.
        constexpr std::uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[length] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Latin-1 code points equal their byte values, so the fallback cannot fail: E9 becomes C3 A9.
// Latin-1 text that happens to form valid UTF-8 is kept as UTF-8.
std::string toUTF8(std::span<const std::uint8_t> value) {
    const std::string_view text(reinterpret_cast<const char*>(value.data()), value.size());
    if (isValidUTF8(text)) {
        return std::string(text);
    }
    std::string converted;
    converted.reserve(text.size() * 2);
    for (unsigned char c : text) {
        if (c < 0x80) {
            converted.push_back(static_cast<char>(c));
        } else {
            converted.push_back(static_cast<char>(0xc0 | (c >> 6)));
            converted.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        }
    }
    return converted;
}

}  // namespace

std::vector<std::string> parseIPTCKeywords(std::span<const std::uint8_t> block) {
    if (startsWith(block, kPhotoshopSignature)) {
        block = block.subspan(kPhotoshopSignature.size());
    }
    if (startsWith(block, kResourceSignature)) {
        const std::optional<std::span<const std::uint8_t>> records = iptcResource(block);
        if (!records) {
            return {};
        }
        block = *records;
    }
    std::vector<std::string> keywords;
    // `at` never passes block.size(), because each advance is checked first; the subtractions
    // below rely on that.
    std::size_t at = 0;
    // Each record: marker 0x1C, record number, dataset number, then a 2-byte length,
    // or, with its top bit set, the count of the bytes that hold the length.
    while (block.size() - at >= 5 && block[at] == kRecordMarker) {
        const std::uint8_t record = block[at + 1];
        const std::uint8_t dataset = block[at + 2];
        std::uint64_t length = bigEndian(block.subspan(at + 3, 2));
        at += 5;
        // A length field of 80 04 means that the next four bytes hold the length. More than four
        // would not fit bigEndian().
        if (length & 0x8000) {
            const std::size_t lengthBytes = length & 0x7fff;
            if (lengthBytes == 0 || lengthBytes > 4 || block.size() - at < lengthBytes) {
                break;
            }
            length = bigEndian(block.subspan(at, lengthBytes));
            at += lengthBytes;
        }
        if (length > block.size() - at) {
            break;  // damaged: the value runs past the block
        }
        if (record == kApplicationRecord && dataset == kKeywordsDataset) {
            keywords.push_back(toUTF8(block.subspan(at, static_cast<std::size_t>(length))));
        }
        // Other records are stepped over by their length, so keywords need not stand next to each
        // other.
        at += static_cast<std::size_t>(length);
    }
    return keywords;
}

}  // namespace plimo
