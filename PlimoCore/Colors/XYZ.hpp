// A colour as CIE 1931 tristimulus values, on the scale where the D65 reference
// white has Y = 100.
#pragma once

#include <string>

namespace plimo {

class RGBA;

// Immutable; any thread. Opaque white gives about (95.05, 100, 108.9).
class XYZ {
public:
    // Through the sRGB transfer function and the sRGB-to-XYZ matrix for D65.
    explicit XYZ(const RGBA& rgb);

    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }

    // "<XYZ(x: 0.0, y: 0.0, z: 0.0)>" for black, numbers in shortest round-trip form.
    std::string description() const;

private:
    double x_;
    double y_;
    double z_;
};

}  // namespace plimo
