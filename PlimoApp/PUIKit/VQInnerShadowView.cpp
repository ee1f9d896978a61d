/*
 * Draws the shadow as a picture larger than the view and paints it through the outline.
 * paintEvent() asks shadowImage() for it at the ratio of the device painted on; that fills a ring
 * around the outline, blurs it and keeps the result under a key of the values it depends on. The
 * setters therefore just store a value and request a repaint. One picture is kept, so painting at
 * two ratios in turn redraws it each time.
 */
#include "PlimoApp/PUIKit/VQInnerShadowView.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "PlimoApp/PUIKit/PaintRatio.hpp"

namespace plimo::app {
namespace {

constexpr double kBand = 5;  // how far the casting band reaches outside the outline

// One horizontal, then one vertical running-sum box blur of the alpha channel's
// premultiplied pixels.
void boxBlur(QImage& image, int radius) {
    if (radius <= 0) {
        return;
    }
    const int width = image.width();
    const int height = image.height();
    const int window = 2 * radius + 1;
    // Each row or column is copied first, because the sums still need source pixels that the pass
    // has overwritten.
    std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(width, height)));
    auto pass = [&](int count, int length, auto pixelAt) {
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < length; ++j) {
                line[static_cast<std::size_t>(j)] = *pixelAt(i, j);
            }
            int sums[4] = {0, 0, 0, 0};
            auto add = [&](int index, int sign) {
                // Indexes past an end repeat the edge pixel: with radius 1, the values 0, 90, 0
                // start with (0 + 0 + 90) / 3 = 30.
                const std::uint32_t pixel = line[static_cast<std::size_t>(std::clamp(index, 0, length - 1))];
                for (int c = 0; c < 4; ++c) {
                    sums[c] += sign * static_cast<int>((pixel >> (8 * c)) & 0xff);
                }
            };
            for (int k = -radius; k <= radius; ++k) {
                add(k, 1);
            }
            for (int j = 0; j < length; ++j) {
                std::uint32_t out = 0;
                for (int c = 0; c < 4; ++c) {
                    // A sum holds `window` values of at most 255, so the quotient fits 8 bits and
                    // can't spill into the next channel.
                    out |= static_cast<std::uint32_t>(sums[c] / window) << (8 * c);
                }
                *pixelAt(i, j) = out;
                // Slides the window by one pixel, so the cost per pixel doesn't grow with the
                // radius.
                add(j + radius + 1, 1);
                add(j - radius, -1);
            }
        }
    };
    pass(height, width, [&](int y, int x) { return reinterpret_cast<std::uint32_t*>(image.scanLine(y)) + x; });
    pass(width, height, [&](int x, int y) { return reinterpret_cast<std::uint32_t*>(image.scanLine(y)) + x; });
}

// Three box passes come close to a Gaussian of about the blur radius's half.
void blur(QImage& image, double radius) {
    // Radius 4 gives boxes of radius 2, 5 pixels wide; below 1 it rounds to 0 and the image stays
    // sharp.
    const int box = static_cast<int>(std::lround(radius / 2));
    for (int i = 0; i < 3; ++i) {
        boxBlur(image, box);
    }
}

QPainterPath outline(const QRectF& bounds, double cornerRadius) {
    QPainterPath path;
    if (cornerRadius == 0) {
        path.addRect(bounds);
        return path;
    }
    const double radius = std::min({cornerRadius, bounds.width() / 2, bounds.height() / 2});
    path.addRoundedRect(bounds, radius, radius);
    return path;
}

}  // namespace

VQInnerShadowView::VQInnerShadowView(QWidget* parent) : QWidget(parent) {}

void VQInnerShadowView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void VQInnerShadowView::setShadowRadius(double radius) {
    shadowRadius_ = radius;
    update();
}

void VQInnerShadowView::setShadowColor(const QColor& color) {
    shadowColor_ = color;
    update();
}

void VQInnerShadowView::setShadowOffset(const QPointF& offset) {
    shadowOffset_ = offset;
    update();
}

QImage VQInnerShadowView::shadowImage(double ratio) const {
    // Whatever changes the pixels must be part of this key, or a stale shadow would be painted.
    const QString key = QStringLiteral("%1x%2@%3 r%4 c%5 o%6,%7 %8")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(shadowRadius_)
                            .arg(cornerRadius_)
                            .arg(shadowOffset_.x())
                            .arg(shadowOffset_.y())
                            .arg(shadowColor_.name(QColor::HexArgb));
    if (key == cacheKey_) {
        return cache_;
    }
    // The image reaches past the view by the band and the blur, so the band's
    // shadow is whole where it falls inside.
    const double margin = kBand + shadowRadius_ + std::abs(shadowOffset_.x()) + std::abs(shadowOffset_.y());
    const QRectF bounds(rect());
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    QImage image((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before blur() writes to the pixels directly.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The y offset is subtracted because a painter's y grows downward: with margin 11 and
        // offset (0, -2) the origin is (11, 13), two points lower.
        painter.translate(margin + shadowOffset_.x(), margin - shadowOffset_.y());
        QPainterPath band;
        band.addRect(bounds.adjusted(-kBand, -kBand, kBand, kBand));
        band.addPath(outline(bounds, cornerRadius_));
        // The outline lies inside the larger rectangle, so odd-even filling leaves it as a hole
        // and colours just the ring.
        band.setFillRule(Qt::OddEvenFill);
        painter.fillPath(band, shadowColor_);
    }
    blur(image, shadowRadius_ * ratio);
    cache_ = image;
    cacheKey_ = key;
    return cache_;
}

void VQInnerShadowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double ratio = paintRatio(painter);
    const QImage shadow = shadowImage(ratio);
    // Recovers the margin from the image itself: 244 pixels at ratio 2 are 122 points, so a view
    // 100 points wide gives 61 - 50 = 11.
    const double margin = (QSizeF(shadow.size()) / ratio).width() / 2 - width() / 2.0;
    painter.setClipPath(outline(QRectF(rect()), cornerRadius_));
    painter.drawImage(QPointF(-margin, -margin), shadow);
}

}  // namespace plimo::app
