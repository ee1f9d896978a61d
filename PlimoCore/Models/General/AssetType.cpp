/*
 * Answers questions about asset kinds, mainly from one constant table with a row for each kind.
 * Most functions find the row through info; assetTypeFromRawValue searches the same table by word.
 * caseName and isImageOrDocument have switches of their own and allAllowedFileTypes its own list,
 * so adding a kind means looking at those as well as the table. Nothing here changes after it is
 * built.
 */
#include "PlimoCore/Models/General/AssetType.hpp"

#include <array>

#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {
namespace {

// The views point at string literals, which last for the whole program, so the functions below can
// return them without copying.
struct TypeInfo {
    AssetType type;
    std::string_view rawValue;
    std::string_view name;
    std::string_view fileExtension;
    std::string_view displayExtension;
    bool isSketchBundle;
    std::optional<FileCutType> defaultFileCut;
};

// Row order does not matter to info, which searches by type. The words are distinct, and the empty
// one belongs to unknown: "" therefore reads as unknown, while an unlisted word such as "XYZ"
// reads as none. Keep the array's count equal to the rows, because surplus elements would be
// filled in as svg with empty texts.
constexpr std::array<TypeInfo, 14> kTypes = {{
    {AssetType::svg, "SVG", "SVG", "svg", ".svg", false, FileCutType::svg},
    {AssetType::pdf, "PDF", "PDF", "pdf", ".pdf", false, FileCutType::pdf},
    {AssetType::eps, "EPS", "EPS", "eps", ".eps", false, FileCutType::eps},
    {AssetType::png, "PNG", "PNG", "png", ".png", false, FileCutType::png},
    {AssetType::jpg, "JPG", "JPEG", "jpg", ".jpg", false, FileCutType::jpg},
    {AssetType::gif, "GIF", "GIF", "gif", ".gif", false, FileCutType::gif},
    {AssetType::tiff, "TIFF", "TIFF", "tiff", ".tiff", false, FileCutType::tiff},
    {AssetType::color, "COLOR", "Color", "", " - Color", false, FileCutType::pdf},
    {AssetType::textStyle, "TEXT_STYLE", "Text Style", "", "Text Style", false, std::nullopt},
    {AssetType::skLayer, "SKETCH_LAYER", "Layer", "zip", "", true, FileCutType::svg},
    {AssetType::skSymbol, "SKETCH_SYMBOL", "Symbol", "zip", "", true, FileCutType::svg},
    {AssetType::skLayerStyle, "SKETCH_LAYER_STYLE", "Layer Style", "zip", "", true, FileCutType::svg},
    {AssetType::skTextStyle, "SKETCH_TEXT_STYLE", "Text Style", "zip", "", true, FileCutType::svg},
    {AssetType::unknown, "", "", "", "??", false, std::nullopt},
}};

const TypeInfo& info(AssetType type) {
    for (const TypeInfo& entry : kTypes) {
        if (entry.type == type) {
            return entry;
        }
    }
    // Reached by a value without a row, such as a new enumerator not yet in the table or an
    // integer cast to the type.
    fatal("AssetType value out of range");
}

}  // namespace

std::string_view rawValue(AssetType type) { return info(type).rawValue; }

// Compares exactly and against the word, not the display name: "JPG" gives jpg, but "jpg" and
// "JPEG" give none.
std::optional<AssetType> assetTypeFromRawValue(std::string_view rawValue) {
    for (const TypeInfo& entry : kTypes) {
        if (entry.rawValue == rawValue) {
            return entry.type;
        }
    }
    return std::nullopt;
}

std::string_view caseName(AssetType type) {
    switch (type) {
    case AssetType::svg: return "svg";
    case AssetType::pdf: return "pdf";
    case AssetType::eps: return "eps";
    case AssetType::png: return "png";
    case AssetType::jpg: return "jpg";
    case AssetType::gif: return "gif";
    case AssetType::tiff: return "tiff";
    case AssetType::color: return "color";
    case AssetType::textStyle: return "textStyle";
    case AssetType::skLayer: return "skLayer";
    case AssetType::skSymbol: return "skSymbol";
    case AssetType::skLayerStyle: return "skLayerStyle";
    case AssetType::skTextStyle: return "skTextStyle";
    case AssetType::unknown: return "unknown";
    }
    // Serves a value outside the enumeration. Unlike info, this function returns a word for it and
    // does not stop the program.
    return "unknown";
}

std::string_view name(AssetType type) { return info(type).name; }
std::string_view fileExtension(AssetType type) { return info(type).fileExtension; }
std::string_view displayExtension(AssetType type) { return info(type).displayExtension; }
bool isValid(AssetType type) { return type != AssetType::unknown; }
bool isSketchBundle(AssetType type) { return info(type).isSketchBundle; }
// Tied to the Sketch kinds, so badge follows any change to the isSketchBundle column.
bool hasBadge(AssetType type) { return isSketchBundle(type); }

bool isImageOrDocument(AssetType type) {
    switch (type) {
    case AssetType::svg:
    case AssetType::pdf:
    case AssetType::eps:
    case AssetType::png:
    case AssetType::jpg:
    case AssetType::gif:
    case AssetType::tiff: return true;
    // A new file kind counts as neither image nor document until it is listed above.
    default: return false;
    }
}

std::optional<std::string_view> badge(AssetType type) {
    // The optional is spelled out because a text literal and nullopt have no common type for the
    // conditional.
    return hasBadge(type) ? std::optional<std::string_view>("type_sketch") : std::nullopt;
}

// An empty file extension does not mean there is no cut: color has no extension but gives pdf.
std::optional<FileCutType> defaultFileCut(AssetType type) { return info(type).defaultFileCut; }

const std::vector<std::string_view>& allAllowedFileTypes() {
    // Built once on the first call, so the returned reference stays good for later callers. These
    // are the raw values of the kinds isImageOrDocument accepts; keep the two in step.
    static const std::vector<std::string_view> types = {"SVG", "PDF", "EPS", "PNG", "JPG", "GIF", "TIFF"};
    return types;
}

}  // namespace plimo
