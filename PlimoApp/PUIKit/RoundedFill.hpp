// Filling and outlining a rounded rectangle as a cell's background and border.
// Pure drawing; GUI thread.
#pragma once

class QColor;
class QPainter;
class QRectF;

namespace plimo::app {

// Fills `rect` with its four corners rounded by `radius`, antialiased: the pixels
// are those of an antialiased fillPath() of QPainterPath::addRoundedRect(). When
// the rectangle and the radius fall on whole device pixels (the painter only moves
// and scales), the straight parts are filled as plain rectangles and only the four
// corners go through the antialiased rasteriser, one by one, which costs a
// fraction of the whole path at a pixel ratio of 2; otherwise the whole path is
// filled.
void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& colour);

// Outlines `rect` with its corners rounded by `radius` in an antialiased pen of
// `colour` and `width`: the pixels of drawRoundedRect() with that pen and no brush.
// When both edges of the pen fall on whole device pixels (the painter only moves
// and scales), the straight sides are filled as plain rectangles and only each
// corner's arc goes through the pen, clipped to the corner; otherwise the whole
// outline is drawn.
void strokeRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& colour, double width);

}  // namespace plimo::app
