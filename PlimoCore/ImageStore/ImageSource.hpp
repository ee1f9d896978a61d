// An image file opened for measuring: what its header says (container type, pixel
// size, orientation, IPTC block) read without decoding pixels, and the file or
// bytes themselves, kept so that callers can make thumbnails from it.
//
// Only PNG, JPEG, GIF and TIFF make a source; a raster whose header declares more
// than 100 megapixels or a side above 32,768 pixels makes none, so imports refuse
// it before anything is decoded. A value: copies share the bytes. Any thread.
#pragma once

#include <any>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Image/ImageFileType.hpp"
#include "Platform/Image/ImageInput.hpp"

#include "PlimoCore/Utilities/Geometry.hpp"

namespace plimo {

// What the header of the first image gave.
struct ImageSourceProperties {
    ImageFileType type = ImageFileType::png;
    std::optional<double> pixelWidth;
    std::optional<double> pixelHeight;
    std::optional<int> orientation;  // EXIF, 1 to 8
    std::vector<std::uint8_t> iptc;  // the IPTC block as stored, or empty
};

class ImageSource {
public:
    ImageSource(ImageSourceProperties properties, std::filesystem::path file);
    ImageSource(ImageSourceProperties properties, std::shared_ptr<const std::vector<std::uint8_t>> bytes);

    const ImageSourceProperties& properties() const { return properties_; }

    // The file or bytes, for the image layer's thumbnail and decode functions.
    // Bytes stay valid as long as this source (or a copy) lives.
    ImageInput source() const;

    // The pixel size with the orientation applied: width and height swapped for
    // orientations 5 to 8 (a quarter turn). When the header lacks a side, the
    // image is decoded, turned upright and measured; (0, 0) when that fails.
    Size pixelSize() const;

    // The IPTC keywords in stored order; empty without any.
    std::vector<std::string> keywords() const;

private:
    ImageSourceProperties properties_;
    std::variant<std::filesystem::path, std::shared_ptr<const std::vector<std::uint8_t>>> source_;
};

// A source for the file at `url`. A "file://" URL, or a URL of another scheme, is
// read as the local file at its path. None when the file cannot be read or is no
// image the layer decodes (see above).
std::optional<ImageSource> makeImageSource(const std::filesystem::path& url);

// A source for `data`, which it keeps.
std::optional<ImageSource> makeImageSource(std::vector<std::uint8_t> data);

// A source for an import item's contents: a path (std::filesystem::path) goes to
// the first form, bytes (std::vector<std::uint8_t>) to the second; any other value
// gives none.
std::optional<ImageSource> makeImageSourceFrom(const std::any& value);

}  // namespace plimo
