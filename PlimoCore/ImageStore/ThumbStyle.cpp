/*
 * Turns a style into a source rectangle and a target size and hands both to drawScaled, which
 * chooses the pixel count and then either shares the existing pixels or draws new ones. A circle
 * is measured in points and cropped, while cover and inside are measured in pixels and use the
 * whole image. thumbnail() answers a none from drawScaled with the image it was given; direct
 * callers of drawScaled have to handle the none themselves.
 */
#include "PlimoCore/ImageStore/ThumbStyle.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Image/ImageDrawing.hpp"

namespace plimo {
namespace {

Size thumbSizeOf(ImageSize size) { return {size.width, size.height}; }

Rect wholeImage(const Image& image) { return {0, 0, image.pointSize().width, image.pointSize().height}; }

}  // namespace

bool isDrawableSize(Size size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

Rect centredCrop(Size size, Size target) {
    // Tries the full width first and falls back to the full height if that is too short. For 400 x
    // 200 and a 100 x 100 target the scale drops from 4 to 2, giving a 200 x 200 crop at x 100, y
    // 0. Both target sides are divisors and must not be zero.
    double scale = size.width / target.width;
    if (size.height < target.height * scale) {
        scale = size.height / target.height;
    }
    const Size cropped{target.width * scale, target.height * scale};
    return {(size.width - cropped.width) / 2, (size.height - cropped.height) / 2, cropped.width, cropped.height};
}

std::optional<Image> drawScaled(const Image& image, const Rect& sourceRect, Size target, bool circle) {
    // These checks come first because the point size and the target are divisors below.
    if (!image.hasPixels() || !isDrawableSize(target) || !isDrawableSize(sourceRect.size()) ||
        !isDrawableSize(thumbSizeOf(image.pointSize()))) {
        return std::nullopt;
    }
    const double perPointX = image.pixelWidth() / image.pointSize().width;
    const double perPointY = image.pixelHeight() / image.pointSize().height;
    const PixelRect pixels{sourceRect.x * perPointX, sourceRect.y * perPointY, sourceRect.width * perPointX,
                           sourceRect.height * perPointY};
    // As many pixels per point as the source fills on its scarcer axis, within 1 to 2.
    const double density =
        std::clamp(std::min(pixels.width / target.width, pixels.height / target.height), 1.0, kMaxPixelsPerPoint);
    // The small deduction stops rounding noise from adding a pixel: 150.0000000001 stays 150,
    // where a plain ceil would give 151.
    const double width = std::ceil(target.width * density - 1e-9);
    const double height = std::ceil(target.height * density - 1e-9);
    // Checked as doubles: an absurd target must not reach the integer conversion.
    if (!(width <= 1 << 16) || !(height <= 1 << 16)) {
        // Either side is above 65,536 pixels. The negated comparisons would catch a NaN as well.
        return std::nullopt;
    }
    // A circle is always drawn, as its corners have to be clipped. The comparisons are exact, so a
    // tiny difference costs a drawing but not a wrong result.
    if (!circle && pixels.x == 0 && pixels.y == 0 && pixels.width == width && pixels.height == height &&
        width == image.pixelWidth() && height == image.pixelHeight()) {
        // The pixels are already what a drawing would give: share them.
        Image same = image;
        same.setPointSize({target.width, target.height});
        return same;
    }
    std::optional<Image> drawn = drawImage(image, pixels, static_cast<int>(width), static_cast<int>(height), circle);
    if (drawn) {
        drawn->setPointSize({target.width, target.height});
    }
    return drawn;
}

Image thumbnail(const Image& image, ThumbStyle style) {
    const double side = style.side;
    if (!std::isfinite(side) || side <= 0) {
        return image;
    }
    if (style.kind == ThumbStyle::Kind::circle) {
        const Size points = thumbSizeOf(image.pointSize());
        if (!isDrawableSize(points)) {
            return image;
        }
        return drawScaled(image, centredCrop(points, {side, side}), {side, side}, true).value_or(image);
    }
    const Size pixels = thumbSizeOf(image.pixelSize());
    // Both sides must be exceeded. A side of 300 returns a 200 x 100 picture as it is, but 400 x
    // 100 goes on: inside gives 300 x 75, cover 1200 x 300.
    if (!isDrawableSize(pixels) || (side > pixels.width && side > pixels.height)) {
        return image;
    }
    const Rect content{0, 0, pixels.width, pixels.height};
    const Rect square{0, 0, side, side};
    const Rect fitted =
        style.kind == ThumbStyle::Kind::cover ? aspectFillRect(content, square) : aspectFitRect(content, square, false);
    const Size target{std::ceil(fitted.width), std::ceil(fitted.height)};
    if (!isDrawableSize(target)) {
        return image;
    }
    // The target was worked out from pixels but is passed on as points. A 400 x 400 pixel image
    // with a side of 100 is therefore shown at 100 x 100 points and holds 200 x 200 pixels.
    return drawScaled(image, wholeImage(image), target).value_or(image);
}

}  // namespace plimo
