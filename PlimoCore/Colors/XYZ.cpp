#include "PlimoCore/Colors/XYZ.hpp"

#include <cmath>

#include "PlimoCore/Colors/RGBA.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"

namespace plimo {

namespace {

// The sRGB transfer function, scaled to 0...100. The threshold test is strict:
// 0.04045 itself takes the linear branch.
double linearPercent(double c) {
    const double linear = c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
    return linear * 100.0;
}

}  // namespace

XYZ::XYZ(const RGBA& rgb) {
    const double r = linearPercent(rgb.r());
    const double g = linearPercent(rgb.g());
    const double b = linearPercent(rgb.b());
    x_ = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    y_ = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    z_ = 0.0193 * r + 0.1192 * g + 0.9505 * b;
}

std::string XYZ::description() const {
    return "<XYZ(x: " + formatShortest(x_) + ", y: " + formatShortest(y_) + ", z: " + formatShortest(z_) + ")>";
}

}  // namespace plimo
