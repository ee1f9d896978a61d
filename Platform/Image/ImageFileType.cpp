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

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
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
    if (startsWith(head, "\x89PNG\r\n\x1a\n"sv)) {
        return ImageFileType::png;
    }
    if (startsWith(head, "\xff\xd8\xff"sv)) {
        return ImageFileType::jpeg;
    }
    if (startsWith(head, "GIF87a"sv) || startsWith(head, "GIF89a"sv)) {
        return ImageFileType::gif;
    }
    if (startsWith(head, "II*\0"sv) || startsWith(head, "MM\0*"sv)) {
        return ImageFileType::tiff;
    }
    if (startsWith(head, "%PDF-"sv)) {
        return ImageFileType::pdf;
    }
    if (startsWith(head, "%!PS-Adobe"sv) || startsWith(head, "\xc5\xd0\xd3\xc6"sv)) {
        return ImageFileType::eps;
    }
    return std::nullopt;
}

}  // namespace plimo
