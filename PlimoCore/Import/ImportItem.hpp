// One thing about to become an asset: a file, bytes of a known kind, an object from
// the Sketch plug-in or a colour, examined completely when it is made: its content
// type (the bytes decide over the file name), size, SHA-1 digest, suggested name,
// dimensions, embedded keywords and extra metadata. Whatever cannot become an asset
// is refused then, so every ImportItem that exists is importable. Its preview is
// rendered only on request, once, in the background.
//
// Examining content is synchronous and shares nothing, so several items may be made
// at once on different threads. Afterwards an item belongs to one thread at a time,
// except that loadPreview() and its callback belong to the main thread.
#pragma once

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Image/Image.hpp"

#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Import/ImportSource.hpp"
#include "PlimoCore/Models/General/ContentType.hpp"
#include "PlimoCore/Utilities/Geometry.hpp"

namespace plimo {

class ImportBundle;

class ImportItem : public std::enable_shared_from_this<ImportItem> {
public:
    using Bytes = std::vector<std::uint8_t>;
    using PreviewCallback = std::function<void(const std::shared_ptr<ImportItem>&, const std::optional<Image>&)>;

    // What is imported; the cases in this order: bytes, a file, a Sketch object, a colour.
    class Content {
    public:
        using Value = std::variant<Bytes, std::filesystem::path, std::shared_ptr<const ImportBundle>, ColorValue>;

        explicit Content(Value value) : value_(std::move(value)) {}

        const Value& variant() const { return value_; }
        // The payload: the bytes (Bytes), the path (std::filesystem::path), the
        // bundle (std::shared_ptr<const ImportBundle>) or the colour (ColorValue).
        std::any value() const;
        // The bytes of the content: the bytes themselves, or the whole file read now
        // (none when it cannot be read or is 20 MiB or more); none for a bundle and
        // a colour.
        std::optional<Bytes> data() const;

    private:
        Value value_;
    };

    // Examines `source` and makes its item. Throws std::system_error with an
    // InternalError when it cannot become an asset:
    // - invalidFile: a bundle of another kind than the four Sketch kinds; a file of
    //   unknown type, whose attributes cannot be read, that is no regular file, or of
    //   20,971,520 bytes or more; a font while neither font feature is configured, a
    //   collection, a style-only font, bytes that are no font or a font without
    //   family or full name; contents that cannot be read, EPS or SVG that does not
    //   parse, an image the image layer does not open (one too large to decode
    //   included);
    // - fileTooBig: data above 20,971,520 bytes, or a file that grew above it;
    // - invalidAssetDimensions: an SVG, EPS or image with both sides 0, or with a
    //   side that is negative or not finite.
    // A colour never fails. A symbolic link is followed to its target first (the
    // name then comes from the target); a broken link fails at its attributes.
    static std::shared_ptr<ImportItem> make(const ImportSource::Source& source);

    ImportItem(const ImportItem&) = delete;
    ImportItem& operator=(const ImportItem&) = delete;

    const Content& content() const { return content_; }
    const ContentType& type() const { return type_; }
    // The file's size, the data's length or the bundle's size; 0 for a colour.
    std::uint64_t fileSize() const { return fileSize_; }
    // The SHA-1 digest of the bytes in lower-case hexadecimal, the colour's hash
    // text, or "" for a bundle.
    const std::optional<std::string>& fileHash() const { return fileHash_; }
    // Replaces the digest: asset creation and replacement store a bundle's archive
    // digest here once they have written the archive.
    void setFileHash(std::string hash) { fileHash_ = std::move(hash); }
    // Extra metadata for the asset ("font" for a font), or none.
    const std::optional<nlohmann::json::object_t>& meta() const { return meta_; }

    // The path of a file content, the colour of a colour content, the bundle of a
    // bundle content; none (nullptr) for the other cases.
    std::optional<std::filesystem::path> url() const;
    std::optional<ColorValue> color() const;
    std::shared_ptr<const ImportBundle> bundle() const;

    // Stores `value` under `key` in meta (made empty when none), or removes the key
    // for none.
    void add(const std::optional<nlohmann::json>& value, const std::string& key);

    // "ImportItem type: <type>, size : <bytes> dims: <w>x<h>) ".
    std::string description() const;

    // Asks for the preview: the longer side `size` (pixels; points for SVG). The
    // first call starts rendering at that size in the background; a call while it
    // renders replaces the waiting callback (none clears it), its size is ignored;
    // a call after it finished calls back at once with the same image. The waiting
    // callback is called once, on the main thread; no image when none could be made
    // (a colour, a font, unreadable bytes). Requires: on the main thread.
    void loadPreview(double size, PreviewCallback callback);

    // The suggested asset name; none for data and for a font.
    std::optional<std::string> name;
    // Pixel size of images and PDF pages, points of EPS and SVG, the bundle's own;
    // (0, 0) for fonts and colours.
    Size dimensions;
    // Embedded image keywords joined with ","; "" for an image without any; none for
    // other kinds.
    std::optional<std::string> keywords;

private:
    enum class PreviewStatus { pending, processing, finished };

    ImportItem(Content content, ContentType type) : content_(std::move(content)), type_(type) {}

    // The examinations of make(), by kind.
    void readContent();
    void readFont();
    void readVector();
    void readImage();
    void checkDimensions() const;

    // Rendering on a background thread, and the hand-over on the main thread.
    void renderPreview(double size);
    void storePreview(std::optional<Image> image);

    const Content content_;
    ContentType type_;
    std::uint64_t fileSize_ = 0;
    std::optional<std::string> fileHash_;
    std::optional<nlohmann::json::object_t> meta_;

    std::optional<Image> preview_;     // written once while rendering, read afterwards on the main thread
    PreviewCallback previewCallback_;  // main thread only
    PreviewStatus previewStatus_ = PreviewStatus::pending;  // main thread only
};

// The variant word of a font: its full name without a leading family name, trimmed
// of blanks and hyphens; failing that, the last "-" piece of the full name; none
// when neither differs from the full name. ("Nova Sans", "Nova Sans Demi Bold")
// gives "Demi Bold", ("Nova", "Nova-Regular") "Regular".
std::optional<std::string> fontVariant(std::string_view family, std::string_view fullName);

}  // namespace plimo
