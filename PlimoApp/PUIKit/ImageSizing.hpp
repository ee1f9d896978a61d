// How the image view prepares a loaded picture for its size: cropped to fill it
// or scaled down to fit it. The sizes are pure functions; the pixel work runs on
// any thread.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace plimo::app {

// The part of an image of `imageSize` that fills `target` when drawn into it: the
// target's shape scaled by the smaller of the two side ratios, centred. None when
// the target is empty (the image is shown as it is).
std::optional<QRectF> cropSourceRect(const QSizeF& imageSize, const QSizeF& target);

// The size an image of `pixelSize` takes to fit in `target` without growing,
// rounded up to whole points. None when the image stays as it is: the target is
// 0 by 0, the image is smaller in both sides, or the result would be empty.
std::optional<QSizeF> fitSize(const QSizeF& pixelSize, const QSizeF& target);

// The picture cropped to fill, or fitted into, `target` points, drawn at
// `devicePixelRatio` pixels a point (and marked with that ratio).
QImage croppedToFill(const QImage& image, const QSizeF& target, double devicePixelRatio);
QImage scaledToFit(const QImage& image, const QSizeF& target, double devicePixelRatio);

}  // namespace plimo::app
