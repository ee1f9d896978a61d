/*
 * Turns a PostScript name into an installed face by going through the faces fontconfig matches and
 * keeping the one spelled exactly alike. Failing that, a small table may give a family for
 * fontconfig to match instead. The listing and the match each take the fontconfig lock in turn,
 * one after the other.
 */
#include "Platform/Fonts/FontLookup.hpp"

#include <string>
#include <utility>

#include "Platform/Fonts/FontConfigAccess.hpp"

namespace plimo {

namespace {

// Fonts the framework's own texts name that Linux does not ship, and the
// fontconfig family used for each.
struct StandIn {
    std::string_view postScriptName;
    std::string_view family;
};
constexpr StandIn kStandIns[] = {
    {"Menlo-Regular", "monospace"},
};

std::optional<FontFace> matchFamily(std::string_view family) {
    // Declared before the patterns, so the lock is released only after both are destroyed and
    // faceOf() has read the match.
    const MutexLock held(fontconfig::lock());
    const fontconfig::Pattern pattern(FcPatternCreate());
    if (!pattern) {
        return std::nullopt;
    }
    const std::string name(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Both substitutions have to precede FcFontMatch: they apply the configured aliases and
    // defaults through which a generic name such as "monospace" reaches a real family.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const fontconfig::Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch) {
        return std::nullopt;
    }
    return fontconfig::faceOf(match.get());
}

}  // namespace

std::optional<FontFace> findFontByPostScriptName(std::string_view postScriptName) {
    if (postScriptName.empty()) {
        return std::nullopt;
    }
    // fontconfig compares names without regard to case; a PostScript name is exact.
    for (FontFace& face : fontconfig::listFaces(FC_POSTSCRIPT_NAME, postScriptName)) {
        if (face.postScriptName == postScriptName) {
            // The face lives in the loop's temporary list, so it is moved out before that list is
            // destroyed.
            return std::move(face);
        }
    }
    return std::nullopt;
}

std::optional<FontFace> resolveFont(std::string_view postScriptName) {
    if (std::optional<FontFace> exact = findFontByPostScriptName(postScriptName)) {
        return exact;
    }
    for (const StandIn& standIn : kStandIns) {
        if (standIn.postScriptName == postScriptName) {
            return matchFamily(standIn.family);
        }
    }
    return std::nullopt;
}

std::string resolvedFontFamily(std::string_view postScriptName, std::string_view fallbackFamily) {
    // A face without a family name also gives the fallback.
    if (std::optional<FontFace> face = resolveFont(postScriptName); face && !face->family.empty()) {
        return face->family;
    }
    return std::string(fallbackFamily);
}

}  // namespace plimo
