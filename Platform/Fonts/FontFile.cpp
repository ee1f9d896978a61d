#include "Platform/Fonts/FontFile.hpp"

#include <memory>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

namespace plimo {

namespace {

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

std::string textOf(const char* value) { return value == nullptr ? std::string() : std::string(value); }

void appendUTF8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A name table entry as UTF-8: UTF-16BE for the Unicode and Windows platforms, and
// the single-byte Mac Roman entries taken as Latin-1 (the names fonts use there are
// ASCII). Unpaired surrogates become U+FFFD.
std::string decodeName(const FT_SfntName& name) {
    std::string out;
    if (name.platform_id == TT_PLATFORM_MACINTOSH) {
        for (FT_UInt i = 0; i < name.string_len; ++i) {
            appendUTF8(out, name.string[i]);
        }
        return out;
    }
    for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
        char32_t unit = static_cast<char32_t>((name.string[i] << 8) | name.string[i + 1]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < name.string_len) {
            const char32_t low = static_cast<char32_t>((name.string[i + 2] << 8) | name.string[i + 3]);
            if (low >= 0xDC00 && low < 0xE000) {
                appendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUTF8(out, unit >= 0xD800 && unit < 0xE000 ? U'\uFFFD' : unit);
    }
    return out;
}

// The full name (ID 4): the English entry of the Windows or Unicode platform, then
// the Mac Roman English one, then the first one the table has; "" without any.
std::string fullNameOf(FT_Face face) {
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    std::string first;
    std::string macEnglish;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_FULL_NAME) {
            continue;
        }
        const bool english =
            (name.platform_id == TT_PLATFORM_MICROSOFT && name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES) ||
            (name.platform_id == TT_PLATFORM_APPLE_UNICODE);
        if (english) {
            return decodeName(name);
        }
        if (name.platform_id == TT_PLATFORM_MACINTOSH && name.language_id == TT_MAC_LANGID_ENGLISH &&
            macEnglish.empty()) {
            macEnglish = decodeName(name);
        } else if (first.empty()) {
            first = decodeName(name);
        }
    }
    return macEnglish.empty() ? first : macEnglish;
}

template <typename Open>
std::optional<FontFace> readFace(int index, Open&& open) {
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
    if (open(library.get(), &rawFace) != 0) {
        return std::nullopt;
    }
    const std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);

    FontFace result;
    result.family = textOf(face->family_name);
    result.style = textOf(face->style_name);
    result.postScriptName = textOf(FT_Get_Postscript_Name(face.get()));
    result.fullName = fullNameOf(face.get());
    result.faceCount = static_cast<int>(face->num_faces);
    result.index = index;
    return result;
}

}  // namespace

std::optional<FontFace> readFontFile(const std::filesystem::path& file, int index) {
    std::optional<FontFace> face = readFace(
        index, [&](FT_Library library, FT_Face* out) { return FT_New_Face(library, file.c_str(), index, out); });
    if (face) {
        face->file = file.string();
    }
    return face;
}

std::optional<FontFace> readFontData(std::span<const std::uint8_t> bytes, int index) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    return readFace(index, [&](FT_Library library, FT_Face* out) {
        return FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), index, out);
    });
}

}  // namespace plimo
