// The kind of a piece of content while it is imported: a file, pasteboard data, a
// Sketch object or a font, with the asset type that will store it and the extension
// of its file. Made from a word, an extension or a type identifier, or from a file by
// its content; never fails: what it does not know is `unknown`. A plain value; any
// thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "PlimoCore/Models/General/AssetType.hpp"

namespace plimo {

class ContentType {
public:
    enum class Kind { vector, raster, sketch, textStyle, document, color, unknown };
    enum class VectorType { svg, eps };
    enum class RasterType { jpg, png, tiff, gif };
    enum class SketchType { layer, symbol, textStyle, layerStyle };
    enum class FontType { otf, ttf, ttc, woff, woff2, styleOnly };
    enum class DocumentType { pdf };

    ContentType() = default;  // unknown
    static ContentType vector(VectorType type) { return ContentType(Kind::vector, static_cast<int>(type)); }
    static ContentType raster(RasterType type) { return ContentType(Kind::raster, static_cast<int>(type)); }
    static ContentType sketch(SketchType type) { return ContentType(Kind::sketch, static_cast<int>(type)); }
    static ContentType textStyle(FontType type) { return ContentType(Kind::textStyle, static_cast<int>(type)); }
    static ContentType document() { return ContentType(Kind::document, 0); }
    static ContentType color() { return ContentType(Kind::color, 0); }

    // From a word: an extension or type word (case-insensitive: "JPEG", "Text Style",
    // "sketch_layer_style"), else a type identifier and the identifiers it conforms
    // to ("public.png"). Never colour; WOFF only by its words.
    explicit ContentType(std::string_view text);
    // From a file: its type identifier detected by content, else its extension.
    static ContentType fromFile(const std::filesystem::path& path);

    Kind kind() const { return kind_; }
    VectorType vectorType() const { return static_cast<VectorType>(subtype_); }
    RasterType rasterType() const { return static_cast<RasterType>(subtype_); }
    SketchType sketchType() const { return static_cast<SketchType>(subtype_); }
    FontType fontType() const { return static_cast<FontType>(subtype_); }

    AssetType assetType() const;
    std::string_view fileExtension() const;

    friend bool operator==(const ContentType&, const ContentType&) = default;

private:
    ContentType(Kind kind, int subtype) : kind_(kind), subtype_(subtype) {}

    Kind kind_ = Kind::unknown;
    int subtype_ = 0;  // the sub-kind of vector, raster, sketch and textStyle
};

}  // namespace plimo
