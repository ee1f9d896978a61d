#include "PlimoCore/Colors/LAB.hpp"

#include <cmath>

#include "PlimoCore/Colors/RGBA.hpp"
#include "PlimoCore/Colors/XYZ.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"

namespace plimo {

namespace {

// D65 reference white.
constexpr double kWhiteX = 95.047;
constexpr double kWhiteY = 100.0;
constexpr double kWhiteZ = 108.883;

// The exponent is the 16-digit decimal of 1/3, not cbrt(): the two differ in the
// last bits, and a colour halfway between two names depends on them.
double labF(double t) { return t > 0.008856 ? std::pow(t, 0.3333333333333333) : 7.787 * t + 0.13793103448275862; }

}  // namespace

LAB::LAB(const XYZ& xyz) {
    const double fx = labF(xyz.x() / kWhiteX);
    const double fy = labF(xyz.y() / kWhiteY);
    const double fz = labF(xyz.z() / kWhiteZ);
    l_ = 116.0 * fy - 16.0;
    a_ = 500.0 * (fx - fy);
    b_ = 200.0 * (fy - fz);
}

double LAB::distance(const LAB& other) const {
    const double c1 = std::sqrt(a_ * a_ + b_ * b_);
    const double c2 = std::sqrt(other.a_ * other.a_ + other.b_ * other.b_);
    const double deltaL = l_ - other.l_;
    const double deltaC = c1 - c2;
    const double deltaA = a_ - other.a_;
    const double deltaB = b_ - other.b_;
    const double deltaHSquared = deltaA * deltaA + deltaB * deltaB - deltaC * deltaC;
    // Rounding can make the square slightly negative for nearly equal hues.
    const double deltaH = deltaHSquared > 0.0 ? std::sqrt(deltaHSquared) : 0.0;
    const double sC = 1.0 + 0.045 * c1;
    const double sH = 1.0 + 0.015 * c1;
    const double termC = deltaC / sC;
    const double termH = deltaH / sH;
    return std::sqrt(deltaL * deltaL + termC * termC + termH * termH);
}

std::string LAB::description() const {
    return "<LAB(l: " + formatShortest(l_) + ", a: " + formatShortest(a_) + ", b: " + formatShortest(b_) + ")>";
}

double colorDistance(const RGBA& reference, const RGBA& other) { return LAB(XYZ(reference)).distance(LAB(XYZ(other))); }

}  // namespace plimo
