/*
 * Paints an image tile with a title strip and works out where the image goes. setImage() stores
 * the image with its placing, and imageFrame() turns that and the cell's size into a rectangle.
 * The result is kept in imageLayerFrame_, refreshed when the image or the size changes, and
 * paint() reads that instead of computing it again. Highlight changes set the background, at once
 * or through an animated property, and the end of a highlight also restores the title.
 */
#include "PlimoApp/UI/CollectionViewCells/FileCutCell.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"

namespace plimo::app {

namespace {

constexpr double kFileCutCornerRadius = 2;

// The smallest rectangle on whole points that holds `rect`.
QRectF fileCutIntegral(const QRectF& rect) {
    // Edges at 10.2 and 20.5 become 10 and 21, a width of 11; the far edge is rounded by itself,
    // so the result still covers all of `rect`.
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    return {left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top};
}

}  // namespace

FileCutCell::FileCutCell(QObject* parent)
    : CollectionCell(parent), titleColor_(cellWhite(0.16)), background_(QColor::fromRgbF(0, 0, 0, 0.05f)) {}

FileCutCell::~FileCutCell() = default;

void FileCutCell::registerIn(CellDelegate& delegate) { delegate.registerClass<FileCutCell>(kReuseIdentifier); }

QRectF FileCutCell::imageFrame() const {
    const QRectF area(0, 0, frame().width(), frame().height() - kTitleStrip);
    // Written as "not above zero" so that an unset QSizeF, which holds -1 in both directions,
    // counts as empty too.
    if (!(dimensions_.width() > 0) && !(dimensions_.height() > 0)) {
        return area;
    }
    QRectF placed = area;
    // The centre is rounded up to whole points: an area 75 wide has its centre at 37.5 and moves
    // to 38.
    placed.moveCenter(QPointF(std::ceil(area.center().x()), std::ceil(area.center().y())));
    if (cover_) {
        return fileCutIntegral(placed);
    }
    const QRectF inner = placed.adjusted(kImageInset, kImageInset, -kImageInset, -kImageInset);
    QRectF content;
    // An image smaller than the inset area both ways keeps its own size.
    if (dimensions_.width() < inner.width() && dimensions_.height() < inner.height()) {
        content = QRectF(QPointF(), dimensions_);
        content.moveCenter(placed.center());
    } else {
        // The tighter direction decides. A cell of 100 by 120 has an inset area of 94 by 94, so an
        // image of 200 by 100 gets min(0.47, 0.94) = 0.47 and is 47 high. Centred at 50, it runs
        // from 26.5 to 73.5, which widens to 26 and 74.
        const double scale = std::min(inner.width() / dimensions_.width(), inner.height() / dimensions_.height());
        // In a cell too small for its insets the scale would be negative; 0 leaves an empty
        // rectangle.
        content = QRectF(QPointF(), dimensions_ * std::max(0.0, scale));
        content.moveCenter(inner.center());
    }
    return fileCutIntegral(content);
}

void FileCutCell::setImage(const QImage& image, bool cover, QSizeF dimensions) {
    cover_ = cover;
    // Zero (or unset) in both directions: the image's own size.
    if (!(dimensions.width() > 0) && !(dimensions.height() > 0)) {
        dimensions = image.isNull() ? QSizeF(bounds().size()) : QSizeF(image.size());
    }
    dimensions_ = dimensions;
    image_ = image;
    // Must follow the assignments above, because imageFrame() reads cover_ and dimensions_.
    imageLayerFrame_ = imageFrame();
    setNeedsDisplay();
}

void FileCutCell::setTitle(const QString& title, const QColor& color) {
    title_ = title;
    titleColor_ = color;
    setNeedsDisplay();
}

void FileCutCell::setBackgroundColor(const QColor& color) {
    background_ = color;
    setNeedsDisplay();
}

void FileCutCell::prepareForReuse() {
    CollectionCell::prepareForReuse();
    // Of this class's own fields only the title's colour is put back; the image, type, title and
    // background stay until the owner sets them.
    titleColor_ = cellWhite(0.16);
}

void FileCutCell::applyLayoutAttributes(const QRect& frame, bool animated) {
    // Compared before the base call, which applies the new frame; imageFrame() then needs that new
    // size. A mere move keeps the stored rectangle.
    const bool resized = frame.size() != this->frame().size();
    CollectionCell::applyLayoutAttributes(frame, animated);
    if (resized) {
        imageLayerFrame_ = imageFrame();
    }
}

void FileCutCell::setHighlighted(bool highlighted, bool animated) {
    CollectionCell::setHighlighted(highlighted, animated);
    const QColor target = cellWhite(highlighted ? 0.9 : 0.95);
    if (animated) {
        // The string must match the name of the Q_PROPERTY, whose setter stores the colour and
        // asks for a redraw.
        animate(this, "backgroundColor", std::nullopt, target, kHighlightDuration);
    } else {
        setBackgroundColor(target);
    }
    if (!highlighted) {
        // A cell without a type gets an empty title.
        setTitle(type_ ? QString::fromUtf8(name(*type_).data(), qsizetype(name(*type_).size())).toUpper() : QString(),
                 cellWhite(0.16));
    }
}

void FileCutCell::paint(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(bounds()), kFileCutCornerRadius, kFileCutCornerRadius);
    painter.fillPath(tile, background_);
    if (!image_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target = imageLayerFrame_;
        if (cover_) {
            // Fills the frame, cropping what falls outside it.
            const double scale = std::max(target.width() / image_.width(), target.height() / image_.height());
            // The part of the image that is shown, in image pixels. A target of 100 by 50 and an
            // image of 200 by 200 give the scale max(0.5, 0.25) = 0.5 and a source of 200 by 100,
            // centred on rows 50 to 150.
            QRectF source(0, 0, target.width() / scale, target.height() / scale);
            source.moveCenter(QRectF(image_.rect()).center());
            painter.setClipRect(target);
            painter.drawImage(target, image_, source);
            // The title lies outside the image's frame, so the clip has to go before it is drawn.
            painter.setClipping(false);
        } else {
            painter.drawImage(target, image_);
        }
    }
    painter.setFont(systemFont(10));
    painter.setPen(titleColor_);
    painter.drawText(QRectF(0, bounds().height() - kTitleStrip, bounds().width(), kTitleStrip), Qt::AlignCenter,
                     title_);
    painter.restore();
}

}  // namespace plimo::app
