// Asset's file cuts: which cuts and pasteboard types it offers, the name of its
// exported copies, and how the bytes of each cut are made.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Image/ImageEncoder.hpp"
#include "Platform/Image/SwatchPDF.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Utilities/FileKey.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Used by defaultExportName() when the asset's name yields no usable file name.
constexpr std::string_view kDefaultExportName = "PlimoAsset";
constexpr ImageSize kSwatchSize{100, 100};

// The cuts named in a Sketch asset's "embedded_cuts" text, in their order: each
// piece between commas, upper-cased but not trimmed, that is a cut's word.
std::vector<FileCutType> embeddedCuts(const nlohmann::json& value) {
    // Words that name no cut are skipped, and a value that is not a string counts as an empty
    // list.
    std::vector<FileCutType> cuts;
    if (!value.is_string()) {
        return cuts;
    }
    for (const std::string_view piece : split(value.get_ref<const std::string&>(), ',')) {
        if (const std::optional<FileCutType> cut = fileCutTypeFromRawValue(uppercased(piece))) {
            cuts.push_back(*cut);
        }
    }
    return cuts;
}

// The image in `input`, at full size and upright, written as `type`; none when no
// image can be made of it. At most one decoded copy is alive at a time.
std::optional<Bytes> reencoded(const ImageInput& input, ImageFileType type) {
    return transcodeImage(input, type, true);
}

std::optional<Bytes> reencoded(const std::optional<Bytes>& bytes, ImageFileType type) {
    // Absent bytes stay absent, so callers can pass on a cache or bundle lookup without testing it
    // first.
    return bytes ? reencoded(ImageInput::bytes(*bytes), type) : std::nullopt;
}

// The file of `key` in `cache`'s folder, when there is one.
std::optional<std::filesystem::path> cachedFile(const VQCache& cache, const std::string& key) {
    const std::optional<std::filesystem::path> folder = cache.diskPath();
    std::error_code error;
    // The key is checked before it is joined to the folder, because it must name a file directly
    // inside it. The error_code overload makes a path that cannot be examined count as no file
    // instead of throwing.
    if (!folder || !isSafeFileKey(key) || !std::filesystem::is_regular_file(*folder / key, error)) {
        return std::nullopt;
    }
    return *folder / key;
}

std::optional<Bytes> cachedData(const VQCache& cache, const std::string& key) {
    // Applies the same key check as cachedFile(), but returns the bytes, where cachedFile() leaves
    // reading to the decoder.
    return isSafeFileKey(key) ? cache.data(key) : std::nullopt;
}

}  // namespace

// Whether `cut` is the very format of this text style's font file. A style without a font file has
// no such cut, and a file with the extension "ttf" matches only the cut with that extension.
// data() relies on this to hand out font bytes unconverted.
bool Asset::isOwnFontCut(FileCutType cut) const {
    const ContentType content = contentType();
    return content.kind() == ContentType::Kind::textStyle && content.fontType() != ContentType::FontType::styleOnly &&
           fileExtension(cut) == content.fileExtension();
}

// The cuts offered for the asset's type, with the file's own format first for plain image and
// vector files. It goes by type alone, without looking at the disk, so data() may still return
// none for a cut listed here.
std::vector<FileCutType> Asset::availableCuts() const {
    using Cut = FileCutType;
    const AssetType type = assetType();
    switch (type) {
    case AssetType::svg: return {Cut::svg, Cut::pdf, Cut::eps, Cut::png};
    case AssetType::pdf: return {Cut::pdf, Cut::png};
    case AssetType::eps: return {Cut::eps, Cut::png};
    case AssetType::png: return {Cut::png, Cut::jpg};
    case AssetType::jpg: return {Cut::jpg, Cut::png};
    case AssetType::gif: return {Cut::gif, Cut::png, Cut::jpg};
    case AssetType::tiff: return {Cut::tiff, Cut::png, Cut::jpg};
    case AssetType::skLayer:
    case AssetType::skSymbol:
    case AssetType::skLayerStyle:
    case AssetType::skTextStyle: {
        // PNG and JPG can both be made from the bundle's preview, so they are offered whatever the
        // meta says. Embedded cuts join them before the sort, which gives one common order.
        std::vector<Cut> cuts = {Cut::png, Cut::jpg};
        const std::vector<Cut> embedded = embeddedCuts(metaValue(AssetMeta::Key::embeddedFileCuts));
        cuts.insert(cuts.end(), embedded.begin(), embedded.end());
        std::stable_sort(cuts.begin(), cuts.end(), sortsBefore);
        return cuts;
    }
    // Nothing is listed here, yet data() still answers a PDF request for a colour and the matching
    // font cut for a text style.
    case AssetType::color:
    case AssetType::textStyle:
    case AssetType::unknown: return {};
    }
    return {};
}

