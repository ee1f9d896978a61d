/*
 * Computes hue, saturation and lightness once, in the constructor, from the largest and smallest
 * RGB component; the other methods only compare or print the stored results.
 */
#include "PlimoCore/Colors/HSL.hpp"

#include <algorithm>

#include "PlimoCore/Colors/RGBA.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"

namespace plimo {

HSL::HSL(const RGBA& rgb) {
    const double r = rgb.r();
    const double g = rgb.g();
    const double b = rgb.b();
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double l = (max + min) * 0.5;
    const double d = max - min;
    // Greys leave early because they have no hue, and the divisions below would be 0 / 0 for black
    // and white.
    if (d == 0.0) {
        hue_ = 0.0;
        saturation_ = 0.0;
        lightness_ = l * 100.0;
        return;
    }
    const double s = l > 0.5 ? d / (2.0 - max - min) : d / (max + min);
    double h = 0.0;
    if (max == r) {
        // Adding 6 when green is below blue keeps the hue from going negative: magenta (1, 0, 1)
        // gives -1 + 6 = 5, which is 300 degrees.
        h = (g - b) / d + (g < b ? 6.0 : 0.0);
    } else if (max == g) {
        h = (b - r) / d + 2.0;
    } else if (max == b) {
        h = (r - g) / d + 4.0;
    }
    // The order of operations is part of the result: the same steps give the same bits.
    hue_ = h / 6.0 * 3.6 * 100.0;
    saturation_ = s * 100.0;
    lightness_ = l * 100.0;
}

bool HSL::isLight(double threshold) const { return lightness_ >= threshold; }

bool HSL::isDark(double threshold) const { return lightness_ <= threshold; }

std::string HSL::description() const {
    return "<HSL(hue: " + formatShortest(hue_) + ", saturation: " + formatShortest(saturation_) +
           ", lightness: " + formatShortest(lightness_) + ")>";
}

}  // namespace plimo
