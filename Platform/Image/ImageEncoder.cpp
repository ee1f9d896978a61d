#include "Platform/Image/ImageEncoder.hpp"

#include "Platform/Image/VipsRuntime.hpp"

namespace plimo {
namespace {

constexpr int kJpegQuality = 90;

int save(VipsImage* image, ImageFileType type, void** buffer, std::size_t* length) {
    switch (type) {
    case ImageFileType::png: return vips_pngsave_buffer(image, buffer, length, nullptr);
    case ImageFileType::jpeg: {
        VipsArrayDouble* white = vips_array_double_newv(1, 255.0);
        VipsImage* flat = nullptr;
        const int failed = vips_flatten(image, &flat, "background", white, nullptr);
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

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeImage(const Image& image, ImageFileType type) {
    if (!image.hasPixels() || type == ImageFileType::pdf || type == ImageFileType::eps) {
        return std::nullopt;
    }
    vips::ensureStarted();
    const vips::ImagePtr source = vips::fromImage(image);
    void* buffer = nullptr;
    std::size_t length = 0;
    if (save(source.get(), type, &buffer, &length) != 0 || buffer == nullptr) {
        vips::clearError();
        return std::nullopt;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::vector<std::uint8_t> encoded(bytes, bytes + length);
    g_free(buffer);
    return encoded;
}

}  // namespace plimo
