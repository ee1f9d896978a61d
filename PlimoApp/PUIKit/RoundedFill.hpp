// Filling a rounded rectangle as a cell's background. Pure drawing; GUI thread.
#pragma once

class QColor;
class QPainter;
class QRectF;

namespace plimo::app {

// Fills `rect` with its four corners rounded by `radius`, antialiased: the pixels
// are those of an antialiased fillPath() of QPainterPath::addRoundedRect(). When
// the rectangle and the radius fall on whole device pixels (the painter only moves
// and scales), the straight parts are filled as plain rectangles and only the four
// corners go through the antialiased rasteriser, which costs a fraction of the
// whole path at a pixel ratio of 2; otherwise the whole path is filled.
void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& colour);

}  // namespace plimo::app
