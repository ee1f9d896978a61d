/*
 * Recognises content from a word, a type identifier or a file, and maps the result to an asset
 * type and a file extension. The constructor first looks for an exact word, then for an identifier
 * the text conforms to. fromFile uses that constructor up to twice, with the file's type
 * identifier and then with its extension. assetType and fileExtension choose by kind first and
 * then by the subtype belonging to that kind. The two lookup tables are built on first use and
 * stay constant.
 */
#include "PlimoCore/Models/General/ContentType.hpp"

#include <array>
#include <string>

#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Models/General/TypeIdentifier.hpp"

namespace plimo {
namespace {

using VectorType = ContentType::VectorType;
using RasterType = ContentType::RasterType;
using SketchType = ContentType::SketchType;
using FontType = ContentType::FontType;

// Changes only A to Z and leaves other bytes alone, so the result does not depend on the locale
// and UTF-8 text stays intact.
std::string lowercasedASCII(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// The word must be written in lower case, because it is compared with lower-cased input; an entry
// with a capital would never match.
struct Word {
    std::string_view word;
    ContentType type;
};

// First match wins, in this order.
const std::array<Word, 19>& words() {
    // Built on the first call, safely even when threads arrive together. Several words may share a
    // type, as "jpg" and "jpeg" do, and "text style" with a space is accepted beside "text_style".
    static const std::array<Word, 19> table = {{
        {"svg", ContentType::vector(VectorType::svg)},
        {"eps", ContentType::vector(VectorType::eps)},
        {"png", ContentType::raster(RasterType::png)},
        {"jpg", ContentType::raster(RasterType::jpg)},
        {"jpeg", ContentType::raster(RasterType::jpg)},
        {"tiff", ContentType::raster(RasterType::tiff)},
        {"gif", ContentType::raster(RasterType::gif)},
        {"pdf", ContentType::document()},
        {"otf", ContentType::textStyle(FontType::otf)},
        {"ttf", ContentType::textStyle(FontType::ttf)},
        {"ttc", ContentType::textStyle(FontType::ttc)},
        {"woff", ContentType::textStyle(FontType::woff)},
        {"woff2", ContentType::textStyle(FontType::woff2)},
        {"text_style", ContentType::textStyle(FontType::styleOnly)},
        {"text style", ContentType::textStyle(FontType::styleOnly)},
        {"sketch_layer", ContentType::sketch(SketchType::layer)},
        {"sketch_symbol", ContentType::sketch(SketchType::symbol)},
        {"sketch_layer_style", ContentType::sketch(SketchType::layerStyle)},
        {"sketch_text_style", ContentType::sketch(SketchType::textStyle)},
    }};
    return table;
}

// The identifier is tested by conformance and not by equality, so the order of rows decides when a
// text conforms to more than one.
struct Conformance {
    std::string_view identifier;
    ContentType type;
};

// The woff fonts, the style-only text style and the Sketch kinds have no row here, so they are
// recognised by word alone.
const std::array<Conformance, 10>& conformances() {
    static const std::array<Conformance, 10> table = {{
        {PasteboardType::svg, ContentType::vector(VectorType::svg)},
        {PasteboardType::eps, ContentType::vector(VectorType::eps)},
        {PasteboardType::png, ContentType::raster(RasterType::png)},
        {PasteboardType::jpg, ContentType::raster(RasterType::jpg)},
        {PasteboardType::tiff, ContentType::raster(RasterType::tiff)},
        {PasteboardType::gif, ContentType::raster(RasterType::gif)},
        {PasteboardType::pdf, ContentType::document()},
        {PasteboardType::otf, ContentType::textStyle(FontType::otf)},
        {PasteboardType::ttf, ContentType::textStyle(FontType::ttf)},
        {PasteboardType::ttc, ContentType::textStyle(FontType::ttc)},
    }};
    return table;
}

}  // namespace

// "PNG" is lower-cased to "png" and found among the words, so the identifiers are not tried. Text
// that matches neither table leaves the members at their initial values; nothing is thrown.
ContentType::ContentType(std::string_view text) {
    const std::string lower = lowercasedASCII(text);
    for (const Word& entry : words()) {
        if (entry.word == lower) {
            *this = entry.type;
            return;
        }
    }
    for (const Conformance& entry : conformances()) {
        // Passes the text as given, not the lower-cased copy used for the words.
        if (conformsTo(text, entry.identifier)) {
            *this = entry.type;
            return;
        }
    }
}

// The type identifier has the first say, and the extension counts only when the identifier is not
// recognised. For "Title.WOFF2" that second step takes ".WOFF2", drops the dot and finds "woff2"
// after lower-casing.
ContentType ContentType::fromFile(const std::filesystem::path& path) {
    const ContentType byContent(typeIdentifierOfFile(path));
    if (byContent.kind() != Kind::unknown) {
        return byContent;
    }
    std::string extension = path.extension().string();
    if (!extension.empty()) {
        // path::extension keeps the leading dot, which the words in the table do not have. A name
        // without an extension passes an empty text on, which matches no word.
        extension.erase(0, 1);
    }
    return ContentType(extension);
}

// Loses detail for fonts: otf, ttf and a style without a font file all become textStyle, so the
// font type cannot be recovered from the result.
AssetType ContentType::assetType() const {
    switch (kind_) {
    // Whatever is not svg counts as eps, here and in fileExtension, so a further vector type would
    // need its own test in both.
    case Kind::vector: return vectorType() == VectorType::svg ? AssetType::svg : AssetType::eps;
    case Kind::raster:
        switch (rasterType()) {
        case RasterType::jpg: return AssetType::jpg;
        case RasterType::png: return AssetType::png;
        case RasterType::tiff: return AssetType::tiff;
        case RasterType::gif: return AssetType::gif;
        }
        // Reached when the raster value matches none of the cases; it then ends as unknown below.
        break;
    case Kind::sketch:
        switch (sketchType()) {
        case SketchType::layer: return AssetType::skLayer;
        case SketchType::symbol: return AssetType::skSymbol;
        case SketchType::textStyle: return AssetType::skTextStyle;
        case SketchType::layerStyle: return AssetType::skLayerStyle;
        }
        break;
    case Kind::textStyle: return AssetType::textStyle;
    case Kind::document: return AssetType::pdf;
    case Kind::color: return AssetType::color;
    case Kind::unknown: return AssetType::unknown;
    }
    return AssetType::unknown;
}

// Not the same as the extension of assetType(): a ttf font gives "ttf" here, while
// AssetType::textStyle has an empty extension. The views point at literals and outlive this
// object.
std::string_view ContentType::fileExtension() const {
    switch (kind_) {
    case Kind::vector: return vectorType() == VectorType::svg ? "svg" : "eps";
    case Kind::raster:
        switch (rasterType()) {
        case RasterType::jpg: return "jpg";
        case RasterType::png: return "png";
        case RasterType::tiff: return "tiff";
        case RasterType::gif: return "gif";
        }
        break;
    // The same for each Sketch subtype, so the subtype is not looked at.
    case Kind::sketch: return "zip";
    case Kind::textStyle:
        switch (fontType()) {
        case FontType::otf: return "otf";
        case FontType::ttf: return "ttf";
        case FontType::ttc: return "ttc";
        case FontType::woff: return "woff";
        case FontType::woff2: return "woff2";
        // A style alone has no font file, hence no extension.
        case FontType::styleOnly: return "";
        }
        break;
    case Kind::document: return "pdf";
    case Kind::color:
    case Kind::unknown: return "";
    }
    // Also the result for a raster or font subtype that matches no case, so callers must be ready
    // for an empty extension.
    return "";
}

}  // namespace plimo
