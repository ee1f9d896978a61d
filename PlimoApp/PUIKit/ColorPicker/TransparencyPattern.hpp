// The checkerboard shown behind transparent colours ("transparency_background"):
// 6-pixel squares of white and light grey, as a tiling brush. GUI thread.
#pragma once

#include <QBrush>

namespace plimo::app {

const QBrush& transparencyBackground();

}  // namespace plimo::app
