// The kinds of stored assets, with the words the service and the store use for them
// ("PNG", "COLOR", "SKETCH_SYMBOL"; the empty word is `unknown`), their display names,
// file extensions and default file cuts. Any thread.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "PlimoCore/Models/General/FileCutType.hpp"

namespace plimo {

enum class AssetType {
    svg,
    pdf,
    eps,
    png,
    jpg,
    gif,
    tiff,
    color,
    textStyle,
    skLayer,
    skSymbol,
    skLayerStyle,
    skTextStyle,
    unknown,
};

std::string_view rawValue(AssetType type);
// The case's own name ("textStyle", "skSymbol"), as request logs print it.
std::string_view caseName(AssetType type);
// The case with exactly this word (the empty word gives unknown), else none.
std::optional<AssetType> assetTypeFromRawValue(std::string_view rawValue);
std::string_view name(AssetType type);           // "JPEG" for jpg, "Text Style" for both text styles
std::string_view fileExtension(AssetType type);  // "zip" for the Sketch kinds, empty for colours and text styles
// "." and the lower-cased word for the file kinds; " - Color", "Text Style", "??"
// and empty for the others.
std::string_view displayExtension(AssetType type);
bool isValid(AssetType type);         // false only for unknown
bool isSketchBundle(AssetType type);  // the four Sketch kinds
// The image and document kinds: svg, pdf, eps, png, jpg, gif, tiff.
bool isImageOrDocument(AssetType type);
bool hasBadge(AssetType type);
// The name of the badge image resource ("type_sketch"), or none.
std::optional<std::string_view> badge(AssetType type);
// The cut handed out when a requester names no valid one; none for text styles and unknown.
std::optional<FileCutType> defaultFileCut(AssetType type);

// "SVG", "PDF", "EPS", "PNG", "JPG", "GIF", "TIFF": what the open panels accept.
const std::vector<std::string_view>& allAllowedFileTypes();

}  // namespace plimo
