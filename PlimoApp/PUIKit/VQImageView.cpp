/*
 * Shows one picture, image_, set directly, drawn as a named icon or fetched by address;
 * paintEvent() tints it when needed and places it. A fetched result passes from the image source
 * through applyImageResult() to a pool thread, then returns to the GUI thread as a queued call.
 * Either leg can outlive the request or the view, so each return checks a weak pointer and the
 * address, and the second a preparation number too.
 */
#include "PlimoApp/PUIKit/VQImageView.hpp"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <utility>
#include <QtConcurrent/QtConcurrentRun>

#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageSizing.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/PaintRatio.hpp"
#include "PlimoApp/PUIKit/VQImageStore.hpp"

namespace plimo::app {

VQImageView::VQImageView(QWidget* parent) : QWidget(parent) { setAcceptDrops(false); }

void VQImageView::setImage(const QImage& image) {
    // Without an icon name, paintEvent() won't replace this picture with an icon at another ratio.
    // needsImageUpdate_ keeps its value, so a tint change not yet painted still applies to the new
    // picture.
    iconName_.clear();
    otherRatioIcon_ = QImage();
    image_ = image;
    update();
}

void VQImageView::setIcon(const QString& name, QSize size) {
    image_ = iconImage(name, size, devicePixelRatioF());
    iconName_ = name;
    iconSize_ = size;
    otherRatioIcon_ = QImage();
    needsImageUpdate_ = true;
    update();
}

void VQImageView::setTintColor(std::optional<QColor> color) {
    tintColor_ = std::move(color);
    // The kept copy carries the old tint, so it must not be swapped back in.
    otherRatioIcon_ = QImage();
    needsImageUpdate_ = true;
    update();
}

void VQImageView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    updateMask();
    update();
}

void VQImageView::setBackgroundColor(std::optional<QColor> color) {
    backgroundColor_ = std::move(color);
    update();
}

void VQImageView::setClipsSubviews(bool clips) {
    clipsSubviews_ = clips;
    updateMask();
}

void VQImageView::setImage(const QString& url, bool fill, ImageLoading::Completion completion) {
    imageURL_ = url;
    ImageLoading& source = source_ != nullptr ? *source_ : VQImageStore::shared();
    source.loadImage(url, {}, [view = QPointer<VQImageView>(this), url, fill, completion](const ImageResult& result) {
        // Two requests for the same address both pass this test; preparation_ then settles which
        // picture stays.
        if (view == nullptr || view->imageURL_ != url) {
            return;  // the view has moved on; nobody hears of it
        }
        view->applyImageResult(result, fill, completion);
    });
}

void VQImageView::applyImageResult(const ImageResult& result, bool fill, const ImageLoading::Completion& completion) {
    if (completion) {
        completion(result);
        return;
    }
    if (!result.ok()) {
        setImage(QImage());
        return;
    }
    const std::uint64_t token = ++preparation_;
    // Address, size and ratio are copied here because the worker must not touch the widget.
    const std::optional<QString> url = imageURL_;
    const QSizeF target(size());
    const double ratio = devicePixelRatioF();
    QPointer<VQImageView> view(this);
    // The pool's future is not needed: the result comes back as a queued call.
    (void)QtConcurrent::run([view, token, url, target, ratio, fill, image = result.image] {
        QImage prepared = fill ? croppedToFill(image, target, ratio) : scaledToFit(image, target, ratio);
        // Decode-ready pixels now, not on the GUI thread at the first paint.
        prepared = prepared.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The application object receives the call because the view may be gone by now; the weak
        // pointer is then tested on the GUI thread, where widgets live.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [view, token, url, prepared] {
                // If preparation 1 ends after 2 has started, its token no longer matches and it is
                // dropped. The address test covers a new request whose result hasn't come yet,
                // when the number has not moved.
                if (view == nullptr || view->preparation_ != token || view->imageURL_ != url) {
                    return;  // a later request or preparation owns the view now
                }
                view->setImage(prepared);
                emit view->imagePrepared();
            },
            Qt::QueuedConnection);
    });
}

QPainterPath VQImageView::shapePath() const {
    QPainterPath path;
    const QRectF bounds(rect());
    // Half the shorter side caps the radius: a 40 by 20 view with radius 50 gets min(50, 20, 10) =
    // 10.
    const double radius = std::min({cornerRadius_, bounds.width() / 2, bounds.height() / 2});
    path.addRoundedRect(bounds, radius, radius);
    return path;
}

void VQImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double ratio = paintRatio(painter);
    if (!iconName_.isEmpty() && image_.devicePixelRatio() != ratio) {
        // A view painted at two ratios in turn (its window, then a render into an
        // image of another ratio) keeps the tinted icon of each.
        if (!needsImageUpdate_ && !otherRatioIcon_.isNull() && otherRatioIcon_.devicePixelRatio() == ratio) {
            std::swap(image_, otherRatioIcon_);
        } else {
            // An image still waiting for its tint is not kept, as a later swap would show it
            // untinted.
            otherRatioIcon_ = needsImageUpdate_ ? QImage() : image_;
            image_ = iconImage(iconName_, iconSize_, ratio);
            needsImageUpdate_ = true;
        }
    }
    if (needsImageUpdate_) {
        // Cleared even without a tint or picture; left set, it would tint the tinted image again
        // at each paint.
        needsImageUpdate_ = false;
        if (tintColor_ && !image_.isNull()) {
            image_ = tinted(image_, tintColor_);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath path = shapePath();
    if (backgroundColor_) {
        painter.fillPath(path, *backgroundColor_);
    }
    // A null image has width 0, by which the transform below would divide.
    if (image_.isNull()) {
        return;
    }
    // Centred, scaled down proportionally when larger than the view.
    const QSizeF imageSize = QSizeF(image_.size()) / image_.devicePixelRatio();
    const QSizeF bounds(size());
    double scale = 1;
    if (imageSize.width() > bounds.width() || imageSize.height() > bounds.height()) {
        scale = std::min(bounds.width() / imageSize.width(), bounds.height() / imageSize.height());
    }
    const QSizeF shown = imageSize * scale;
    const QRectF target(QPointF((bounds.width() - shown.width()) / 2, (bounds.height() - shown.height()) / 2), shown);
    // Filling the outline with an image brush keeps the rounded edge anti-aliased,
    // which a clip path would not.
    QImage texture = image_;
    texture.setDevicePixelRatio(1);  // the transform below does all the scaling
    QBrush brush(texture);
    // Maps image pixels to view points. A 200 by 100 pixel image at ratio 2 measures 100 by 50
    // points; in a 50 by 50 view scale is 0.5, target is 50 by 25 at (0, 12.5), and both factors
    // are 0.25.
    QTransform transform;
    transform.translate(target.x(), target.y());
    transform.scale(target.width() / image_.width(), target.height() / image_.height());
    brush.setTransform(transform);
    QPainterPath shownArea;
    shownArea.addRect(target);
    painter.fillPath(path.intersected(shownArea), brush);
}

void VQImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateMask();
}

void VQImageView::updateMask() {
    if (!clipsSubviews_) {
        clearMask();
        return;
    }
    // The mask is a fixed region of whole pixels, so resizing and a new corner radius must both
    // rebuild it.
    setMask(QRegion(shapePath().toFillPolygon().toPolygon()));
}

}  // namespace plimo::app
