#include "Platform/Fonts/FontFileType.hpp"

#include <string_view>

#include "Platform/Text/AsciiCase.hpp"

namespace plimo {

namespace {

// The extension of the file name at the end of `path`, with its full stop ("" for
// none), as std::filesystem reads it but without parsing the whole path: listings
// ask this of every installed face.
std::string_view extensionOf(std::string_view path) {
    const std::string_view name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..") {
        return {};
    }
    return name.substr(dot);
}

}  // namespace

std::string_view fontFileType(const FontFace& face) {
    if (face.file.empty()) {
        return {};
    }
    const std::string extension = asciiLowercased(extensionOf(face.file));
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
        return kOpenTypeFontType;
    }
    if (extension == ".ttf" && (trueType || unknownFormat)) {
        return kTrueTypeFontType;
    }
    if (extension == ".ttf" && cff) {
        return kOpenTypeFontType;
    }
    if (face.format == "Type 1" || extension == ".pfa" || extension == ".pfb" || extension == ".t1") {
        return "com.adobe.postscript-font";
    }
    return "public.font";
}

bool isSupportedFontType(std::string_view type) { return type == kOpenTypeFontType || type == kTrueTypeFontType; }

}  // namespace plimo
