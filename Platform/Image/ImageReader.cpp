#include "Platform/Image/ImageReader.hpp"

#include <array>
#include <fstream>
#include <system_error>
#include <type_traits>

#include "Platform/Files/FileSystem.hpp"
#include "Platform/Image/ExternalRenderer.hpp"
#include "Platform/Image/ImageLimits.hpp"
#include "Platform/Image/VipsRuntime.hpp"

namespace plimo {
namespace {

struct SourceRelease {
    void operator()(VipsSource* source) const { g_object_unref(source); }
};
using SourcePtr = std::unique_ptr<VipsSource, SourceRelease>;

// A libvips source over the input. Files go through a source rather than a file
// name, because libvips reads options from brackets in a file name ("x.png[...]")
// and a file name is outside data.
SourcePtr makeSource(const ImageInput& input) {
    vips::ensureStarted();
    VipsSource* source = std::visit(
        [](const auto& where) -> VipsSource* {
            if constexpr (std::is_same_v<std::decay_t<decltype(where)>, std::filesystem::path>) {
                return vips_source_new_from_file(where.c_str());
            } else {
                return vips_source_new_from_memory(where.data(), where.size());
            }
        },
        input.source);
    if (source == nullptr) {
        vips::clearError();
    }
    return SourcePtr(source);
}

// The source, when the loader libvips would pick for it is one we allow.
SourcePtr makeAllowedSource(const ImageInput& input) {
    SourcePtr source = makeSource(input);
    if (!source) {
        return nullptr;
    }
    const char* loader = vips_foreign_find_load_source(source.get());
    if (!vips::isAllowedLoader(loader)) {
        vips::clearError();
        return nullptr;
    }
    return source;
}

// The image opened lazily: the header is read, no pixel yet.
vips::ImagePtr openImage(const ImageInput& input, VipsAccess access) {
    const SourcePtr source = makeAllowedSource(input);
    if (!source) {
        return nullptr;
    }
    VipsImage* image = vips_image_new_from_source(source.get(), "", "access", access, "fail_on",
                                                  VIPS_FAIL_ON_TRUNCATED, nullptr);
    if (image == nullptr) {
        vips::clearError();
    }
    return vips::ImagePtr(image);
}

std::vector<std::uint8_t> wholeInput(const ImageInput& input) {
    if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&input.source)) {
        return {bytes->begin(), bytes->end()};
    }
    std::error_code error;
    return readFile(std::get<std::filesystem::path>(input.source), error);
}

// The last bytes of the input (all of it when shorter).
std::vector<std::uint8_t> tailOf(const ImageInput& input, std::size_t size) {
    if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&input.source)) {
        const std::size_t start = bytes->size() > size ? bytes->size() - size : 0;
        return {bytes->begin() + static_cast<std::ptrdiff_t>(start), bytes->end()};
    }
    std::ifstream file(std::get<std::filesystem::path>(input.source), std::ios::binary | std::ios::ate);
    const std::streamoff length = file.tellg();
    if (length < 0) {
        return {};
    }
    const std::streamoff start =
        length > static_cast<std::streamoff>(size) ? length - static_cast<std::streamoff>(size) : 0;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(length - start));
    file.seekg(start);
    file.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    return tail;
}

// Whether a JPEG's compressed data reaches its end marker. libvips' shrinking
// JPEG decoder does not always fail on a cut-off file, so this is checked here:
// after the last start-of-scan marker (FF DA) in the tail, or in a tail holding
// only compressed data, the end marker (FF D9) must follow. Inside compressed data
// a FF byte is only ever followed by 00 or a restart marker, so a cut-off file has
// no FF D9 there.
bool reachesJPEGEnd(const ImageInput& input) {
    const std::vector<std::uint8_t> tail = tailOf(input, 16 * 1024);
    std::size_t from = 0;
    for (std::size_t i = tail.size(); i >= 2; --i) {
        if (tail[i - 2] == 0xff && tail[i - 1] == 0xda) {
            from = i;
            break;
        }
    }
    for (std::size_t i = from; i + 1 < tail.size(); ++i) {
        if (tail[i] == 0xff && tail[i + 1] == 0xd9) {
            return true;
        }
    }
    return false;
}

bool isRaster(ImageFileType type) { return type != ImageFileType::pdf && type != ImageFileType::eps; }

}  // namespace

