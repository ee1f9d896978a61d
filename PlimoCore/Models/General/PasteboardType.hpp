// The pasteboard type identifiers that the framework and the application read and
// write, and the orders in which the application prefers them when it reads.
#pragma once

#include <string_view>
#include <vector>

namespace plimo {

struct PasteboardType {
    // Our own kinds.
    static constexpr std::string_view plimoItem = "com.plimoapp.item";
    static constexpr std::string_view sketchPlugin = "com.plimoapp.sketch";
    static constexpr std::string_view dragInsert = "com.plimoapp.drag-insert";
    // System kinds.
    static constexpr std::string_view svg = "public.svg-image";
    static constexpr std::string_view eps = "com.adobe.encapsulated-postscript";
    static constexpr std::string_view jpg = "public.jpeg";
    static constexpr std::string_view gif = "com.compuserve.gif";
    static constexpr std::string_view url = "public.url";
    static constexpr std::string_view fileName = "public.file-url";
    static constexpr std::string_view fileNames = "NSFilenamesPboardType";
    static constexpr std::string_view ttf = "public.truetype-ttf-font";
    static constexpr std::string_view otf = "public.opentype-font";
    static constexpr std::string_view ttc = "public.truetype-collection-font";
    static constexpr std::string_view woff = "public.font.woff";
    static constexpr std::string_view pdf = "com.adobe.pdf";
    static constexpr std::string_view png = "public.png";
    static constexpr std::string_view tiff = "public.tiff";
    static constexpr std::string_view string = "public.utf8-plain-text";
    static constexpr std::string_view color = "com.apple.cocoa.pasteboard.color";
    static constexpr std::string_view rtf = "public.rtf";
    static constexpr std::string_view rtfd = "com.apple.flat-rtfd";
    static constexpr std::string_view font = "com.apple.cocoa.pasteboard.character-formatting";

    // plimoItem, dragInsert, svg, pdf, eps, png, jpg, gif, fileName, url, string, tiff.
    static const std::vector<std::string_view>& preferred();
    // The same without dragInsert.
    static const std::vector<std::string_view>& externalPreferred();
};

}  // namespace plimo
