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
#include "PlimoCore/Utilities/FileKey.hpp"

namespace plimo {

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
// Whether an asset of `type` may serve as a kit's cover: image and Sketch types.
bool isKitCoverCandidate(AssetType type);

}  // namespace plimo
