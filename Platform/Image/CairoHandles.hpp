// Owning handles of cairo objects for the image layer's drawing code. Internal to
// Platform/Image; any thread (each object is used by one thread at a time).
#pragma once

#include <memory>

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

}  // namespace plimo::cairo
