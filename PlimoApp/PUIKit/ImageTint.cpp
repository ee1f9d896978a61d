/*
 * Paints the colour over a premultiplied copy, so the caller's image stays as it was.
 */
#include "PlimoApp/PUIKit/ImageTint.hpp"

#include <QPainter>

namespace plimo::app {

QImage tinted(const QImage& image, const std::optional<QColor>& color) {
    if (!color || !color->isValid() || image.isNull() || image.size().isEmpty()) {
        return image;
    }
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&copy);
    // SourceAtop keeps the alpha already in the copy, so clear pixels stay clear.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // The painter works in points: 48 pixels at ratio 2 are filled as 24.
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(copy.size()) / copy.devicePixelRatio()), *color);
    painter.end();
    return copy;
}

}  // namespace plimo::app
