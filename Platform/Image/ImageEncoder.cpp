/*
 * Turns pictures into file bytes with libvips, from two starting points that meet in saved().
 * encodeImage() begins with pixels in memory; transcodeImage() begins with an input and passes on
 * a pipeline, so a raster is decoded as the encoder asks for it. A PDF or EPS input goes through
 * decodeImage() and encodeImage() instead.
 */
#include "Platform/Image/ImageEncoder.hpp"

#include <atomic>

#include "Platform/Image/ImageReader.hpp"
#include "Platform/Image/VipsRuntime.hpp"

namespace plimo {
namespace {

constexpr int kJpegQuality = 90;

// Returns 0 on success, as libvips does, and the caller then owns `*buffer`. The nullptr closing
// each call ends libvips' variable argument list.
int save(VipsImage* image, ImageFileType type, void** buffer, std::size_t* length) {
    switch (type) {
    case ImageFileType::png: return vips_pngsave_buffer(image, buffer, length, nullptr);
    case ImageFileType::jpeg: {
        VipsArrayDouble* white = vips_array_double_newv(1, 255.0);
        VipsImage* flat = nullptr;
        const int failed = vips_flatten(image, &flat, "background", white, nullptr);
        // Released before the result is tested, so that the failure path does not leak it.
        vips_area_unref(VIPS_AREA(white));
        if (failed != 0) {
            return failed;
        }
        const vips::ImagePtr flattened(flat);
        return vips_jpegsave_buffer(flattened.get(), buffer, length, "Q", kJpegQuality, nullptr);
    }
    case ImageFileType::tiff: return vips_tiffsave_buffer(image, buffer, length, nullptr);
    case ImageFileType::gif: return vips_gifsave_buffer(image, buffer, length, nullptr);
    case ImageFileType::pdf:
    case ImageFileType::eps: return -1;
    }
    return -1;
}

// The bytes `image` saves to as `type`, or none.
std::optional<std::vector<std::uint8_t>> saved(VipsImage* image, ImageFileType type) {
    void* buffer = nullptr;
    std::size_t length = 0;
    if (save(image, type, &buffer, &length) != 0 || buffer == nullptr) {
        // libvips gathers its messages in one error buffer; left there, they would turn up in a
        // later, unrelated report.
        vips::clearError();
        return std::nullopt;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::vector<std::uint8_t> encoded(bytes, bytes + length);
    // libvips allocates the result with GLib, so it is copied into the vector and freed with
    // g_free.
    g_free(buffer);
    return encoded;
}

bool isDocument(ImageFileType type) { return type == ImageFileType::pdf || type == ImageFileType::eps; }

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeImage(const Image& image, ImageFileType type) {
    if (!image.hasPixels() || isDocument(type)) {
        return std::nullopt;
    }
    vips::ensureStarted();
    const vips::ImagePtr source = vips::fromImage(image);
    return saved(source.get(), type);
}

std::optional<std::vector<std::uint8_t>> transcodeImage(const ImageInput& input, ImageFileType type,
                                                        bool applyOrientation) {
    const std::optional<ImageFileType> from = readImageFileType(input);
    if (!from || isDocument(type)) {
        return std::nullopt;
    }
    if (isDocument(*from)) {
        // Rendered out of process into an image of its own.
        const std::optional<Image> image = decodeImage(input, applyOrientation);
        return image ? encodeImage(*image, type) : std::nullopt;
    }
    std::atomic<bool> failed{false};
    const vips::ImagePtr opened = vips::openRaster(input, applyOrientation);
    const vips::ImagePtr pixels = opened ? vips::toStraightRGBA(opened.get(), failed) : nullptr;
    std::optional<std::vector<std::uint8_t>> bytes = pixels ? saved(pixels.get(), type) : std::nullopt;
    // Read only after saved(), because decoding happens while the encoder pulls pixels and damage
    // late in the file shows up only then. It overrules bytes the encoder did produce.
    if (failed) {
        return std::nullopt;  // a file cut short or damaged gives no image, not a partly blank one
    }
    return bytes;
}

}  // namespace plimo
