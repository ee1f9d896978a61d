// The formats in which an asset can be handed out ("file cuts": exported, dragged
// or copied), with their words in local API requests and export choices, display
// names, file extensions, pasteboard types and order. Any thread.
#pragma once

#include <optional>
#include <string_view>

namespace plimo {

enum class FileCutType { svg, pdf, jpg, eps, png, tiff, color, sketch, gif, otf, ttf, ttc, woff, woff2 };

std::string_view rawValue(FileCutType cut);  // "SVG", ..., "SKETCH", "WOFF2"
std::optional<FileCutType> fileCutTypeFromRawValue(std::string_view rawValue);
std::string_view name(FileCutType cut);           // "Sketch" for sketch, else the raw value
std::string_view fileExtension(FileCutType cut);  // "json" for sketch
// The identifier a cut is placed under on a pasteboard (woff2 shares WOFF's).
std::string_view pasteboardType(FileCutType cut);

// The first cut, in declaration order, whose pasteboard type conforms to `type`; none
// when no cut does.
std::optional<FileCutType> fileCutTypeForPasteboardType(std::string_view type);

// Cuts sort sketch, pdf, svg, eps, png, jpg, gif, tiff, then colour and the five font
// cuts, which share the last rank: none of those sorts before another.
int sortRank(FileCutType cut);
inline bool sortsBefore(FileCutType a, FileCutType b) { return sortRank(a) < sortRank(b); }

}  // namespace plimo
