/*
 * Computes where a picture belongs in a square as wide as the view and hands that frame to an
 * image layer, which does the painting. The frame depends on the width, the dimensions and the
 * cover flag, so a change to any of them sets it again.
 */
#include "PlimoApp/PUIKit/AssetView.hpp"

#include <QPainter>
#include <cmath>

#include "PlimoApp/Extensions/GeometryConversion.hpp"

namespace plimo::app {

namespace {
constexpr double kFitInset = 8;
}

QRectF assetImageFrame(double width, const QSizeF& dimensions, bool cover) {
    // Only when both are zero does the picture count as having no dimensions.
    if (dimensions.width() == 0 && dimensions.height() == 0) {
        return {0, 0, width, width};
    }
    // The box centred on whole points: an odd width moves it by half a point.
    const double centre = std::ceil(width / 2);
    // At width 101 the centre is 51 and the box starts at 0.5, which the final rounding takes to
    // 0.
    QRectF frame(centre - width / 2, centre - width / 2, width, width);
    if (!cover) {
        const QRectF inner = frame.adjusted(kFitInset, kFitInset, -kFitInset, -kFitInset);
        if (dimensions.width() < inner.width() && inner.height() > dimensions.height()) {
            // A picture smaller than the inner box both ways keeps its size: 40 × 20 in a width of
            // 100 lands at (30, 40).
            frame = QRectF(QPointF(centre - dimensions.width() / 2, centre - dimensions.height() / 2), dimensions);
        } else {
            frame = toQRectF(aspectFitRect(Rect{0, 0, dimensions.width(), dimensions.height()}, toRect(inner), false));
        }
    }
    const double x = std::floor(frame.x());
    const double y = std::floor(frame.y());
    return {x, y, std::ceil(frame.width()), std::ceil(frame.height())};
}

AssetView::AssetView(QWidget* parent) : QWidget(parent), imageLayer_(new ImageLayer(this)) {
    // The layer is not a widget of its own here, so its changes must ask the view to repaint;
    // qOverload<> picks the update() without arguments.
    connect(imageLayer_, &ImageLayer::changed, this, qOverload<>(&QWidget::update));
}

void AssetView::setCover(bool cover) {
    cover_ = cover;
    imageLayer_->setFrame(imageFrame());
}

void AssetView::setDimensions(const QSizeF& dimensions) {
    dimensions_ = dimensions;
    imageLayer_->setFrame(imageFrame());
}

void AssetView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    imageLayer_->paint(painter);
}

void AssetView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    imageLayer_->setFrame(imageFrame());
}

}  // namespace plimo::app
