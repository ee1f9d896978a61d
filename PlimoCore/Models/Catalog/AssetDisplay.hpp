// The display rules of assets as plain values: the byte-count text of a file size,
// the pixel-size text, the type-and-size label, tags read from and written to the
// comma-joined keywords, and whether a preview fills its frame. Asset's display
// members (AssetDisplay.cpp) apply these to one asset. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PlimoCore/Models/General/AssetType.hpp"

namespace plimo {

// A file size as people read it, in decimal units: "Zero KB", "1 byte", "999 bytes",
// "12 KB" (whole kilobytes), "1.5 MB" (one decimal), "3.46 GB" (two decimals from
// gigabytes on), rounded half to even, with trailing zeros dropped. A negative size
// counts as 0.
std::string storageUsageText(std::int64_t bytes);

// "640x480": both sides as whole numbers with the fraction dropped (toward zero);
// a side that is not finite counts as 0, one beyond the 64-bit range saturates.
std::string dimensionText(float width, float height);

// The label of an asset: "Color"; "Text Style" for a text style with a text-style
// dictionary, else "Font"; the type's name alone for the Sketch layer and text
// styles; "Unknown"; otherwise the type's name and the dimension text in
// parentheses ("PNG (640x480)").
std::string typeAndSizeText(AssetType type, bool hasTextStyle, const std::string& dimensions);

// The tags of a keywords text: none when it is absent or blank; otherwise the text,
// trimmed at both ends, split at every ",", each part as it is ("a, b" gives "a" and
// " b"; "a,,b" gives an empty tag between).
std::vector<std::string> keywordTags(const std::optional<std::string>& keywords);
// The keywords text of `tags`: blank tags dropped, repeats (ignoring case) dropped
// after their first spelling, the rest joined by "," without spaces.
std::string keywordsText(const std::vector<std::string>& tags);

// Whether the preview of an asset fills its frame: colours always; an elongated
// asset (the shorter side at most half the longer) never; otherwise JPG and GIF
// only. Sides of 0 by 0 do not count as elongated.
bool coversFrame(AssetType type, double width, double height);

}  // namespace plimo
