// The store's resizing operations: thumbnails, circles, exact sizes and kit covers.
// Sizes are in points; see ThumbStyle.hpp for the pixels behind them.

#include <cmath>
#include <memory>
#include <utility>

#include "Platform/Operations/BlockOperation.hpp"

#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/ImageStore/ThumbStyle.hpp"

namespace plimo {
namespace {

Size sizeOf(ImageSize size) { return {size.width, size.height}; }

}  // namespace

// Works out the target from the pixel size. A 1200 × 800 image in a 300 × 300 target becomes 300 ×
// 200 when fitted and 450 × 300 with `cover`, which is not cropped here.
Image ImageStore::createThumbnail(const Image& image, Size targetSize, bool cover) {
    const Size pixels = sizeOf(image.pixelSize());
    if (targetSize.width == 0 && targetSize.height == 0) {
        return image;
    }
    // Only a target larger on both sides returns the image as it is. For a 300 × 200 image, a 400
    // × 100 target still goes on and gives 150 × 100.
    if (!isDrawableSize(targetSize) || !isDrawableSize(pixels) ||
        (targetSize.width > pixels.width && targetSize.height > pixels.height)) {
        return image;
    }
    const Rect content{0, 0, pixels.width, pixels.height};
    const Rect container{0, 0, targetSize.width, targetSize.height};
    const Rect fitted = cover ? aspectFillRect(content, container) : aspectFitRect(content, container, false);
    // Rounding up keeps a very thin image from losing a side: 3000 × 2 fitted into 300 × 300 gives
    // 300 × 0.2, drawn as 300 × 1.
    const Size target{std::ceil(fitted.width), std::ceil(fitted.height)};
    if (!isDrawableSize(target)) {
        return image;
    }
    // The part to draw is given in points, unlike the pixel sizes used for fitting above.
    const Rect whole{0, 0, image.pointSize().width, image.pointSize().height};
    return drawScaled(image, whole, target).value_or(image);
}

Image ImageStore::createCircleThumbnail(const Image& image, double targetSize) {
    return thumbnail(image, ThumbStyle::circle(targetSize));
}

void ImageStore::createCircleThumbnail(Image image, double targetSize, std::function<void(Image)> completion) {
    thumbnailQueue_.addOperation(
        std::make_shared<BlockOperation>([image = std::move(image), targetSize, completion = std::move(completion)] {
            // Two arguments select the static overload, so the block needs no `this`.
            Image circle = createCircleThumbnail(image, targetSize);
            runMain([circle = std::move(circle), completion] { completion(circle); });
        }));
}

Image ImageStore::scaleToSize(const Image& image, Size targetSize, bool crop) {
    const Size points = sizeOf(image.pointSize());
    if (!isDrawableSize(targetSize) || !isDrawableSize(points)) {
        return image;
    }
    // With `crop`, a 400 × 300 image drawn at 100 × 100 uses its middle 300 × 300 square; without
    // it, the whole image is squeezed into the square.
    const Rect source = crop ? centredCrop(points, targetSize) : Rect{0, 0, points.width, points.height};
    return drawScaled(image, source, targetSize).value_or(image);
}

// Each side is limited separately: a 500 × 200 image for a 400 × 300 target comes out as 400 ×
// 200. An image smaller on both sides is returned unchanged.
Image ImageStore::cropKitCover(const Image& image, Size targetSize) {
    const Size points = sizeOf(image.pointSize());
    if (points.width >= targetSize.width && points.height >= targetSize.height) {
        return scaleToSize(image, targetSize, true);
    }
    if (points.width >= targetSize.width) {
        return scaleToSize(image, {targetSize.width, points.height}, true);
    }
    if (points.height >= targetSize.height) {
        return scaleToSize(image, {points.width, targetSize.height}, true);
    }
    return image;
}

}  // namespace plimo
