// Feeds EPS files from outside to the bounding-box reader, and checks that every
// box it answers is finite with positive sides.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "Platform/Image/EPSBoundingBox.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<plimo::EPSBoundingBox> box = plimo::readEPSBoundingBox(std::span(data, size));
    if (box && (!std::isfinite(box->width()) || !std::isfinite(box->height()) || !(box->width() > 0) ||
                !(box->height() > 0))) {
        std::abort();
    }
    return 0;
}
