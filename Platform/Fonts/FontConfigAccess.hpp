// Shared by the fontconfig users of Platform/Fonts and by no one else: the one lock
// that every fontconfig call takes, owners of fontconfig's objects, and the reading
// of a listed pattern into a FontFace.
//
// The lock exists because a refresh (FcInitReinitialize) replaces fontconfig's
// current configuration, and with it the font sets that a listing or match running
// on another thread is reading.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "Platform/Fonts/FontLookup.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo::fontconfig {

// Held around every call into fontconfig, from the first to the last use of the
// objects that call hands out.
Mutex& lock();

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
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ObjectSet = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;

// The objects a listing asks for so that faceOf() can fill every field.
// Requires: lock() held.
ObjectSet faceObjects();

// The face a listed or matched pattern describes. Of several localised family and
// style names the English one is taken, else the first.
// Requires: lock() held.
FontFace faceOf(FcPattern* pattern);

// The faces of one FcFontList over the current configuration: those whose
// `object` (FC_FAMILY, FC_POSTSCRIPT_NAME) matches `value` as fontconfig compares
// (ignoring case, and for families blanks), or every installed face when `object`
// is null. Takes lock() itself.
std::vector<FontFace> listFaces(const char* object = nullptr, std::string_view value = {});

}  // namespace plimo::fontconfig
