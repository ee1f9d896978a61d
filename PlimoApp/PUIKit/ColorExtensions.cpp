/*
 * Turns a colour into hex or rgba text and picks a readable text colour for it. The functions
 * share rgbaComponents(), which converts to RGB first, so a colour held as HSV gives the same kind
 * of result.
 */
#include "PlimoApp/PUIKit/ColorExtensions.hpp"

#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Models/Content/StyleAttributes.hpp"

#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {

std::array<double, 4> rgbaComponents(const QColor& color) {
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QString hexString(const QColor& color) {
    const auto [red, green, blue, alpha] = rgbaComponents(color);
    // The width of 2 with a zero fill keeps each channel at two digits: a byte of 10 gives "0A",
    // not "A".
    return QStringLiteral("%1%2%3")
        .arg(channelByte(red), 2, 16, QLatin1Char('0'))
        .arg(channelByte(green), 2, 16, QLatin1Char('0'))
        .arg(channelByte(blue), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString hexRGBAString(const QColor& color) {
    return hexString(color) +
           QStringLiteral("%1").arg(channelByte(rgbaComponents(color)[3]), 2, 16, QLatin1Char('0')).toUpper();
}

QString hexARGBString(const QColor& color) {
    return QStringLiteral("%1").arg(channelByte(rgbaComponents(color)[3]), 2, 16, QLatin1Char('0')).toUpper() +
           hexString(color);
}

QString rgbaString(const QColor& color) { return toQString(plimo::rgbaString(toColorValue(color))); }

QString hexDisplayString(const QColor& color) {
    // The comparison is exact: an alpha of 254 out of 255 already gives the rgba form.
    if (rgbaComponents(color)[3] != 1) {
        return rgbaString(color);
    }
    return QStringLiteral("#") + hexString(color);
}

QColor contrastingTextColor(const QColor& color) {
    const auto [red, green, blue, alpha] = rgbaComponents(color);
    // Alpha plays no part. Pure red weighs 0.2126 and gets white; pure green weighs 0.7152 and
    // gets the icon colour.
    const double grey = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    return grey < 0.6 ? QColor(Qt::white) : style::iconColor();
}

}  // namespace plimo::app
