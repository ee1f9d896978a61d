/*
 * Converts colours in both directions, clamping channels to 0...1 only on the way into QColor.
 */
#include "PlimoApp/Extensions/ColorConversion.hpp"

#include <algorithm>

namespace plimo::app {

namespace {
// QColor::fromRgbF does not give a plain RGB colour for channels outside 0...1, so 1.2 becomes 1
// and -0.1 becomes 0 first.
float channel(double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); }
}  // namespace

QColor toQColor(const ColorValue& color) {
    return QColor::fromRgbF(channel(color.red()), channel(color.green()), channel(color.blue()),
                            channel(color.alpha()));
}

QColor toQColor(const StyledText::Color& color) {
    return QColor::fromRgbF(channel(color.red), channel(color.green), channel(color.blue), channel(color.alpha));
}

ColorValue toColorValue(const QColor& color) {
    // Converted once, so the four reads below share one RGB colour even when the caller's is HSV
    // or CMYK.
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor greyColor(double white, double alpha) {
    return QColor::fromRgbF(channel(white), channel(white), channel(white), channel(alpha));
}

}  // namespace plimo::app
