// Colours at the edge between the framework's colour values and Qt's QColor.
// QColor keeps 16 bits a channel; colour texts and hashes are made from the
// framework's value, never from a converted QColor. Pure.
#pragma once

#include <QColor>

#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo::app {

QColor toQColor(const ColorValue& color);
QColor toQColor(const StyledText::Color& color);
ColorValue toColorValue(const QColor& color);

// A grey of `white` (0...1) and `alpha`, as the style constants name their greys.
QColor greyColor(double white, double alpha = 1);

}  // namespace plimo::app
