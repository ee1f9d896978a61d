/*
 * Maps image formats to and from their identifier strings through one constant table, and
 * recognises a format by comparing leading bytes with fixed signatures. Both lookups scan that
 * table in order and stop at the first match, so a format or string entered twice would resolve to
 * its earlier entry. The signature tests need no table and keep no state.
 */
#include "Platform/Image/ImageFileType.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace plimo {
namespace {

constexpr std::array<std::pair<ImageFileType, std::string_view>, 6> kIdentifiers{{
    {ImageFileType::png, "public.png"},
    {ImageFileType::jpeg, "public.jpeg"},
    {ImageFileType::gif, "com.compuserve.gif"},
    {ImageFileType::tiff, "public.tiff"},
    {ImageFileType::pdf, "com.adobe.pdf"},
    {ImageFileType::eps, "com.adobe.encapsulated-postscript"},
}};

bool bytesStartWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    // The size test must come first, as std::equal reads prefix.size() bytes unchecked. Where char
    // is signed, '\x89' is -119 and would not equal the byte 137 without the cast.
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

std::string_view typeIdentifier(ImageFileType type) {
    for (const auto& [known, identifier] : kIdentifiers) {
        if (known == type) {
            return identifier;
        }
    }
    return {};
}

std::optional<ImageFileType> imageFileTypeForIdentifier(std::string_view identifier) {
    for (const auto& [type, known] : kIdentifiers) {
        if (known == identifier) {
            return type;
        }
    }
    return std::nullopt;
}

std::optional<ImageFileType> sniffImageFileType(std::span<const std::uint8_t> head) {
    using namespace std::string_view_literals;
    if (bytesStartWith(head, "\x89PNG\r\n\x1a\n"sv)) {
        return ImageFileType::png;
    }
    if (bytesStartWith(head, "\xff\xd8\xff"sv)) {
        return ImageFileType::jpeg;
    }
    if (bytesStartWith(head, "GIF87a"sv) || bytesStartWith(head, "GIF89a"sv)) {
        return ImageFileType::gif;
    }
    // The sv suffix keeps embedded zeros: as a C string "MM\0*" would end after two characters.
    if (bytesStartWith(head, "II*\0"sv) || bytesStartWith(head, "MM\0*"sv)) {
        return ImageFileType::tiff;
    }
    if (bytesStartWith(head, "%PDF-"sv)) {
        return ImageFileType::pdf;
    }
    if (bytesStartWith(head, "%!PS-Adobe"sv) || bytesStartWith(head, "\xc5\xd0\xd3\xc6"sv)) {
        return ImageFileType::eps;
    }
    return std::nullopt;
}

}  // namespace plimo
