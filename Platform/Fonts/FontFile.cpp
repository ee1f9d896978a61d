#include "Platform/Fonts/FontFile.hpp"

#include <memory>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace plimo {

namespace {

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

std::string textOf(const char* value) { return value == nullptr ? std::string() : std::string(value); }

}  // namespace

std::optional<FontFace> readFontFile(const std::filesystem::path& file, int index) {
    if (index < 0) {
        return std::nullopt;
    }
    // A library per call: FreeType objects must not be shared across threads
    // unguarded, and reading a font file is rare enough that the set-up cost is lost
    // in the file read.
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        return std::nullopt;
    }
    const std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(rawLibrary);

    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), file.c_str(), index, &rawFace) != 0) {
        return std::nullopt;
    }
    const std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);

    FontFace result;
    result.family = textOf(face->family_name);
    result.style = textOf(face->style_name);
    result.postScriptName = textOf(FT_Get_Postscript_Name(face.get()));
    result.file = file.string();
    result.index = index;
    return result;
}

}  // namespace plimo
