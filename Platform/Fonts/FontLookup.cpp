#include "Platform/Fonts/FontLookup.hpp"

#include <memory>

#include <fontconfig/fontconfig.h>

namespace plimo {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Fonts the framework's own texts name that Linux does not ship, and the
// fontconfig family used for each.
struct StandIn {
    std::string_view postScriptName;
    std::string_view family;
};
constexpr StandIn kStandIns[] = {
    {"Menlo-Regular", "monospace"},
};

std::string stringOf(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) {
        return {};
    }
    return reinterpret_cast<const char*>(value);
}

FontFace faceOf(FcPattern* pattern) {
    FontFace face;
    face.family = stringOf(pattern, FC_FAMILY);
    face.style = stringOf(pattern, FC_STYLE);
    face.postScriptName = stringOf(pattern, FC_POSTSCRIPT_NAME);
    face.file = stringOf(pattern, FC_FILE);
    int index = 0;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch) {
        face.index = index;
    }
    return face;
}

std::optional<FontFace> matchFamily(std::string_view family) {
    const Pattern pattern(FcPatternCreate());
    if (!pattern) {
        return std::nullopt;
    }
    const std::string name(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch) {
        return std::nullopt;
    }
    return faceOf(match.get());
}

}  // namespace

std::optional<FontFace> findFontByPostScriptName(std::string_view postScriptName) {
    if (postScriptName.empty()) {
        return std::nullopt;
    }
    const std::string name(postScriptName);
    const Pattern pattern(FcPatternCreate());
    if (!pattern) {
        return std::nullopt;
    }
    FcPatternAddString(pattern.get(), FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    const std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, nullptr));
    const std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts) {
        return std::nullopt;
    }
    // fontconfig compares names without regard to case; a PostScript name is exact.
    for (int i = 0; i < fonts->nfont; ++i) {
        FontFace face = faceOf(fonts->fonts[i]);
        if (face.postScriptName == postScriptName) {
            return face;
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
    if (std::optional<FontFace> face = resolveFont(postScriptName); face && !face->family.empty()) {
        return face->family;
    }
    return std::string(fallbackFamily);
}

}  // namespace plimo
