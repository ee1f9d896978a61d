// Colour texts and the contrasting text colour of a QColor. Pure (GUI thread for
// the contrast's style constant).
#pragma once

#include <QColor>
#include <QString>
#include <array>

namespace plimo::app {

// Red, green, blue and alpha in 0...1 (any colour converts to RGB).
std::array<double, 4> rgbaComponents(const QColor& color);
// "FF0000": the components times 255, rounded half away from zero, upper case.
QString hexString(const QColor& color);
// "FF000080": the same with alpha last.
QString hexRGBAString(const QColor& color);
// "80FF0000": the same with alpha first (the colour picker's eight-digit form).
QString hexARGBString(const QColor& color);
// "#FF0000" for an opaque colour, else "rgba(r, g, b, a)" of its components.
QString hexDisplayString(const QColor& color);
// The framework's rgba text of the colour: "rgba(1, 0, 0, 0.5)" on the unit scale.
QString rgbaString(const QColor& color);
// White on colours whose grey (0.2126 R + 0.7152 G + 0.0722 B) is below 0.6, the
// icon colour (dark grey) from 0.6 on.
QColor contrastingTextColor(const QColor& color);

}  // namespace plimo::app
