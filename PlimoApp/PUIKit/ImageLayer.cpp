/*
 * Holds the picture shown and, during a fade, the one it replaces, and draws them clipped to the
 * frame. setImage() starts the animation that drives fadeProgress, and setFadeProgress() drops the
 * old picture once the value reaches 1. Each setter emits changed(), on which the host is expected
 * to call paint().
 */
#include "PlimoApp/PUIKit/ImageLayer.hpp"

#include <QPainter>
#include <algorithm>

#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"

namespace plimo::app {

ImageLayer::ImageLayer(QObject* parent) : QObject(parent) {}

void ImageLayer::setImage(const QImage& image, bool cover, bool animated) {
    previous_ = animated ? image_ : QImage();
    image_ = image;
    cover_ = cover;
    if (animated) {
        animate(this, "fadeProgress", 0.0, 1.0, kFadeDuration);
    } else {
        // A fade still running would go on writing fadeProgress over the 1 set below.
        AnimationEngine::shared().remove(this, animationKey("fadeProgress"));
        fadeProgress_ = 1;
    }
    emit changed();
}

void ImageLayer::setFrame(const QRectF& frame) {
    frame_ = frame;
    emit changed();
}

void ImageLayer::setFadeProgress(double progress) {
    fadeProgress_ = progress;
    if (progress >= 1) {
        previous_ = QImage();
    }
    emit changed();
}

void ImageLayer::paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(frame_, Qt::IntersectClip);
    if (!previous_.isNull()) {
        paintImage(painter, previous_, 1 - fadeProgress_);
    }
    // Without an old picture the new one is drawn opaque at once, even while fadeProgress is still
    // near 0.
    paintImage(painter, image_, previous_.isNull() ? 1 : fadeProgress_);
    painter.restore();
}

void ImageLayer::paintImage(QPainter& painter, const QImage& image, double opacity) const {
    if (image.isNull() || frame_.isEmpty() || opacity <= 0) {
        return;
    }
    QRectF target = frame_;
    if (cover_) {
        const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
        // The larger ratio covers both sides: a 200 x 100 picture in a 100 x 100 frame gets scale
        // 1 and, centred, loses 50 at the left and right to the clip.
        const double scale = std::max(frame_.width() / size.width(), frame_.height() / size.height());
        const QSizeF scaled = size * scale;
        target = QRectF(frame_.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    }
    painter.setOpacity(opacity);
    painter.drawImage(target, image);
}

}  // namespace plimo::app
