// What the application's tests share: the manual UI clock that the test main()
// installs, and rendering a widget into an image at a device pixel ratio.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include "PlimoApp/PUIKit/UIClock.hpp"

namespace plimo::app::testing {

// The clock every test runs on; tests advance it by hand.
ManualClock& testClock();

// `widget` (and its children) drawn at `ratio` device pixels per point onto clear.
QImage render(QWidget& widget, double ratio);

// The pixel at point (x, y) of an image rendered by render(), scaled by its ratio.
QColor pixelAt(const QImage& image, double x, double y);

}  // namespace plimo::app::testing
