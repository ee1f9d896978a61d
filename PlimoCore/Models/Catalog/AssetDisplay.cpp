/*
 * Derives what is shown for an asset from its stored fields: size and dimension texts, the type
 * label, tags, and the rectangle a preview is drawn in. The free functions work on plain values;
 * Asset's members read the type, sides, meta or keywords and pass them on. The raw type goes
 * through assetType() first, so an unrecognised one is handled as unknown. Preview placement ends
 * in the four-argument displayRect(), which the other two members call with the content size and
 * inset that suit the type.
 */
#include "PlimoCore/Models/Catalog/AssetDisplay.hpp"

#include <array>
#include <cmath>
#include <cstdlib>

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Utilities/CollectionExtensions.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

struct ByteUnit {
    const char* name;
    double size;
    int fractionDigits;
};

// Must stay in ascending order: storageUsageText() takes the first unit whose rounded number is
// below 1000.
constexpr std::array<ByteUnit, 5> kByteUnits{{
    {"KB", 1e3, 0},
    {"MB", 1e6, 1},
    {"GB", 1e9, 2},
    {"TB", 1e12, 2},
    {"PB", 1e15, 2},
}};

// The display rectangles of assets whose type is not known.
constexpr Size kUnknownContentSize{200, 200};
// Insets come off both sides: a 100 by 100 frame leaves 68 by 68 for an unknown type and 84 by 84
// with the default.
constexpr double kUnknownInset = 16;
constexpr double kDefaultInset = 8;
// The shorter side at most this part of the longer: the asset is elongated.
constexpr double kElongationLimit = 0.5;

}  // namespace

std::string storageUsageText(std::int64_t bytes) {
    if (bytes <= 0) {
        return "Zero KB";
    }
    if (bytes < 1000) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    // The test is made on the rounded text, not on the raw quotient. 1,500,000 bytes give "1500"
    // in KB, which is too long, then "1.5" in MB.
    for (const ByteUnit& unit : kByteUnits) {
        const std::string number = formatFixed(static_cast<double>(bytes) / unit.size, 0, unit.fractionDigits);
        // 999,999 bytes round to "1000" kilobytes: that is a megabyte.
        if (std::strtod(number.c_str(), nullptr) < 1000 || &unit == &kByteUnits.back()) {
            return number + " " + unit.name;
        }
    }
    return {};  // unreachable: the last unit always answers
}

std::string dimensionText(float width, float height) {
    return std::to_string(saturatingCast<std::int64_t>(static_cast<double>(width))) + "x" +
           std::to_string(saturatingCast<std::int64_t>(static_cast<double>(height)));
}

std::string typeAndSizeText(AssetType type, bool hasTextStyle, const std::string& dimensions) {
    switch (type) {
    case AssetType::color: return "Color";
    case AssetType::textStyle: return hasTextStyle ? "Text Style" : "Font";
    case AssetType::skLayerStyle:
    case AssetType::skTextStyle: return std::string(name(type));
    case AssetType::unknown: return "Unknown";
    case AssetType::svg:
    case AssetType::pdf:
    case AssetType::eps:
    case AssetType::png:
    case AssetType::jpg:
    case AssetType::gif:
    case AssetType::tiff:
    case AssetType::skLayer:
    case AssetType::skSymbol: return std::string(name(type)) + " (" + dimensions + ")";
    }
    fatal("AssetType value out of range");
}

std::vector<std::string> keywordTags(const std::optional<std::string>& keywords) {
    if (!keywords) {
        return {};
    }
    // Only the ends of the whole text are trimmed, so " a, b " gives "a" and " b". The view points
    // into `keywords`; the tags are copied out of it below.
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(*keywords);
    if (trimmed.empty()) {
        return {};
    }
    std::vector<std::string> tags;
    for (const std::string_view part : split(trimmed, ',')) {
        tags.emplace_back(part);
    }
    return tags;
}

std::string keywordsText(const std::vector<std::string>& tags) {
    std::vector<std::string> kept;
    for (const std::string& tag : tags) {
        if (!isBlank(tag)) {
            kept.push_back(tag);
        }
    }
    // With the tags "Red", " ", "red" and "Blue" the text becomes "Red,Blue".
    std::string text;
    for (const std::string& tag : caseInsensitiveUnique(kept)) {
        text += (text.empty() ? "" : ",") + tag;
    }
    return text;
}

