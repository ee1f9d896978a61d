#include "Platform/Fonts/FontConfigAccess.hpp"

#include <string>
#include <string_view>

namespace plimo::fontconfig {

namespace {

std::string textOf(const FcChar8* value) {
    return value == nullptr ? std::string() : reinterpret_cast<const char*>(value);
}

bool isEnglish(std::string_view language) {
    return language == "en" || language.starts_with("en-") || language.starts_with("en_");
}

// The English value of `object`, by the languages in `languageObject`, else its first.
std::string localisedText(FcPattern* pattern, const char* object, const char* languageObject) {
    FcChar8* first = nullptr;
    if (FcPatternGetString(pattern, object, 0, &first) != FcResultMatch) {
        return {};
    }
    FcChar8* value = nullptr;
    FcChar8* language = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        if (FcPatternGetString(pattern, languageObject, i, &language) == FcResultMatch &&
            isEnglish(textOf(language))) {
            return textOf(value);
        }
    }
    return textOf(first);
}

std::string stringOf(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch) {
        return {};
    }
    return textOf(value);
}

}  // namespace

Mutex& lock() {
    static Mutex* const mutex = new Mutex();  // never destroyed: fonts may be looked up during exit
    return *mutex;
}

ObjectSet faceObjects() {
    return ObjectSet(FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_POSTSCRIPT_NAME,
                                      FC_FILE, FC_INDEX, FC_FONTFORMAT, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                      FC_VARIABLE, nullptr));
}

FontFace faceOf(FcPattern* pattern) {
    FontFace face;
    face.family = localisedText(pattern, FC_FAMILY, FC_FAMILYLANG);
    face.style = localisedText(pattern, FC_STYLE, FC_STYLELANG);
    face.postScriptName = stringOf(pattern, FC_POSTSCRIPT_NAME);
    face.file = stringOf(pattern, FC_FILE);
    face.format = stringOf(pattern, FC_FONTFORMAT);
    int integer = 0;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &integer) == FcResultMatch) {
        face.index = integer;
    }
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &integer) == FcResultMatch) {
        face.slant = integer;
    }
    // A variable font lists ranges here, which read as no number: the defaults stay.
    double number = 0;
    if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &number) == FcResultMatch) {
        face.weight = number;
    }
    if (FcPatternGetDouble(pattern, FC_WIDTH, 0, &number) == FcResultMatch) {
        face.width = number;
    }
    FcBool variable = FcFalse;
    if (FcPatternGetBool(pattern, FC_VARIABLE, 0, &variable) == FcResultMatch) {
        face.variable = variable == FcTrue;
    }
    return face;
}

std::vector<FontFace> listFaces(const char* object, std::string_view value) {
    std::vector<FontFace> faces;
    const MutexLock held(lock());
    const Pattern pattern(FcPatternCreate());
    const ObjectSet objects = faceObjects();
    if (!pattern || !objects) {
        return faces;
    }
    if (object != nullptr) {
        const std::string text(value);
        FcPatternAddString(pattern.get(), object, reinterpret_cast<const FcChar8*>(text.c_str()));
    }
    const FontSet fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts) {
        return faces;
    }
    faces.reserve(static_cast<std::size_t>(fonts->nfont));
    for (int i = 0; i < fonts->nfont; ++i) {
        faces.push_back(faceOf(fonts->fonts[i]));
    }
    return faces;
}

std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

}  // namespace plimo::fontconfig
