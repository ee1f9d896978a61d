/*
 * Answers each question about a cut from one constant table, so its words, extension, pasteboard
 * type and rank stay together in one row. Look-ups by cut go through info(); the two reverse
 * look-ups scan the rows and return the first match. A new enumerator needs its own row and a
 * larger array count, or info() ends in fatal().
 */
#include "PlimoCore/Models/General/FileCutType.hpp"

#include <array>

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Models/General/TypeIdentifier.hpp"

namespace plimo {
namespace {

struct CutInfo {
    FileCutType cut;
    std::string_view rawValue;
    std::string_view name;
    std::string_view fileExtension;
    std::string_view pasteboardType;
    // Lower ranks sort first, independently of the row order: svg is the first row with rank 2,
    // sketch the eighth with rank 0.
    int sortRank;
};

// In declaration order, which fileCutTypeForPasteboardType() walks.
constexpr std::array<CutInfo, 14> kCuts = {{
    {FileCutType::svg, "SVG", "SVG", "svg", PasteboardType::svg, 2},
    {FileCutType::pdf, "PDF", "PDF", "pdf", PasteboardType::pdf, 1},
    {FileCutType::jpg, "JPG", "JPG", "jpg", PasteboardType::jpg, 5},
    {FileCutType::eps, "EPS", "EPS", "eps", PasteboardType::eps, 3},
    {FileCutType::png, "PNG", "PNG", "png", PasteboardType::png, 4},
    {FileCutType::tiff, "TIFF", "TIFF", "tiff", PasteboardType::tiff, 7},
    {FileCutType::color, "COLOR", "COLOR", "color", PasteboardType::color, 10},
    {FileCutType::sketch, "SKETCH", "Sketch", "json", PasteboardType::sketchPlugin, 0},
    {FileCutType::gif, "GIF", "GIF", "gif", PasteboardType::gif, 6},
    {FileCutType::otf, "OTF", "OTF", "otf", PasteboardType::otf, 10},
    {FileCutType::ttf, "TTF", "TTF", "ttf", PasteboardType::ttf, 10},
    {FileCutType::ttc, "TTC", "TTC", "ttc", PasteboardType::ttc, 10},
    {FileCutType::woff, "WOFF", "WOFF", "woff", PasteboardType::woff, 10},
    {FileCutType::woff2, "WOFF2", "WOFF2", "woff2", PasteboardType::woff, 10},
}};

const CutInfo& info(FileCutType cut) {
    for (const CutInfo& entry : kCuts) {
        if (entry.cut == cut) {
            return entry;
        }
    }
    fatal("FileCutType value out of range");
}

}  // namespace

std::string_view rawValue(FileCutType cut) { return info(cut).rawValue; }

// The match is exact and uses the raw word, not the display name: "SKETCH" gives sketch, while
// "Sketch" and "svg" give none.
std::optional<FileCutType> fileCutTypeFromRawValue(std::string_view rawValue) {
    for (const CutInfo& entry : kCuts) {
        if (entry.rawValue == rawValue) {
            return entry.cut;
        }
    }
    return std::nullopt;
}

std::string_view name(FileCutType cut) { return info(cut).name; }
std::string_view fileExtension(FileCutType cut) { return info(cut).fileExtension; }
std::string_view pasteboardType(FileCutType cut) { return info(cut).pasteboardType; }
int sortRank(FileCutType cut) { return info(cut).sortRank; }

std::optional<FileCutType> fileCutTypeForPasteboardType(std::string_view type) {
    for (const CutInfo& entry : kCuts) {
        // The cut's own type must conform to the requested one, not the reverse, so a broad type
        // can match several rows and the earliest wins. woff and woff2 share a type, so the answer
        // for it is woff, never woff2.
        if (conformsTo(entry.pasteboardType, type)) {
            return entry.cut;
        }
    }
    return std::nullopt;
}

}  // namespace plimo
