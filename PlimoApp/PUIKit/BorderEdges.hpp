// Straight border lines on any of a view's four edges, each shortened at its ends
// by insets, lying wholly inside the view: the top line's centre is half a line
// width below the top edge. Shared by the border view and the bordered button.
#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

namespace plimo::app {

struct BorderEdges {
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;
    double leftInset = 0;    // where the top and bottom lines start
    double rightInset = 0;   // where they end, from the right side
    double topInset = 0;     // where the side lines start
    double bottomInset = 0;  // where they end, from the bottom
};

// Strokes the edges of a view of `size`; nothing for a width of 0 or less.
void strokeBorderEdges(QPainter& painter, const QSizeF& size, const BorderEdges& edges, double lineWidth,
                       const QColor& color);

}  // namespace plimo::app
