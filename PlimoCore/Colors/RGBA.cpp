/*
 * Forces each component into 0...1 on construction, so the conversion to ColorValue and the text
 * form can use the stored values unchecked.
 */
#include "PlimoCore/Colors/RGBA.hpp"

#include <algorithm>
#include <cmath>

#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"

namespace plimo {

namespace {

double unitComponent(double value) {
    // Tested first because std::clamp passes NaN through: its comparisons with NaN are all false.
    // Infinities need no test, as they clamp to 0 or 1.
    if (std::isnan(value)) {
        return 0.0;
    }
    // Adding +0.0 turns -0.0 into +0.0, so descriptions never read "-0.0".
    return std::clamp(value, 0.0, 1.0) + 0.0;
}

}  // namespace

RGBA::RGBA(double r, double g, double b, double a)
    : r_(unitComponent(r)), g_(unitComponent(g)), b_(unitComponent(b)), a_(unitComponent(a)) {}

ColorValue RGBA::color() const { return ColorValue(r_, g_, b_, a_); }

std::string RGBA::description() const {
    return "<RGBA(r: " + formatShortest(r_) + ", g: " + formatShortest(g_) + ", b: " + formatShortest(b_) +
           ", a: " + formatShortest(a_) + ")>";
}

}  // namespace plimo
