#include "Platform/Image/VipsRuntime.hpp"

#include <array>
#include <atomic>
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

// Fills `out` with its input's pixels, as a round trip through premultiplied
// ARGB32 leaves them when `roundTrip` (else as they are), and notes a strip that
// fails in `failed`: a tile cache upstream may turn a failed read into a warning
// and pixels of nothing. Runs on libvips' worker threads, each with its own region
// of the input (`sequence`); libvips passes the input image and the check after it.
struct StripCheck {
    bool roundTrip = false;
    std::atomic<bool>* failed = nullptr;
};

int checkedStrip(VipsRegion* out, void* sequence, void*, void* check, gboolean*) {
    const auto& [roundTrip, failed] = *static_cast<const StripCheck*>(check);
    auto* in = static_cast<VipsRegion*>(sequence);
    const VipsRect& rect = out->valid;
    if (vips_region_prepare(in, &rect) != 0) {
        failed->store(true);
        return -1;
    }
    if (!roundTrip) {
        return vips_region_region(out, in, &rect, rect.left, rect.top);
    }
    const auto width = static_cast<std::size_t>(rect.width);
    for (int y = rect.top; y < VIPS_RECT_BOTTOM(&rect); ++y) {
        VipsPel* to = VIPS_REGION_ADDR(out, rect.left, y);
        rgbaToPremultipliedArgb(VIPS_REGION_ADDR(in, rect.left, y), to, width);
        premultipliedArgbToRgba(to, to, width);
    }
    return 0;
}

// `image` read through checkedStrip; null for none or when libvips refuses the step.
ImagePtr checkedReads(ImagePtr image, bool roundTrip, std::atomic<bool>& failed) {
    if (!image) {
        return nullptr;
    }
    auto* check = new StripCheck{roundTrip, &failed};
    ImagePtr checked(vips_image_new());
    g_signal_connect(checked.get(), "close", G_CALLBACK(+[](VipsImage*, StripCheck* done) { delete done; }), check);
    if (vips_image_pipelinev(checked.get(), VIPS_DEMAND_STYLE_THINSTRIP, image.get(), nullptr) != 0 ||
        vips_image_generate(checked.get(), vips_start_one, checkedStrip, vips_stop_one, image.get(), check) != 0) {
        clearError();
        return nullptr;
    }
    // The input lives as long as the image that reads it.
    vips_object_local(checked.get(), image.release());
    return checked;
}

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

std::string takeError() {
    // A step may refuse an input before anything started libvips, whose error buffer
    // is not usable until then.
    ensureStarted();
    // The buffer is the process's, which other threads append to under libvips' lock:
    // read and cleared under that lock in one step, not read while one writes.
    char* copy = vips_error_buffer_copy();
    std::string text = copy != nullptr ? copy : "";
    g_free(copy);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::optional<Image> toImage(VipsImage* image) {
    const int width = vips_image_get_width(image);
    const int height = vips_image_get_height(image);
    if (!isAcceptableRasterSize(width, height)) {
        return std::nullopt;
    }
    std::atomic<bool> failed{false};
    const ImagePtr current = checkedReads(ImagePtr(toRGBA8(image)), false, failed);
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
    if (!target || vips_image_write(current.get(), target.get()) != 0 || failed) {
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

ImagePtr toStraightRGBA(VipsImage* image, std::atomic<bool>& failed) {
    VipsImage* converted = nullptr;
    if (vips_colourspace(image, &converted, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
        clearError();
        return nullptr;
    }
    const ImagePtr colour(converted);
    // Without an alpha band every pixel is opaque, which the round trip leaves as
    // it is.
    const bool opaque = vips_image_get_bands(colour.get()) == 3;
    ImagePtr current(toRGBA8(colour.get()));
    if (!current) {
        clearError();
        return nullptr;
    }
    current = checkedReads(std::move(current), !opaque, failed);
    if (!current) {
        return nullptr;
    }
    VipsImage* plain = nullptr;
    if (vips_copy(current.get(), &plain, "xres", 1.0, "yres", 1.0, "xoffset", 0, "yoffset", 0, "interpretation",
                  VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
        clearError();
        return nullptr;
    }
    ImagePtr result(plain);
    // A decoded image carries nothing of its file: no profile, orientation or
    // comments for a saver to write.
    gchar** fields = vips_image_get_fields(result.get());
    for (gchar** field = fields; *field != nullptr; ++field) {
        vips_image_remove(result.get(), *field);
    }
    g_strfreev(fields);
    return result;
}

}  // namespace plimo::vips
