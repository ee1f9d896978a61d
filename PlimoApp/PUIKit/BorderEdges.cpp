/*
 * Draws each requested edge as a separate line, moved inwards by half its width so that the whole
 * stroke stays inside the view. The painter's state is saved and restored around the pen change.
 */
#include "PlimoApp/PUIKit/BorderEdges.hpp"

#include <QLineF>
#include <QPainter>

namespace plimo::app {

void strokeBorderEdges(QPainter& painter, const QSizeF& size, const BorderEdges& edges, double lineWidth,
                       const QColor& color) {
    if (lineWidth <= 0) {
        return;
    }
    painter.save();
    QPen pen(color, lineWidth);
    // Qt's default square cap would lengthen each line by half its width at both ends, past the
    // insets.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const double width = size.width();
    const double height = size.height();
    const double half = lineWidth * 0.5;
    const double left = edges.leftInset;
    const double right = width - edges.rightInset;
    const double top = edges.topInset;
    const double bottom = height - edges.bottomInset;
    if (edges.top) {
        painter.drawLine(QLineF(left, half, right, half));
    }
    if (edges.bottom) {
        // With height 100 and line width 2 the centre is at 99, so the stroke covers 98 to 100.
        painter.drawLine(QLineF(left, height - half, right, height - half));
    }
    if (edges.left) {
        painter.drawLine(QLineF(half, top, half, bottom));
    }
    if (edges.right) {
        painter.drawLine(QLineF(width - half, top, width - half, bottom));
    }
    painter.restore();
}

}  // namespace plimo::app