std::optional<ImageFileType> readImageFileType(const ImageInput& input) {
    if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&input.source)) {
        return sniffImageFileType(*bytes);
    }
    std::array<std::uint8_t, 16> head{};
    std::ifstream file(std::get<std::filesystem::path>(input.source), std::ios::binary);
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    return sniffImageFileType(std::span(head.data(), static_cast<std::size_t>(file.gcount())));
}

std::optional<ImageHeader> readImageHeader(const ImageInput& input) {
    const std::optional<ImageFileType> type = readImageFileType(input);
    if (!type || !isRaster(*type)) {
        return std::nullopt;
    }
    const vips::ImagePtr image = openImage(input, VIPS_ACCESS_SEQUENTIAL);
    if (!image) {
        return std::nullopt;
    }
    ImageHeader header;
    header.type = *type;
    header.pixelWidth = vips_image_get_width(image.get());
    header.pixelHeight = vips_image_get_height(image.get());
    if (!isAcceptableRasterSize(header.pixelWidth, header.pixelHeight)) {
        return std::nullopt;
    }
    int orientation = 0;
    if (vips_image_get_typeof(image.get(), VIPS_META_ORIENTATION) != 0 &&
        vips_image_get_int(image.get(), VIPS_META_ORIENTATION, &orientation) == 0 && orientation >= 1 &&
        orientation <= 8) {
        header.orientation = orientation;
    }
    const void* iptc = nullptr;
    std::size_t iptcLength = 0;
    if (vips_image_get_typeof(image.get(), VIPS_META_IPTC_NAME) != 0 &&
        vips_image_get_blob(image.get(), VIPS_META_IPTC_NAME, &iptc, &iptcLength) == 0 && iptc != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(iptc);
        header.iptc.assign(bytes, bytes + iptcLength);
    }
    vips::clearError();
    return header;
}

std::optional<Image> makeThumbnail(const ImageInput& input, int maxPixelSize, bool applyOrientation) {
    if (maxPixelSize <= 0) {
        return std::nullopt;
    }
    const std::optional<ImageFileType> type = readImageFileType(input);
    if (!type) {
        return std::nullopt;
    }
    if (*type == ImageFileType::pdf) {
        return renderPDFPage(wholeInput(input), maxPixelSize);
    }
    if (*type == ImageFileType::eps) {
        return renderEPS(wholeInput(input), maxPixelSize);
    }
    const std::optional<ImageHeader> header = readImageHeader(input);
    if (!header || (header->type == ImageFileType::jpeg && !reachesJPEGEnd(input))) {
        return std::nullopt;  // refused before any pixel is decoded
    }
    const SourcePtr source = makeAllowedSource(input);
    if (!source) {
        return std::nullopt;
    }
    VipsImage* thumbnail = nullptr;
    // The failure level goes to the loader through its option string: libvips 8.14
    // does not pass the thumbnail's own "fail_on" on to the loader.
    if (vips_thumbnail_source(source.get(), &thumbnail, maxPixelSize, "height", maxPixelSize, "size",
                              VIPS_SIZE_DOWN, "no_rotate", applyOrientation ? FALSE : TRUE, "option_string",
                              "fail_on=truncated", nullptr) != 0) {
        vips::clearError();
        return std::nullopt;
    }
    const vips::ImagePtr owned(thumbnail);
    return vips::toImage(owned.get());
}

std::optional<Image> decodeImage(const ImageInput& input, bool applyOrientation) {
    const std::optional<ImageFileType> type = readImageFileType(input);
    if (!type) {
        return std::nullopt;
    }
    if (*type == ImageFileType::pdf) {
        return renderPDFPage(wholeInput(input));
    }
    if (*type == ImageFileType::eps) {
        return renderEPS(wholeInput(input));
    }
    const std::optional<ImageHeader> header = readImageHeader(input);
    if (!header || (header->type == ImageFileType::jpeg && !reachesJPEGEnd(input))) {
        return std::nullopt;
    }
    // Turning an image needs random access to its pixels; a plain decode streams.
    vips::ImagePtr image = openImage(input, applyOrientation ? VIPS_ACCESS_RANDOM : VIPS_ACCESS_SEQUENTIAL);
    if (!image) {
        return std::nullopt;
    }
    if (applyOrientation) {
        VipsImage* turned = nullptr;
        if (vips_autorot(image.get(), &turned, nullptr) != 0) {
            vips::clearError();
            return std::nullopt;
        }
        image.reset(turned);
    }
    return vips::toImage(image.get());
}

}  // namespace plimo
