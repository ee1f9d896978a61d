// The pixel ratio a painter's strokes land at, for drawing pictures at their own
// resolution. GUI thread only.
#pragma once

class QPainter;

namespace plimo::app {

// The device pixel ratio of what `painter`'s engine paints on: the window's backing
// store, or the image a render or grab paints into. painter.device() is not it: a
// widget's painter answers the widget itself, at its screen's ratio, even while the
// widget renders into a 2x image. 1 when the painter paints on nothing.
double paintRatio(const QPainter& painter);

}  // namespace plimo::app
