#include "Platform/Image/ImageReader.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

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

// The file of a path input held open for one call: every step reads it again
// through the descriptor's /proc name, so a file renamed or replaced meanwhile
// (a new asset's original gets its new name once it is pushed) is still the one
// read, from the first byte to the last.
class PinnedFile {
public:
    explicit PinnedFile(const ImageInput& input) : input_(input) {
        if (const auto* path = std::get_if<std::filesystem::path>(&input.source)) {
            descriptor_ = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor_ >= 0) {
                input_ = ImageInput::file("/proc/self/fd/" + std::to_string(descriptor_));
            }
        }
    }
    ~PinnedFile() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    PinnedFile(const PinnedFile&) = delete;
    PinnedFile& operator=(const PinnedFile&) = delete;
    const ImageInput& input() const { return input_; }

private:
    ImageInput input_;
    int descriptor_ = -1;
};

// Notes in `failure`, when given, which step refused the input and libvips' own
// text for it, so that a log can say why an image did not load.
void noteFailure(std::string* failure, std::string_view step, std::string_view detail = {}) {
    std::string vipsText = vips::takeError();
    if (failure == nullptr) {
        return;
    }
    *failure = std::string(step);
    for (std::string_view part : {detail, std::string_view(vipsText)}) {
        if (!part.empty()) {
            *failure += ": ";
            *failure += part;
        }
    }
}

// A libvips source over the input. Files go through a source rather than a file
// name, because libvips reads options from brackets in a file name ("x.png[...]")
// and a file name is outside data.
SourcePtr makeSource(const ImageInput& input, std::string* failure) {
    vips::ensureStarted();
    const auto* path = std::get_if<std::filesystem::path>(&input.source);
    if (path == nullptr) {
        const auto& bytes = std::get<std::span<const std::uint8_t>>(input.source);
        VipsSource* source = vips_source_new_from_memory(bytes.data(), bytes.size());
        if (source == nullptr) {
            noteFailure(failure, "source refused");
        }
        return SourcePtr(source);
    }
    // A source over a descriptor, never over the name: libvips closes a named file
    // between the header and the pixels and opens the name again, which may by then
    // be another file. The source keeps a duplicate of the descriptor, so an image
    // read lazily stays with its own file however long it lives.
    const int descriptor = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        noteFailure(failure, "file unreadable", std::error_code(errno, std::generic_category()).message());
        return nullptr;
    }
    VipsSource* source = vips_source_new_from_descriptor(descriptor);
    ::close(descriptor);
    if (source == nullptr) {
        noteFailure(failure, "source refused");
    }
    return SourcePtr(source);
}

// The source, when the loader libvips would pick for it is one we allow.
SourcePtr makeAllowedSource(const ImageInput& input, std::string* failure = nullptr) {
    SourcePtr source = makeSource(input, failure);
    if (!source) {
        return nullptr;
    }
    const char* loader = vips_foreign_find_load_source(source.get());
    if (loader == nullptr) {
        noteFailure(failure, "no loader");
        return nullptr;
    }
    if (!vips::isAllowedLoader(loader)) {
        noteFailure(failure, "loader not allowed", loader);
        return nullptr;
    }
    return source;
}

