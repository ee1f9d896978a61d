#include "PlimoCore/Models/Catalog/InstalledFontProvider.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "Platform/Fonts/FontFileType.hpp"
#include "Platform/Fonts/FontListing.hpp"

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

namespace {

// The folder name under which this application installs the fonts of text styles,
// as it shows at the start and inside a path.
constexpr std::string_view kOwnFontFolderAtStart = "Plimo/";
constexpr std::string_view kOwnFontFolderInside = "/Plimo/";

// Whether a folder of `file`'s path is named "Plimo". A plain search rather than a
// walk over the components: it runs for every installed family.
bool liesUnderOwnFontFolder(std::string_view file) {
    return file.starts_with(kOwnFontFolderAtStart) || file.find(kOwnFontFolderInside) != std::string_view::npos;
}

}  // namespace

InstalledFontProvider::InstalledFontProvider() : InstalledFontProvider(installedFamilies()) {}

InstalledFontProvider::InstalledFontProvider(std::vector<InstalledFamily> families) {
    families_.reserve(families.size());
    for (InstalledFamily& family : families) {
        // A family is judged by the faces this application can use: Debian installs
        // many families in Type 1 beside OpenType, and the regular face may be either.
        const auto usable = std::find_if(family.faces.begin(), family.faces.end(), [](const FontFace& face) {
            return isSupportedFontType(fontFileType(face)) && !liesUnderOwnFontFolder(face.file);
        });
        if (usable != family.faces.end()) {
            families_.push_back({std::move(family.name), FontFamily::kInstalledSource, {}});
            continue;
        }
        const std::string_view type = family.faces.empty() ? std::string_view() : fontFileType(family.faces.front());
        if (type.empty()) {
            log::error("Unable to determine font file for family", nlohmann::json{{"family", family.name}});
            continue;
        }
        log::debug([&] { return "Font not supported: " + family.name + " -- " + std::string(type); });
    }
}

void InstalledFontProvider::families(const std::string& query, FamiliesCompletion completion) {
    const std::string lowered = lowercased(query);
    const std::string_view wanted = trimmingWhitespaceAndNewlines(lowered);
    if (wanted.empty()) {
        completion(families_);
        return;
    }
    std::vector<FontFamily> matches;
    for (const FontFamily& family : families_) {
        if (lowercased(family.name).find(wanted) != std::string::npos) {
            matches.push_back(family);
        }
    }
    completion(std::move(matches));
}

void InstalledFontProvider::variants(const FontFamily& family, VariantsCompletion completion) {
    const std::vector<FontFace> faces = familyMembers(family.name);
    if (faces.empty()) {
        completion(std::vector<FontVariant>());
        return;
    }
    std::vector<FontVariant> variants;
    bool anyUsable = false;
    for (const FontFace& face : faces) {
        // The family's faces in other formats (a Type 1 copy of an OpenType face)
        // cannot become a text style's font.
        if (!isSupportedFontType(fontFileType(face))) {
            continue;
        }
        anyUsable = true;
        if (face.postScriptName.empty() || face.style.empty()) {
            continue;  // a face that cannot be named cannot become a text style's font
        }
        const bool listed = std::any_of(variants.begin(), variants.end(), [&](const FontVariant& variant) {
            return variant.fontName == face.postScriptName && variant.name == face.style;
        });
        if (!listed) {
            variants.push_back({face.style, face.postScriptName});
        }
    }
    if (!anyUsable) {
        completion(SyncError(SyncError::Code::unknown, "This font is not supported by Plimo"));
        return;
    }
    completion(std::move(variants));
}

}  // namespace plimo
