// A space's picture as the navigator and the switcher show it: cut to a circle
// `side` points across, covering it (the shorter side of the picture spans it),
// drawn at `ratio` device pixels per point. GUI thread (it paints).
#pragma once

#include <QImage>

namespace plimo::app {

QImage circleAvatar(const QImage& image, int side, double ratio);

// The placeholder of a space without a picture, as circleAvatar() cuts it.
QImage defaultCircleAvatar(int side, double ratio);

}  // namespace plimo::app
