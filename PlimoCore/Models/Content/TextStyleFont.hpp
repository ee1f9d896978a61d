// The font and the preview of a text-style asset, worked out from the asset's values
// (its type, its "text_style" and "font" meta entries, its file) so that the asset
// entity only gathers them, forwards here and applies what comes back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "PlimoCore/Models/Content/FontDescription.hpp"
#include "PlimoCore/Models/Content/TextStyle.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo {

// What the font of a text-style asset depends on. A plain value.
struct TextStyleAssetValues {
    std::string id;
    std::string type;                                // the stored type text
    std::optional<TextStyle> textStyle;              // textStyleFromMetaValue of "text_style"
    std::optional<FontDescription> fontDescription;  // fontDescriptionFromMetaValue of "font"
    bool isDownloaded = false;
    std::filesystem::path fileURL;  // where the asset's file lies when it is downloaded
};

// A font and what the search for it found out about the asset's file.
struct AssetFont {
    StyledText::Font font;
    // The font was to be loaded from the asset's file and no file lies there: the
    // asset is not downloaded after all, and the entity clears its flag.
    bool fileMissing = false;
};

// The asset's font at `size`, or, without one, at the text style's size (an "em"
// size already times 16), else at 13 points. In order:
//   1. without a font description, the system font;
//   2. the installed face whose PostScript name is exactly the description's
//      fontName (never a substitute);
//   3. when the asset is downloaded, the face in its file, read through FreeType;
//   4. else the system font, after the line "Couldn't load font data for asset "
//      and the id on standard output (and in the log).
// Any thread.
AssetFont resolveAssetFont(const TextStyleAssetValues& asset, std::optional<double> size);

// The point size resolveAssetFont uses.
double assetFontSize(const std::optional<TextStyle>& textStyle, std::optional<double> size);

struct AssetFontPreview {
    std::optional<StyledText> text;
    bool fileMissing = false;  // as AssetFont::fileMissing
};

// The preview of a text-style asset; none for an asset of any other type. With a
// text style: `text` through TextStyle::attributedString in the asset's font at the
// style's size. Without one, a fixed text stands in for `text`: the font's display
// name when the asset has a font description, else previewText(), in the asset's
// font at 18 points, truncated at the tail. Any thread.
AssetFontPreview fontPreview(const TextStyleAssetValues& asset, std::string_view text);

// The text of previews that have no text style and no font description. Starts as
// "The quick brown fox jumped over the moon"; the application may replace it at any
// time, and previews made afterwards use the new text. Any thread.
std::string previewText();
void setPreviewText(std::string text);

}  // namespace plimo
