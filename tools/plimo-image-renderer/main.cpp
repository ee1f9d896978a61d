// The renderer program: renders the first page of a PDF into a raw pixel file, so
// that a hostile PDF is interpreted only here, in a process the image layer starts
// with resource limits and an empty environment, and never in the application.
//
//   plimo-image-renderer pdf <input> <output> <maxPixelSize>
//
// The page is drawn at 72 dpi, scaled down to fit `maxPixelSize` (0: no such
// bound) and always the vector bitmap bounds. Exit status 0 after writing the
// output, 1 when the input cannot be rendered, 2 for a wrong command line.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <vips/vips.h>

#include "Platform/Image/ImageLimits.hpp"
#include "Platform/Image/PixelConversion.hpp"
#include "Platform/Image/RawImageFile.hpp"
#include "Platform/Image/VipsRGBA.hpp"

namespace {

struct Release {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using ImagePtr = std::unique_ptr<VipsImage, Release>;

std::optional<int> readSize(std::string_view text) {
    int value = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc{} || read.ptr != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// The page at `scale` pixels per point as 8-bit RGBA.
ImagePtr loadPage(const char* input, double scale) {
    VipsImage* page = nullptr;
    if (vips_pdfload(input, &page, "scale", scale, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_TRUNCATED,
                     nullptr) != 0) {
        return nullptr;
    }
    const ImagePtr loaded(page);
    return ImagePtr(plimo::vips::toRGBA8(loaded.get()));
}

int render(const char* input, const char* output, int maxPixelSize) {
    VipsImage* header = nullptr;
    if (vips_pdfload(input, &header, "access", VIPS_ACCESS_SEQUENTIAL, nullptr) != 0) {
        return 1;
    }
    const ImagePtr first(header);
    const std::optional<double> scale =
        plimo::vectorBitmapScale(vips_image_get_width(first.get()), vips_image_get_height(first.get()), maxPixelSize);
    if (!scale) {
        return 1;
    }
    const ImagePtr page = loadPage(input, *scale);
    if (!page) {
        return 1;
    }
    const int width = vips_image_get_width(page.get());
    const int height = vips_image_get_height(page.get());
    std::size_t size = 0;
    void* rgba = vips_image_write_to_memory(page.get(), &size);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (rgba == nullptr || size != count * 4) {
        g_free(rgba);
        return 1;
    }
    std::vector<std::uint8_t> file =
        plimo::rawImageHeader(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const std::size_t headerSize = file.size();
    file.resize(headerSize + count * 4);
    plimo::rgbaToPremultipliedArgb(static_cast<const std::uint8_t*>(rgba), file.data() + headerSize, count);
    g_free(rgba);
    std::FILE* out = std::fopen(output, "wb");
    if (out == nullptr) {
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[1], "pdf") != 0) {
        return 2;
    }
    const std::optional<int> maxPixelSize = readSize(argv[4]);
    if (!maxPixelSize) {
        return 2;
    }
    if (VIPS_INIT(argv[0]) != 0) {
        return 1;
    }
    vips_cache_set_max(0);
    // One thread: the limits are per process, and one page needs no more.
    vips_concurrency_set(1);
    return render(argv[2], argv[3], *maxPixelSize);
}
