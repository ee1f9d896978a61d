// The three ways a picture becomes a square thumbnail, and the drawing beneath
// every resize of the image store.
//
// Sizes are in points. A drawn image is shown at the requested point size and holds
// up to two pixels per point, as many as the source can fill without enlarging
// (but never fewer than one), so thumbnails stay sharp on high-density screens.
// Stateless; any thread.
#pragma once

#include <optional>

#include "Platform/Image/Image.hpp"

#include "PlimoCore/Utilities/Geometry.hpp"

namespace plimo {

struct ThumbStyle {
    enum class Kind {
        circle,  // a square of `side` clipped to a circle, showing the largest centred square
        cover,   // scaled to fill the square, proportions kept, not cropped
        inside,  // scaled to fit in the square, never enlarged
    };
    Kind kind = Kind::inside;
    double side = 0;

    static ThumbStyle circle(double side) { return {Kind::circle, side}; }
    static ThumbStyle cover(double side) { return {Kind::cover, side}; }
    static ThumbStyle inside(double side) { return {Kind::inside, side}; }
};

// Most pixels per point a drawn image holds.
inline constexpr double kMaxPixelsPerPoint = 2;

// `image` drawn in `style`. Cover and inside measure the image in pixels: a side
// of 0, or one larger than both pixel sides, gives the image itself, and the
// result is the fill or fit size rounded up (a cover result overflows the square
// on one axis). A circle measures the image in points and is drawn at `side` even
// when that enlarges it. A side or an image size that is zero, negative or not
// finite is nothing to draw: the image comes back unchanged, as it does whenever
// drawing fails.
Image thumbnail(const Image& image, ThumbStyle style);

// `sourceRect` (in `image`'s points) drawn to fill a new image of `target` points,
// clipped to a circle when `circle`. None when the image has no pixels or either
// rectangle is not finite with positive sides.
std::optional<Image> drawScaled(const Image& image, const Rect& sourceRect, Size target, bool circle = false);

// True when both sides are finite and above zero.
bool isDrawableSize(Size size);

// The largest rectangle of `target`'s proportions centred in `size`.
Rect centredCrop(Size size, Size target);

}  // namespace plimo
