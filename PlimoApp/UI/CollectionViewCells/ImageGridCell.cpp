/*
 * Paints one colour swatch. configure stores the colour and asks for a repaint, paint reads it
 * back, and prepareForReuse clears it so that a recycled cell draws plain white until it is
 * configured again.
 */
#include "PlimoApp/UI/CollectionViewCells/ImageGridCell.hpp"

#include <QPainter>
#include <QPainterPath>

#include "PlimoApp/PUIKit/Icons.hpp"

namespace plimo::app {

ImageGridCell::ImageGridCell(QObject* parent) : CollectionCell(parent) {}

QRect ImageGridCell::swatchRect(const QRect& bounds) {
    // In a cell 50 wide starting at 0 the centre is 25 and the square starts at 25 - 18 = 7,
    // leaving 7 on either side.
    const QPoint centre(bounds.left() + bounds.width() / 2, bounds.top() + bounds.height() / 2);
    return {centre.x() - kSwatchSide / 2, centre.y() - kSwatchSide / 2, kSwatchSide, kSwatchSide};
}

void ImageGridCell::configure(const QColor& color) {
    color_ = color;
    setNeedsDisplay();
}

void ImageGridCell::prepareForReuse() {
    CollectionCell::prepareForReuse();
    color_.reset();
}

void ImageGridCell::paint(QPainter& painter) {
    const QRect square = swatchRect(bounds());
    QPainterPath outline;
    outline.addRoundedRect(QRectF(square), 2, 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The fills below are plain rectangles; this clip is what rounds their corners, and restore()
    // removes it.
    painter.setClipPath(outline);
    if (color_) {
        // The checkerboard shows through translucent colours; white when it is missing.
        const QImage pattern = iconImage(QStringLiteral("transparency_background"), QSize(12, 12), 1);
        painter.fillRect(square, pattern.isNull() ? QBrush(Qt::white) : QBrush(pattern));
        painter.fillRect(square, *color_);
    } else {
        painter.fillRect(square, Qt::white);
    }
    painter.restore();
}

}  // namespace plimo::app