bool coversFrame(AssetType type, double width, double height) {
    if (type == AssetType::color) {
        return true;
    }
    // Shorter side over longer, so at most 1 whichever way the asset lies. 300 by 600 gives
    // exactly 0.5 and counts as elongated, as does an asset with just one side of 0.
    const double ratio = width > height ? height / width : width / height;
    if (ratio <= kElongationLimit) {  // false for NaN: 0 by 0 is not elongated
        return false;
    }
    return type == AssetType::jpg || type == AssetType::gif;
}

// --- Asset members

std::string Asset::storageUsage() const { return storageUsageText(fileSize()); }

std::string Asset::dimensionDescription() const {
    return assetType() == AssetType::color ? std::string() : dimensionText(width(), height());
}

AssetType Asset::assetType() const { return assetTypeFromRawValue(type()).value_or(AssetType::unknown); }

std::string Asset::typeAndSize() const {
    const AssetType type = assetType();
    // The meta is consulted for text styles only; other types ignore the flag.
    const bool hasTextStyle = type == AssetType::textStyle && metaValue(AssetMeta::Key::textStyle).is_object();
    return typeAndSizeText(type, hasTextStyle, dimensionDescription());
}

std::vector<std::string> Asset::keywordArray() const { return keywordTags(keywords()); }

void Asset::setKeywordArray(const std::vector<std::string>& tags) {
    setKeywords(keywordsText(tags));
    markModified();
}

bool Asset::cover() const { return coversFrame(assetType(), width(), height()); }

Rect Asset::displayRect(const Size& contentSize, const Rect& bounds, double inset, bool cover) {
    // Without a known size there is no shape to fit, so the preview gets the whole bounds, with no
    // inset.
    if (contentSize.width == 0 && contentSize.height == 0) {
        return bounds;
    }
    Size drawn;
    // Covering needs content at least as large as the bounds on one side. A 50 by 50 image in a
    // 100 by 100 frame is placed like an uncovered one.
    if (cover && (bounds.width <= contentSize.width || bounds.height <= contentSize.height)) {
        drawn = bounds.size();
    } else {
        Rect inner{bounds.x + inset, bounds.y + inset, bounds.width - 2 * inset, bounds.height - 2 * inset};
        // Small bounds can be used up by the inset: a width of 10 less 2 x 8 is -6. An empty
        // rectangle at the centre stands in for the negative one.
        if (inner.width < 0 || inner.height < 0) {
            inner = {bounds.midX(), bounds.midY(), 0, 0};
        }
        if (inner.width > contentSize.width && inner.height > contentSize.height) {
            drawn = contentSize;  // never enlarged
        } else {
            drawn = aspectFitRect({0, 0, contentSize.width, contentSize.height}, inner, false).size();
        }
    }
    // Centred on the bounds themselves, not on the inner rectangle.
    const Size origin = rounded(Size{bounds.midX() - drawn.width / 2, bounds.midY() - drawn.height / 2});
    // Rounding down keeps the size within what was fitted. A drawn width of 33.6 in bounds from 0
    // to 100 starts at 33.2, so the result is x 33 and width 33.
    const Size size = roundedDown(drawn);
    return {origin.width, origin.height, size.width, size.height};
}

Rect Asset::displayRect(const Rect& bounds, bool cover) const {
    if (assetType() == AssetType::unknown) {
        return displayRect(kUnknownContentSize, bounds, kUnknownInset, false);
    }
    return displayRect(dimensions(), bounds, kDefaultInset, cover);
}

Rect Asset::displayRectWithInset(const Rect& bounds, double inset) const {
    // For an unknown type the caller's inset is ignored in favour of the fixed one.
    if (assetType() == AssetType::unknown) {
        return displayRect(kUnknownContentSize, bounds, kUnknownInset, false);
    }
    return displayRect(dimensions(), bounds, inset, false);
}

std::shared_ptr<Color> Asset::primaryColor() const {
    // The first colour is also the one storeColor() updates when the asset already has colours.
    const auto all = colors();
    return all.empty() ? nullptr : all.front();
}

}  // namespace plimo
