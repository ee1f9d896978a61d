// A colour in CIE 1976 L*a*b* under the D65 white point, and the CIE 1994 colour
// difference (graphic-arts weights) that colour naming measures nearness with.
#pragma once

#include <string>

namespace plimo {

class RGBA;
class XYZ;

// Immutable; any thread. l lies in 0...100; a and b are signed.
class LAB {
public:
    explicit LAB(const XYZ& xyz);

    double l() const { return l_; }
    double a() const { return a_; }
    double b() const { return b_; }

    // Delta E*94 with this colour as the reference: both weights use this colour's
    // chroma, so x.distance(y) and y.distance(x) differ when the chromas differ.
    double distance(const LAB& other) const;

    // "<LAB(l: 0.0, a: 0.0, b: 0.0)>" for black, numbers in shortest round-trip form.
    std::string description() const;

private:
    double l_;
    double a_;
    double b_;
};

// The CIE 1994 difference between `reference` (whose chroma sets both weights) and
// `other`, through XYZ and LAB. Not symmetric; alpha plays no part.
double colorDistance(const RGBA& reference, const RGBA& other);

}  // namespace plimo
