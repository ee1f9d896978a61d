#include "Platform/Image/VipsRuntime.hpp"

#include <array>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Image/ImageLimits.hpp"
#include "Platform/Image/PixelConversion.hpp"
#include "Platform/Image/VipsRGBA.hpp"

namespace plimo::vips {
namespace {

// The loaders of the formats we decode in process; every other loader (PDF,
// SVG, ImageMagick, JPEG 2000, matrix files, ...) is blocked, because each is more
// code that a hostile file could reach.
constexpr std::array<std::string_view, 4> kAllowedLoaderClasses{"VipsForeignLoadPng", "VipsForeignLoadJpeg",
                                                                "VipsForeignLoadNsgif", "VipsForeignLoadTiff"};
// The loaders of those formats as libvips names them when it picks one.
constexpr std::array<std::string_view, 12> kAllowedLoaders{
    "VipsForeignLoadPngFile",   "VipsForeignLoadPngBuffer",   "VipsForeignLoadPngSource",
    "VipsForeignLoadJpegFile",  "VipsForeignLoadJpegBuffer",  "VipsForeignLoadJpegSource",
    "VipsForeignLoadNsgifFile", "VipsForeignLoadNsgifBuffer", "VipsForeignLoadNsgifSource",
    "VipsForeignLoadTiffFile",  "VipsForeignLoadTiffBuffer",  "VipsForeignLoadTiffSource"};

}  // namespace

void ensureStarted() {
    static std::once_flag started;
    std::call_once(started, [] {
        if (VIPS_INIT("plimo") != 0) {
            fatal("libvips could not be started");
        }
        // Nothing is cached: images come and go with the callers, and a cache would
        // keep decoded pixels of files the user never opens again.
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        vips_block_untrusted_set(TRUE);
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (std::string_view name : kAllowedLoaderClasses) {
            vips_operation_block_set(std::string(name).c_str(), FALSE);
        }
    });
}

bool isAllowedLoader(const char* nickname) {
    if (nickname == nullptr) {
        return false;
    }
    for (std::string_view allowed : kAllowedLoaders) {
        if (allowed == nickname) {
            return true;
        }
    }
    return false;
}

void clearError() { vips_error_clear(); }

std::optional<Image> toImage(VipsImage* image) {
    const int width = vips_image_get_width(image);
    const int height = vips_image_get_height(image);
    if (!isAcceptableRasterSize(width, height)) {
        return std::nullopt;
    }
    const ImagePtr current(toRGBA8(image));
    if (!current) {
        clearError();
        return std::nullopt;
    }
    // libvips writes straight into the image's own buffer, which is then
    // premultiplied in place: one buffer of pixels at the peak, not two.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> pixels(count * 4);
    const ImagePtr target(
        vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, 4, VIPS_FORMAT_UCHAR));
    // Decoding happens here; a truncated file fails at this step.
    if (!target || vips_image_write(current.get(), target.get()) != 0) {
        clearError();
        return std::nullopt;
    }
    rgbaToPremultipliedArgb(pixels.data(), pixels.data(), count);
    return Image(width, height, std::move(pixels));
}

ImagePtr fromImage(const Image& image) {
    const std::size_t count =
        static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight());
    std::vector<std::uint8_t> rgba(count * 4);
    premultipliedArgbToRgba(image.pixels().data(), rgba.data(), count);
    VipsImage* made = vips_image_new_from_memory_copy(rgba.data(), rgba.size(), image.pixelWidth(), image.pixelHeight(),
                                                      4, VIPS_FORMAT_UCHAR);
    if (made == nullptr) {
        fatal("libvips refused an image made in memory");
    }
    made->Type = VIPS_INTERPRETATION_sRGB;
    return ImagePtr(made);
}

}  // namespace plimo::vips
