// Owning handles of cairo objects for the image layer's drawing code. Internal to
// Platform/Image; any thread (each object is used by one thread at a time).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <cairo.h>

namespace plimo::cairo {

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using ContextPtr = std::unique_ptr<cairo_t, ContextRelease>;

// A cairo write function that appends to the std::vector<std::uint8_t> passed as
// `closure`, for surfaces and PNG writers that stream into memory.
inline cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace plimo::cairo
