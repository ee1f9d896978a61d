// Type identifiers ("public.png", "com.plimoapp.item"): the framework's names for
// kinds of data, with which identifier conforms to which, their media (MIME) types
// for the Linux clipboard and for file detection, and the identifier of a file on
// disk. Unknown identifiers conform only to themselves. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

// Whether `type` is `parent` or a more specific kind of it ("public.png" conforms to
// "public.image" and to "public.data").
bool conformsTo(std::string_view type, std::string_view parent);

// The media types of `type`, the preferred one first; empty when it has none.
std::vector<std::string_view> mimeTypes(std::string_view type);

// The identifier of a media type ("image/png" gives "public.png"), or none.
std::optional<std::string_view> typeIdentifierForMIMEType(std::string_view mimeType);

// The identifier of the file at `path`, detected by content through the shared MIME
// database (the name only as a hint); empty when the file's kind has none.
std::string typeIdentifierOfFile(const std::filesystem::path& path);

}  // namespace plimo