// The pasteboard types for the asset, own format first. Sketch types are mapped one for one from
// availableCuts(), so a change to the cuts there changes this list too; the other types have their
// lists written out here and must be kept in step by hand.
std::vector<std::string_view> Asset::pasteboardTypes() const {
    using Type = PasteboardType;
    const AssetType type = assetType();
    switch (type) {
    case AssetType::svg: return {Type::svg, Type::pdf, Type::eps, Type::png, Type::string};
    case AssetType::pdf: return {Type::pdf, Type::png};
    case AssetType::eps: return {Type::eps, Type::png};
    case AssetType::png: return {Type::png, Type::jpg};
    case AssetType::jpg: return {Type::jpg, Type::png};
    case AssetType::gif: return {Type::gif, Type::png, Type::jpg};
    case AssetType::tiff: return {Type::tiff, Type::png, Type::jpg};
    case AssetType::color: return {Type::color, Type::string, Type::pdf};
    case AssetType::textStyle: {
        const std::optional<FontDescription> font = fontDescription();
        // A missing font description leaves the extension empty, which matches no branch below and
        // ends in an empty list. Lower-casing lets "OTF" and "otf" match alike.
        const std::string extension = font ? lowercased(font->type()) : std::string();
        std::string_view own;
        if (extension == "otf") {
            own = Type::otf;
        } else if (extension == "ttf") {
            own = Type::ttf;
        } else if (extension == "ttc") {
            own = Type::ttc;
        } else if (extension == "woff" || extension == "woff2") {
            own = Type::woff;  // WOFF2 has no type of its own
        } else {
            return {};
        }
        // The font file's own type comes first, then the types shared by the font formats accepted
        // above.
        return {own, Type::rtf, Type::rtfd, Type::font};
    }
    case AssetType::skLayer:
    case AssetType::skSymbol:
    case AssetType::skLayerStyle:
    case AssetType::skTextStyle: {
        std::vector<std::string_view> types;
        for (const FileCutType cut : availableCuts()) {
            types.push_back(pasteboardType(cut));
        }
        return types;
    }
    case AssetType::unknown: return {};
    }
    return {};
}

std::string Asset::defaultExportName() const {
    std::string name;
    // Only a text style is asked for its font description. One without a description falls back to
    // the trimmed asset name, as the other types do.
    const std::optional<FontDescription> font =
        type() == rawValue(AssetType::textStyle) ? fontDescription() : std::nullopt;
    if (font) {
        name = font->fontName();
    } else {
        name = std::string(trimmingWhitespaceAndNewlines(this->name()));
    }
    // The name becomes a file name: one component that stays in its folder, with
    // "/" (as in "Brand/Logo") replaced.
    return safeFileComponent(name).value_or(std::string(kDefaultExportName));
}

