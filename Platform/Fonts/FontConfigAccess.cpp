#include "Platform/Fonts/FontConfigAccess.hpp"

#include <optional>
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

// The values of one pattern object, as read while iterating over the pattern.
struct Values {
    FcPattern* pattern = nullptr;
    FcPatternIter iterator{};
    int count = 0;

    const FcChar8* text(int i) const {
        FcValue value;
        if (FcPatternIterGetValue(pattern, const_cast<FcPatternIter*>(&iterator), i, &value, nullptr) !=
                FcResultMatch ||
            value.type != FcTypeString) {
            return nullptr;
        }
        return value.u.s;
    }
    std::optional<double> number() const {
        FcValue value;
        if (FcPatternIterGetValue(pattern, const_cast<FcPatternIter*>(&iterator), 0, &value, nullptr) !=
            FcResultMatch) {
            return std::nullopt;
        }
        switch (value.type) {
        case FcTypeInteger: return value.u.i;
        case FcTypeDouble: return value.u.d;
        case FcTypeBool: return value.u.b;
        default: return std::nullopt;  // a variable font's range, among others
        }
    }
};

// The English one of the localised `names`, by the languages in `languages`, else
// the first.
std::string localisedText(const std::optional<Values>& names, const std::optional<Values>& languages) {
    if (!names || names->count == 0) {
        return {};
    }
    if (names->count > 1 && languages) {
        for (int i = 0; i < names->count && i < languages->count; ++i) {
            if (isEnglish(textOf(languages->text(i)))) {
                return textOf(names->text(i));
            }
        }
    }
    return textOf(names->text(0));
}

}  // namespace

Mutex& lock() {
    static Mutex* const mutex = new Mutex();  // never destroyed: fonts may be looked up during exit
    return *mutex;
}

ObjectSet faceObjects() {
    return ObjectSet(FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_POSTSCRIPT_NAME, FC_FILE,
                                      FC_INDEX, FC_FONTFORMAT, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_VARIABLE, nullptr));
}

FontFace faceOf(FcPattern* pattern) {
    // One pass over the pattern's objects rather than a look-up by name for each
    // field: listings read every installed face.
    std::optional<Values> family;
    std::optional<Values> familyLanguage;
    std::optional<Values> style;
    std::optional<Values> styleLanguage;
    FontFace face;
    FcPatternIter iterator;
    FcPatternIterStart(pattern, &iterator);
    if (!FcPatternIterIsValid(pattern, &iterator)) {
        return face;
    }
    do {
        // Only the localised names need their count; the rest take their first value.
        const Values values{pattern, iterator, 1};
        const auto counted = [&] { return Values{pattern, iterator, FcPatternIterValueCount(pattern, &iterator)}; };
        const std::string_view object = FcPatternIterGetObject(pattern, &iterator);
        if (object == FC_FAMILY) {
            family = counted();
        } else if (object == FC_FAMILYLANG) {
            familyLanguage = counted();
        } else if (object == FC_STYLE) {
            style = counted();
        } else if (object == FC_STYLELANG) {
            styleLanguage = counted();
        } else if (object == FC_POSTSCRIPT_NAME) {
            face.postScriptName = textOf(values.text(0));
        } else if (object == FC_FILE) {
            face.file = textOf(values.text(0));
        } else if (object == FC_FONTFORMAT) {
            face.format = textOf(values.text(0));
        } else if (object == FC_INDEX) {
            face.index = static_cast<int>(values.number().value_or(0));
        } else if (object == FC_SLANT) {
            face.slant = static_cast<int>(values.number().value_or(0));
        } else if (object == FC_WEIGHT) {
            face.weight = values.number().value_or(face.weight);
        } else if (object == FC_WIDTH) {
            face.width = values.number().value_or(face.width);
        } else if (object == FC_VARIABLE) {
            face.variable = values.number().value_or(0) != 0;
        }
    } while (FcPatternIterNext(pattern, &iterator));
    face.family = localisedText(family, familyLanguage);
    face.style = localisedText(style, styleLanguage);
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
    // Only the fonts on disk: a program's own application fonts (the font files of
    // text styles that the application loads to draw their samples) are not
    // installed, and a face among them must not read as installed.
    if (FcInitBringUptoDate() == FcFalse) {
        return faces;
    }
    FcFontSet* system = FcConfigGetFonts(nullptr, FcSetSystem);
    if (system == nullptr) {
        return faces;
    }
    const FontSet fonts(FcFontSetList(nullptr, &system, 1, pattern.get(), objects.get()));
    if (!fonts) {
        return faces;
    }
    faces.reserve(static_cast<std::size_t>(fonts->nfont));
    for (int i = 0; i < fonts->nfont; ++i) {
        faces.push_back(faceOf(fonts->fonts[i]));
    }
    return faces;
}

}  // namespace plimo::fontconfig
