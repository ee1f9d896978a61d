// The names and kinds of asset files as plain values: which identifiers may name a
// file, how a file name is formed, what content an asset type stands for and which
// asset types have a file. Asset's file members (AssetFileHandling.cpp) apply these
// to one asset. Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "PlimoCore/Models/Content/FontDescription.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Models/General/ContentType.hpp"

namespace plimo {

// True when `key` may name a file in the asset directory: 1 to 128 characters of
// A-Z, a-z, 0-9, ".", "_" and "-", starting with a letter or digit. Identifiers
// from the service, teammates or the plug-in name files only after passing this,
// so none can reach outside the folder ("..", "/", "a/../b").
bool isSafeFileKey(std::string_view key);

// `name` made into one file-name component that stays inside its folder: "/", "\\",
// NUL and other control characters become "_", leading full stops and blanks go,
// and the rest is cut to at most `maxBytes` bytes (never inside a UTF-8 character).
// None when nothing is left; so never "." or "..". For names from outside (asset
// names, font names) that must become a file name; the caller joins the component
// to its folder and still checks that the result lies directly in it.
std::optional<std::string> safeFileComponent(std::string_view name, std::size_t maxBytes = 255);

// `base`, a full stop and the extension of `type` ("abc.png"; "abc." for content
// without an extension). None when `base` is not a safe file key.
std::optional<std::string> fileName(std::string_view base, const ContentType& type);

// The content an asset of `type` holds. A text style's is the font file named by
// its font description's extension ("otf", "ttf", "ttc", "woff", "woff2", compared
// after lower-casing), and styleOnly without a description or for any other one.
ContentType assetContentType(AssetType type, const std::optional<FontDescription>& font);

// Whether an asset of `type` has a file (true for unknown types, false for colours,
// for text styles only with a readable font description), whether that file can be
// downloaded (as hasFile, but never for unknown types), and whether it may be
// replaced by another file (image types and text styles).
bool hasFile(AssetType type, bool hasFontDescription);
bool hasDownloadableContent(AssetType type, bool hasFontDescription);
bool isFileReplacable(AssetType type);

}  // namespace plimo
