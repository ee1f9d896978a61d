// A 6,000 × 4,000 JPEG that compresses like a photograph (a smooth picture with
// some noise), made once by the benchmarks that read or convert photos. libvips
// must already be started.
#pragma once

#include <filesystem>

#include <vips/vips.h>

namespace plimo::bench {

inline void writeSyntheticPhoto(const std::filesystem::path& file) {
    VipsImage* sines = nullptr;
    VipsImage* noise = nullptr;
    VipsImage* sum = nullptr;
    VipsImage* scaled = nullptr;
    VipsImage* grey = nullptr;
    VipsImage* rgb = nullptr;
    vips_sines(&sines, 6000, 4000, "hfreq", 3.0, "vfreq", 2.0, nullptr);
    vips_gaussnoise(&noise, 6000, 4000, "sigma", 0.05, "mean", 0.0, nullptr);
    vips_add(sines, noise, &sum, nullptr);
    vips_linear1(sum, &scaled, 100.0, 128.0, nullptr);
    vips_cast_uchar(scaled, &grey, nullptr);
    VipsImage* bands[3] = {grey, grey, grey};
    vips_bandjoin(bands, &rgb, 3, nullptr);
    rgb->Type = VIPS_INTERPRETATION_sRGB;
    vips_jpegsave(rgb, file.c_str(), "Q", 90, nullptr);
    for (VipsImage* image : {sines, noise, sum, scaled, grey, rgb}) {
        g_object_unref(image);
    }
}

}  // namespace plimo::bench
