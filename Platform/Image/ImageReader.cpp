#include "Platform/Image/ImageReader.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>
#include <type_traits>
#include <utility>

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
    VipsImage* image =
        vips_image_new_from_source(source.get(), "", "access", access, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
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

// Reads the input from the start, byte by byte, through a buffer, so a large file
// is never held whole.
class ByteStream {
public:
    explicit ByteStream(const ImageInput& input) {
        if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&input.source)) {
            memory_ = *bytes;
        } else {
            file_.open(std::get<std::filesystem::path>(input.source), std::ios::binary);
            buffer_.resize(64 * 1024);
        }
    }
    // The next byte, or -1 at the end.
    int next() {
        if (position_ == memory_.size() && !refill()) {
            return -1;
        }
        return memory_[position_++];
    }
    // Moves to the next FF byte and reads it; false at the end.
    bool nextMarkerByte() {
        for (;;) {
            const std::span<const std::uint8_t> rest = memory_.subspan(position_);
            if (const void* found = std::memchr(rest.data(), 0xff, rest.size())) {
                position_ += static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - rest.data()) + 1;
                return true;
            }
            position_ = memory_.size();
            if (!refill()) {
                return false;
            }
        }
    }
    bool skip(std::size_t count) {
        while (count > 0) {
            if (position_ == memory_.size() && !refill()) {
                return false;
            }
            const std::size_t step = std::min(count, memory_.size() - position_);
            position_ += step;
            count -= step;
        }
        return true;
    }

private:
    bool refill() {
        if (!file_.is_open() || !file_) {
            return false;
        }
        file_.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(buffer_.size()));
        memory_ = std::span(buffer_.data(), static_cast<std::size_t>(file_.gcount()));
        position_ = 0;
        return !memory_.empty();
    }

    std::ifstream file_;
    std::vector<std::uint8_t> buffer_;
    std::span<const std::uint8_t> memory_;
    std::size_t position_ = 0;
};

// Whether a JPEG's data reaches its end-of-image marker. libvips' shrinking JPEG
// decoder does not always fail on a cut-off file, so the structure is walked here:
// segments by their lengths, compressed data up to the next marker that is neither
// a stuffed zero nor a restart. Whatever follows the end marker (some cameras
// append a video) is not read.
bool reachesJPEGEnd(const ImageInput& input) {
    ByteStream stream(input);
    if (stream.next() != 0xff || stream.next() != 0xd8) {
        return false;
    }
    int marker = -1;  // a marker already read by the compressed-data scan
    for (;;) {
        if (marker < 0) {
            int byte = stream.next();
            if (byte != 0xff) {
                return false;  // segments follow one another without gaps
            }
            while (byte == 0xff) {
                byte = stream.next();  // fill bytes
            }
            marker = byte;
        }
        const int current = std::exchange(marker, -1);
        if (current < 0) {
            return false;
        }
        if (current == 0xd9) {
            return true;
        }
        if (current == 0x01 || (current >= 0xd0 && current <= 0xd7)) {
            continue;  // markers without a length
        }
        const int high = stream.next();
        const int low = stream.next();
        if (low < 0 || ((high << 8) | low) < 2 || !stream.skip(static_cast<std::size_t>(((high << 8) | low) - 2))) {
            return false;
        }
        if (current != 0xda) {
            continue;
        }
        // Compressed data after a start of scan.
        for (;;) {
            if (!stream.nextMarkerByte()) {
                return false;
            }
            int byte = 0xff;
            while (byte == 0xff) {
                byte = stream.next();
            }
            if (byte < 0) {
                return false;
            }
            if (byte != 0x00 && !(byte >= 0xd0 && byte <= 0xd7)) {
                marker = byte;
                break;
            }
        }
    }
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
    if (vips_thumbnail_source(source.get(), &thumbnail, maxPixelSize, "height", maxPixelSize, "size", VIPS_SIZE_DOWN,
                              "no_rotate", applyOrientation ? FALSE : TRUE, "option_string", "fail_on=truncated",
                              nullptr) != 0) {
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
    const vips::ImagePtr image = vips::openRaster(input, applyOrientation);
    return image ? vips::toImage(image.get()) : std::nullopt;
}

vips::ImagePtr vips::openRaster(const ImageInput& input, bool applyOrientation) {
    const std::optional<ImageHeader> header = readImageHeader(input);
    if (!header || (header->type == ImageFileType::jpeg && !reachesJPEGEnd(input))) {
        return nullptr;
    }
    // Turning an image needs random access to its pixels, which decodes it whole
    // at the first read; an upright one streams.
    const bool turn = applyOrientation && header->orientation.value_or(1) != 1;
    ImagePtr image = openImage(input, turn ? VIPS_ACCESS_RANDOM : VIPS_ACCESS_SEQUENTIAL);
    if (!image || !turn) {
        return image;
    }
    VipsImage* turned = nullptr;
    if (vips_autorot(image.get(), &turned, nullptr) != 0) {
        clearError();
        return nullptr;
    }
    return ImagePtr(turned);
}

}  // namespace plimo
