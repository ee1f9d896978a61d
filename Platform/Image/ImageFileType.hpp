// The container formats the image layer knows, their type identifiers, and the
// reading of a format from the first bytes of a file (never from its name, so a
// JPEG named ".png" reads as the JPEG it is). Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace plimo {

enum class ImageFileType { png, jpeg, gif, tiff, pdf, eps };

// "public.png", "public.jpeg", "com.compuserve.gif", "public.tiff",
// "com.adobe.pdf", "com.adobe.encapsulated-postscript".
std::string_view typeIdentifier(ImageFileType type);
std::optional<ImageFileType> imageFileTypeForIdentifier(std::string_view identifier);

// The format whose signature starts `head` (a few dozen bytes are enough); none for
// anything else. EPS is recognised by its "%!PS-Adobe" line or the binary DOS-EPS
// header.
std::optional<ImageFileType> sniffImageFileType(std::span<const std::uint8_t> head);

}  // namespace plimo
