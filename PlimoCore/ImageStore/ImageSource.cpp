/*
 * Opens an image from a path, a URL text or bytes in memory by reading its header, and answers for
 * its size and keywords from the properties taken there. The makeImageSource functions give none
 * when the header cannot be read. Pixels are decoded only when the header lacks a width or height,
 * through source(), which turns the stored path or buffer back into an input.
 */
#include "PlimoCore/ImageStore/ImageSource.hpp"

#include <utility>

#include "Platform/Image/IPTCKeywords.hpp"
#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageReader.hpp"
#include "Platform/Net/PercentEncoding.hpp"

namespace plimo {
namespace {

ImageSourceProperties propertiesOf(const ImageHeader& header) {
    ImageSourceProperties properties;
    properties.type = header.type;
    properties.pixelWidth = header.pixelWidth;
    properties.pixelHeight = header.pixelHeight;
    properties.orientation = header.orientation;
    properties.iptc = header.iptc;
    return properties;
}

// The local path a URL text names: the path of "scheme://authority/path?query",
// percent-decoded; any other text is a path already.
std::filesystem::path localPathOf(const std::filesystem::path& url) {
    const std::string& text = url.native();
    const std::size_t scheme = text.find("://");
    if (scheme == std::string::npos || scheme == 0 || text.find('/') < scheme) {
        return url;
    }
    const std::size_t pathStart = text.find('/', scheme + 3);
    if (pathStart == std::string::npos) {
        return {};
    }
    const std::size_t pathEnd = text.find_first_of("?#", pathStart);
    return percentDecode(std::string_view(text).substr(pathStart, pathEnd - pathStart));
}

}  // namespace

ImageSource::ImageSource(ImageSourceProperties properties, std::filesystem::path file)
    : properties_(std::move(properties)), source_(std::move(file)) {}

ImageSource::ImageSource(ImageSourceProperties properties, std::shared_ptr<const std::vector<std::uint8_t>> bytes)
    : properties_(std::move(properties)), source_(std::move(bytes)) {}

ImageInput ImageSource::source() const {
    if (const auto* file = std::get_if<std::filesystem::path>(&source_)) {
        // Only the path is kept for a file, so the file must still be there when its pixels are
        // decoded.
        return ImageInput::file(*file);
    }
    return ImageInput::bytes(*std::get<std::shared_ptr<const std::vector<std::uint8_t>>>(source_));
}

Size ImageSource::pixelSize() const {
    if (properties_.pixelWidth && properties_.pixelHeight) {
        const double width = *properties_.pixelWidth;
        const double height = *properties_.pixelHeight;
        // Orientations 5 to 8 turn the image by a quarter, so the sides swap to give the size as
        // shown: 4000 × 3000 with orientation 6 gives 3000 × 4000.
        if (properties_.orientation && *properties_.orientation >= 5) {
            return {height, width};
        }
        return {width, height};
    }
    // This costs a decode on each call, since the measured size is not stored. An image that
    // cannot be decoded gives 0 × 0, which callers must expect before dividing by a side.
    const std::optional<Image> measured = decodeImage(source(), true);
    if (!measured) {
        return {0, 0};
    }
    return {static_cast<double>(measured->pixelWidth()), static_cast<double>(measured->pixelHeight())};
}

std::vector<std::string> ImageSource::keywords() const { return parseIPTCKeywords(properties_.iptc); }

std::optional<ImageSource> makeImageSource(const std::filesystem::path& url) {
    std::filesystem::path file = localPathOf(url);
    if (file.empty()) {
        return std::nullopt;
    }
    const std::optional<ImageHeader> header = readImageHeader(ImageInput::file(file));
    if (!header) {
        return std::nullopt;
    }
    return ImageSource(propertiesOf(*header), std::move(file));
}

std::optional<ImageSource> makeImageSource(std::vector<std::uint8_t> data) {
    // The shared buffer lets the source take over the bytes by moving a pointer, after the header
    // has been read from them.
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
    const std::optional<ImageHeader> header = readImageHeader(ImageInput::bytes(*bytes));
    if (!header) {
        return std::nullopt;
    }
    return ImageSource(propertiesOf(*header), std::move(bytes));
}

// any_cast matches the exact type, so a std::string gives none even when it names an image file;
// the caller must wrap it as a path. Bytes are copied, because the value stays with the caller.
std::optional<ImageSource> makeImageSourceFrom(const std::any& value) {
    if (const auto* path = std::any_cast<std::filesystem::path>(&value)) {
        return makeImageSource(*path);
    }
    if (const auto* bytes = std::any_cast<std::vector<std::uint8_t>>(&value)) {
        return makeImageSource(*bytes);
    }
    return std::nullopt;
}

}  // namespace plimo
