/*
 * Works out which part of a picture to draw and at what size, then redraws it into a new image.
 * croppedToFill() asks cropSourceRect() and scaledToFit() asks fitSize(). Both pass the answer to
 * drawn(), or return the image unchanged when there is no answer or the image is null.
 */
#include "PlimoApp/PUIKit/ImageSizing.hpp"

#include <QPainter>
#include <cmath>

#include "PlimoCore/Utilities/Geometry.hpp"
#include "PlimoApp/Extensions/GeometryConversion.hpp"

namespace plimo::app {

std::optional<QRectF> cropSourceRect(const QSizeF& imageSize, const QSizeF& target) {
    if (target.isEmpty()) {
        return std::nullopt;
    }
    // Starts from the width ratio and changes to the height ratio when the image is too low for
    // it: 400 x 200 into 100 x 100 starts at 4, which would need a height of 400, so it takes 2
    // and yields a 200 x 200 part at (100, 0).
    double scale = imageSize.width() / target.width();
    if (imageSize.height() < target.height() * scale) {
        scale = imageSize.height() / target.height();
    }
    const QSizeF size = target * scale;
    return QRectF((imageSize.width() - size.width()) / 2, (imageSize.height() - size.height()) / 2, size.width(),
                  size.height());
}

std::optional<QSizeF> fitSize(const QSizeF& pixelSize, const QSizeF& target) {
    // One side reaching the target is enough to go on to the fit; only an image smaller in both is
    // left alone.
    if ((target.width() == 0 && target.height() == 0) ||
        (pixelSize.width() < target.width() && pixelSize.height() < target.height())) {
        return std::nullopt;
    }
    const Rect fitted = aspectFitRect(Rect{0, 0, pixelSize.width(), pixelSize.height()},
                                      Rect{0, 0, target.width(), target.height()}, false);
    const QSizeF size(std::ceil(fitted.width), std::ceil(fitted.height));
    if (size.isEmpty()) {
        return std::nullopt;
    }
    return size;
}

namespace {

QImage drawn(const QImage& image, const QSizeF& size, const QRectF& source, double devicePixelRatio) {
    const QSize pixels(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image, source);
    painter.end();
    // Set after painting: with the ratio already on the image, the painter would scale the target
    // rectangle, which is in pixels, a second time.
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

}  // namespace

QImage croppedToFill(const QImage& image, const QSizeF& target, double devicePixelRatio) {
    const QSizeF imageSize = QSizeF(image.size()) / image.devicePixelRatio();
    const std::optional<QRectF> source = cropSourceRect(imageSize, target);
    if (!source || image.isNull()) {
        return image;
    }
    const double ratio = image.devicePixelRatio();
    // The crop was worked out in points, but drawImage() reads its source rectangle in the image's
    // own pixels.
    const QRectF pixels(source->x() * ratio, source->y() * ratio, source->width() * ratio, source->height() * ratio);
    return drawn(image, target, pixels, devicePixelRatio);
}

QImage scaledToFit(const QImage& image, const QSizeF& target, double devicePixelRatio) {
    const std::optional<QSizeF> size = fitSize(QSizeF(image.size()), target);
    if (!size || image.isNull()) {
        return image;
    }
    return drawn(image, *size, QRectF(image.rect()), devicePixelRatio);
}

}  // namespace plimo::app