// The bytes of the asset as `cut`, or none when they cannot be had. A cut in the asset's own
// format goes to data() without arguments, and a Sketch asset's cuts come out of its bundle. The
// rest are read from a conversion cache or re-encoded from the stored file, with a cached
// conversion as the last resort. Nothing made here is written back to a cache.
std::optional<Bytes> Asset::data(FileCutType cut) {
    if (!isDownloaded()) {
        return std::nullopt;
    }
    const AssetType type = assetType();
    const bool sketch = isSketchBundle(type);
    const std::string key = fileKey();
    ImageStore& store = ImageStore::shared();
    // The stored file as an image input: read by the decoder from disk, so a large
    // file is never held in memory beside its pixels.
    const auto storedInput = [&]() -> std::optional<ImageInput> {
        const std::optional<std::filesystem::path> url = fileURL();
        std::error_code error;
        // The file is tested on disk even when a URL exists, so a missing file gives none before
        // the decoder is involved.
        if (!url || !std::filesystem::is_regular_file(*url, error)) {
            return std::nullopt;
        }
        return ImageInput::file(*url);
    };
    const auto storedReencoded = [&](ImageFileType as) -> std::optional<Bytes> {
        const std::optional<ImageInput> input = storedInput();
        return input ? reencoded(*input, as) : std::nullopt;
    };

    switch (cut) {
    case FileCutType::svg:
        if (sketch) {
            return extractBundleContents("filecut-svg.svg");
        }
        return type == AssetType::svg ? data() : std::nullopt;
    case FileCutType::pdf:
        // A colour has no file to read, so its PDF is drawn on the spot as a 100 by 100 swatch.
        // Without a colour object the swatch is still made, with no fill passed.
        if (type == AssetType::color) {
            const std::shared_ptr<Color> color = primaryColor();
            std::optional<SwatchColor> fill;
            if (color) {
                const ColorValue value = color->color();
                fill = SwatchColor{value.red(), value.green(), value.blue(), value.alpha()};
            }
            return swatchPDF(kSwatchSize, fill);
        }
        if (type == AssetType::pdf) {
            return data();
        }
        if (sketch) {
            return extractBundleContents("filecut-pdf.pdf");
        }
        // The remaining types have a PDF only if a conversion is already cached under the asset's
        // key; none is rendered here.
        return cachedData(store.pdfCache(), key);
    case FileCutType::jpg:
        if (type == AssetType::jpg) {
            return data();
        }
        if (sketch) {
            // The bundle's preview is a PNG, so a JPG has to be encoded from it. A bundle without
            // that entry gives none.
            return reencoded(extractBundleContents("preview.png"), ImageFileType::jpeg);
        }
        // The stored file must exist even though the last step reads a cached PDF: that fallback
        // is for a file that is there but cannot be decoded.
        if (!storedInput()) {
            return std::nullopt;
        }
        if (auto jpeg = storedReencoded(ImageFileType::jpeg)) {
            return jpeg;
        }
        return reencoded(cachedData(store.pdfCache(), key), ImageFileType::jpeg);
    case FileCutType::eps:
        if (type == AssetType::eps) {
            return data();
        }
        return cachedData(store.epsCache(), key);
    case FileCutType::png: {
        if (type == AssetType::png) {
            return data();
        }
        // These are decoded from their own file first; the cached EPS is tried only when that
        // yields no image.
        if (type == AssetType::pdf || type == AssetType::eps) {
            if (auto png = storedReencoded(ImageFileType::png)) {
                return png;
            }
            return reencoded(cachedData(store.epsCache(), key), ImageFileType::png);
        }
        if (sketch) {
            return extractBundleContents("preview.png");
        }
        // An SVG's bitmap comes from its conversion; the other types decode their
        // own file. Decoding the stored file a second time would give the same.
        if (type == AssetType::svg) {
            // For an SVG the order is cached PNG, cached PDF, the SVG file itself, then the cached
            // EPS. The PDF is looked up only when no PNG file exists.
            std::optional<std::filesystem::path> rendered = cachedFile(store.pngCache(), key);
            if (!rendered) {
                rendered = cachedFile(store.pdfCache(), key);
            }
            if (rendered) {
                if (auto png = reencoded(ImageInput::file(*rendered), ImageFileType::png)) {
                    return png;
                }
            }
            if (auto png = storedReencoded(ImageFileType::png)) {
                return png;
            }
        } else if (auto png = storedReencoded(ImageFileType::png)) {
            return png;
        }
        // Reached when the steps above gave no image, whatever the type.
        return reencoded(cachedData(store.epsCache(), key), ImageFileType::png);
    }
    case FileCutType::tiff: return type == AssetType::tiff ? data() : std::nullopt;
    case FileCutType::gif: return type == AssetType::gif ? data() : std::nullopt;
    // The sketch cut is the bundle's archive entry, not the whole bundle file.
    case FileCutType::sketch: return sketch ? extractBundleContents("archive.json") : std::nullopt;
    case FileCutType::color: return std::nullopt;
    case FileCutType::otf:
    case FileCutType::ttf:
    case FileCutType::ttc:
    case FileCutType::woff:
    // Font formats are not converted into each other: a TTF asset asked for OTF gives none.
    case FileCutType::woff2: return isOwnFontCut(cut) ? data() : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace plimo
