// Interpolation between two animated values held in QVariants: numbers, points,
// sizes, rectangles, colours and painter paths. A progress outside 0...1 (a spring
// overshooting its target) extrapolates; colour components are clamped. Pure.
#pragma once

#include <QVariant>

namespace plimo::app {

// `from` moved `progress` of the way to `to`. Values of different or unknown
// types, and paths of different shapes, jump: `to` from progress 1 on (so also
// at the end of an overshooting spring), else `from`.
QVariant interpolate(const QVariant& from, const QVariant& to, double progress);

}  // namespace plimo::app
