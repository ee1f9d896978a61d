#include "Platform/Image/VipsRGBA.hpp"

namespace plimo::vips {

VipsImage* toRGBA8(VipsImage* image) {
    VipsImage* current = nullptr;
    if (vips_colourspace(image, &current, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
        return nullptr;
    }
    // Each step replaces `current` with a new image and drops the previous one.
    const auto step = [&current](int failed, VipsImage* next) {
        g_object_unref(current);
        current = failed == 0 ? next : nullptr;
        return current != nullptr;
    };
    if (vips_image_get_bands(current) == 3) {
        VipsImage* withAlpha = nullptr;
        const int failed = vips_bandjoin_const1(current, &withAlpha, 255.0, nullptr);
        if (!step(failed, withAlpha)) {
            return nullptr;
        }
    }
    if (vips_image_get_bands(current) != 4) {
        g_object_unref(current);  // sRGB of any image we read has 3 or 4 bands
        return nullptr;
    }
    if (vips_image_get_format(current) != VIPS_FORMAT_UCHAR) {
        VipsImage* cast = nullptr;
        const int failed = vips_cast_uchar(current, &cast, nullptr);
        if (!step(failed, cast)) {
            return nullptr;
        }
    }
    return current;
}

}  // namespace plimo::vips