// The image opened lazily: the header is read, no pixel yet.
vips::ImagePtr openImage(const ImageInput& input, VipsAccess access, std::string* failure = nullptr) {
    const SourcePtr source = makeAllowedSource(input, failure);
    if (!source) {
        return nullptr;
    }
    VipsImage* image =
        vips_image_new_from_source(source.get(), "", "access", access, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
    if (image == nullptr) {
        noteFailure(failure, "header unreadable");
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
            // Stray bytes before a marker (some writers leave two after an EXIF
            // block) are skipped, as libjpeg skips them when it decodes.
            if (!stream.nextMarkerByte()) {
                return false;
            }
            int byte = 0xff;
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

// What the header of `image`, opened from a file of `type`, says; none beyond the
// raster bounds.
std::optional<ImageHeader> headerOf(VipsImage* image, ImageFileType type) {
    ImageHeader header;
    header.type = type;
    header.pixelWidth = vips_image_get_width(image);
    header.pixelHeight = vips_image_get_height(image);
    if (!isAcceptableRasterSize(header.pixelWidth, header.pixelHeight)) {
        return std::nullopt;
    }
    int orientation = 0;
    if (vips_image_get_typeof(image, VIPS_META_ORIENTATION) != 0 &&
        vips_image_get_int(image, VIPS_META_ORIENTATION, &orientation) == 0 && orientation >= 1 && orientation <= 8) {
        header.orientation = orientation;
    }
    const void* iptc = nullptr;
    std::size_t iptcLength = 0;
    if (vips_image_get_typeof(image, VIPS_META_IPTC_NAME) != 0 &&
        vips_image_get_blob(image, VIPS_META_IPTC_NAME, &iptc, &iptcLength) == 0 && iptc != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(iptc);
        header.iptc.assign(bytes, bytes + iptcLength);
    }
    vips::clearError();
    return header;
}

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

namespace {

std::optional<ImageHeader> readRasterHeader(const ImageInput& input, ImageFileType type, std::string* failure) {
    const vips::ImagePtr image = openImage(input, VIPS_ACCESS_SEQUENTIAL, failure);
    if (!image) {
        return std::nullopt;
    }
    std::optional<ImageHeader> header = headerOf(image.get(), type);
    if (!header && failure != nullptr) {
        *failure = "size beyond the raster bounds: " + std::to_string(vips_image_get_width(image.get())) + "x" +
                   std::to_string(vips_image_get_height(image.get()));
    }
    return header;
}

}  // namespace

std::optional<ImageHeader> readImageHeader(const ImageInput& original) {
    const PinnedFile pinned(original);
    const ImageInput& input = pinned.input();
    const std::optional<ImageFileType> type = readImageFileType(input);
    if (!type || !isRaster(*type)) {
        return std::nullopt;
    }
    return readRasterHeader(input, *type, nullptr);
}

std::optional<Image> makeThumbnail(const ImageInput& original, int maxPixelSize, bool applyOrientation,
                                   std::string* failure) {
    const PinnedFile pinned(original);
    const ImageInput& input = pinned.input();
    if (maxPixelSize <= 0) {
        noteFailure(failure, "no size");
        return std::nullopt;
    }
    const std::optional<ImageFileType> type = readImageFileType(input);
    if (!type) {
        noteFailure(failure, "no image type in the first bytes");
        return std::nullopt;
    }
    if (*type == ImageFileType::pdf) {
        return renderPDFPage(wholeInput(input), maxPixelSize);
    }
    if (*type == ImageFileType::eps) {
        return renderEPS(wholeInput(input), maxPixelSize);
    }
    const std::optional<ImageHeader> header = readRasterHeader(input, *type, failure);
    if (!header) {
        return std::nullopt;  // refused before any pixel is decoded
    }
    if (header->type == ImageFileType::jpeg && !reachesJPEGEnd(input)) {
        noteFailure(failure, "JPEG data does not reach its end marker");
        return std::nullopt;
    }
    const SourcePtr source = makeAllowedSource(input, failure);
    if (!source) {
        return std::nullopt;
    }
    VipsImage* thumbnail = nullptr;
    // The failure level goes to the loader through its option string: libvips 8.14
    // does not pass the thumbnail's own "fail_on" on to the loader.
    if (vips_thumbnail_source(source.get(), &thumbnail, maxPixelSize, "height", maxPixelSize, "size", VIPS_SIZE_DOWN,
                              "no_rotate", applyOrientation ? FALSE : TRUE, "option_string", "fail_on=truncated",
                              nullptr) != 0) {
        noteFailure(failure, "thumbnail refused");
        return std::nullopt;
    }
    const vips::ImagePtr owned(thumbnail);
    std::optional<Image> image = vips::toImage(owned.get());
    if (!image) {
        noteFailure(failure, "pixels undecodable");
    }
    return image;
}

std::optional<Image> decodeImage(const ImageInput& original, bool applyOrientation) {
    const PinnedFile pinned(original);
    const ImageInput& input = pinned.input();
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

vips::ImagePtr vips::openRaster(const ImageInput& original, bool applyOrientation) {
    const PinnedFile pinned(original);
    const ImageInput& input = pinned.input();
    const std::optional<ImageFileType> type = readImageFileType(input);
    if (!type || !isRaster(*type)) {
        return nullptr;
    }
    // The image opened for its header streams its pixels when it needs no turning.
    ImagePtr image = openImage(input, VIPS_ACCESS_SEQUENTIAL);
    const std::optional<ImageHeader> header = image ? headerOf(image.get(), *type) : std::nullopt;
    if (!header || (header->type == ImageFileType::jpeg && !reachesJPEGEnd(input))) {
        return nullptr;
    }
    // Turning an image needs random access to its pixels, which decodes it whole
    // at the first read.
    if (!applyOrientation || header->orientation.value_or(1) == 1) {
        return image;
    }
    image = openImage(input, VIPS_ACCESS_RANDOM);
    if (!image) {
        return nullptr;
    }
    VipsImage* turned = nullptr;
    if (vips_autorot(image.get(), &turned, nullptr) != 0) {
        clearError();
        return nullptr;
    }
    return ImagePtr(turned);
}

}  // namespace plimo
