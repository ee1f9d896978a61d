/*
 * Builds a 12 x 12 tile on the first call and returns the same brush from then on; grey fills two
 * opposite corners, so repeated tiles join into an unbroken checkerboard.
 */
#include "PlimoApp/PUIKit/ColorPicker/TransparencyPattern.hpp"

#include <QImage>
#include <QPainter>

namespace plimo::app {

const QBrush& transparencyBackground() {
    static const QBrush brush = [] {
        constexpr int square = 6;
        QImage tile(2 * square, 2 * square, QImage::Format_RGB32);
        tile.fill(Qt::white);
        QPainter painter(&tile);
        const QColor grey(204, 204, 204);
        painter.fillRect(square, 0, square, square, grey);
        painter.fillRect(0, square, square, square, grey);
        return QBrush(tile);
    }();
    return brush;
}

}  // namespace plimo::app
