/*
 * Chooses the font of a text-style asset and builds its preview. fontPreview asks resolveAssetFont
 * for the font, which takes its size from assetFontSize and then tries the installed faces, the
 * asset's file and the system font. What the search learns about a missing file travels up with
 * the font into the preview result. The replaceable preview text is the one piece of shared state,
 * and a mutex guards it.
 */
#include "PlimoCore/Models/Content/TextStyleFont.hpp"

#include <iostream>
#include <system_error>
#include <utility>

#include "Platform/Fonts/FontFile.hpp"
#include "Platform/Fonts/FontLookup.hpp"
#include "Platform/Threading/Mutex.hpp"

#include "PlimoCore/Logging/Logger.hpp"

namespace plimo {

namespace {

constexpr std::string_view kTextStyleType = "TEXT_STYLE";
constexpr double kDefaultPointSize = 13;
constexpr double kFixedPreviewPointSize = 18;

// Leaves the font's file unset; the branch that loads a face from the asset's file adds it.
StyledText::Font fontOf(const FontFace& face, double size) {
    StyledText::Font font = StyledText::Font::named(face.postScriptName, size);
    font.family = face.family;
    return font;
}

struct PreviewTextStore {
    Mutex mutex;
    std::string text PLIMO_GUARDED_BY(mutex) = "The quick brown fox jumped over the moon";
};

// The static is built on the first call, and the language makes that safe when several threads
// arrive together.
PreviewTextStore& previewTextStore() {
    static PreviewTextStore store;
    return store;
}

}  // namespace

// A given size wins unchecked, even 0. Otherwise a style size of "1.5em" gives 24, and "abc",
// which does not read, gives 13.
double assetFontSize(const std::optional<TextStyle>& textStyle, std::optional<double> size) {
    if (size) {
        return *size;
    }
    if (textStyle) {
        if (const std::optional<CSSLength> length = cssLength(textStyle->size())) {
            return length->value;
        }
    }
    return kDefaultPointSize;
}

AssetFont resolveAssetFont(const TextStyleAssetValues& asset, std::optional<double> size) {
    const double pointSize = assetFontSize(asset.textStyle, size);
    if (!asset.fontDescription) {
        return {StyledText::Font::system(pointSize)};
    }
    // Comes before the download test, so an installed face is used without touching the asset's
    // file.
    if (const std::optional<FontFace> installed = findFontByPostScriptName(asset.fontDescription->fontName())) {
        return {fontOf(*installed, pointSize)};
    }
    AssetFont result{StyledText::Font::system(pointSize)};
    if (asset.isDownloaded) {
        if (const std::optional<FontFace> loaded = readFontFile(asset.fileURL)) {
            StyledText::Font font = fontOf(*loaded, pointSize);
            // This face came from the asset's file and not from the installed ones, so the font
            // carries the file along.
            font.file = loaded->file;
            return {std::move(font)};
        }
        std::error_code error;
        // With an error code, exists returns false on failure instead of throwing. A file that is
        // there but gives no readable face leaves fileMissing false, so only absence is reported
        // as missing.
        result.fileMissing = asset.fileURL.empty() || !std::filesystem::exists(asset.fileURL, error);
    }
    std::cout << "Couldn't load font data for asset " << asset.id << std::endl;
    log::warning("Couldn't load font data for asset " + asset.id);
    return result;
}

AssetFontPreview fontPreview(const TextStyleAssetValues& asset, std::string_view text) {
    if (asset.type != kTextStyleType) {
        return {};
    }
    if (asset.textStyle) {
        // Passing no size lets the text style decide it; the other branch passes 18 and so
        // overrides any other source.
        AssetFont font = resolveAssetFont(asset, std::nullopt);
        return {asset.textStyle->attributedString(text, font.font), font.fileMissing};
    }
    AssetFont font = resolveAssetFont(asset, kFixedPreviewPointSize);
    StyledText::ParagraphStyle paragraph;
    paragraph.lineBreakMode = StyledText::LineBreakMode::truncatingTail;
    StyledText::Attributes attributes;
    attributes.font = std::move(font.font);
    attributes.paragraphStyle = paragraph;
    const std::string fixedText = asset.fontDescription ? asset.fontDescription->displayName() : previewText();
    return {StyledText(fixedText, attributes), font.fileMissing};
}

std::string previewText() {
    PreviewTextStore& store = previewTextStore();
    const MutexLock lock(store.mutex);
    // The copy is made before the lock is released, so a concurrent setPreviewText cannot change
    // the text while it is being read.
    return store.text;
}

void setPreviewText(std::string text) {
    PreviewTextStore& store = previewTextStore();
    const MutexLock lock(store.mutex);
    store.text = std::move(text);
}

}  // namespace plimo
