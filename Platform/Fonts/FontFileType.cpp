#include "Platform/Fonts/FontFileType.hpp"

#include <filesystem>

#include "Platform/Fonts/FontConfigAccess.hpp"

namespace plimo {

std::string fontFileType(const FontFace& face) {
    if (face.file.empty()) {
        return {};
    }
    const std::string extension =
        fontconfig::asciiLowercased(std::filesystem::path(face.file).extension().string());
    // The bits above the lowest 16 number a variable font's named instance, which
    // says nothing about the file holding more than one face.
    const bool laterFace = (face.index & 0xFFFF) != 0;
    if (laterFace || extension == ".ttc" || extension == ".otc") {
        return "public.truetype-collection-font";
    }
    if (extension == ".woff") {
        return "org.w3.woff";
    }
    if (extension == ".woff2") {
        return "org.w3.woff2";
    }
    const bool trueType = face.format == "TrueType";
    const bool cff = face.format == "CFF";
    const bool unknownFormat = face.format.empty();
    if (extension == ".otf" && (trueType || cff || unknownFormat)) {
        return std::string(kOpenTypeFontType);
    }
    if (extension == ".ttf" && (trueType || unknownFormat)) {
        return std::string(kTrueTypeFontType);
    }
    if (extension == ".ttf" && cff) {
        return std::string(kOpenTypeFontType);
    }
    if (face.format == "Type 1" || extension == ".pfa" || extension == ".pfb" || extension == ".t1") {
        return "com.adobe.postscript-font";
    }
    return "public.font";
}

bool isSupportedFontType(std::string_view type) {
    return type == kOpenTypeFontType || type == kTrueTypeFontType;
}

}  // namespace plimo
