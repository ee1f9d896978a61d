// A colour as hue in degrees and saturation and lightness in percent, computed
// from device RGB without linearisation.
#pragma once

#include <string>

namespace plimo {

class RGBA;

// Immutable; any thread. Carries no invariant of its own: it only exists as the
// result of the conversion from RGBA, whose ranges give hue in 0 up to 360 and
// saturation and lightness in 0...100.
class HSL {
public:
    explicit HSL(const RGBA& rgb);

    double hue() const { return hue_; }
    double saturation() const { return saturation_; }
    double lightness() const { return lightness_; }

    // Lightness at or above `threshold` (percent). False for a threshold that is not a number.
    bool isLight(double threshold) const;
    // Lightness at or below `threshold` (percent). False for a threshold that is not a number.
    bool isDark(double threshold) const;

    // "<HSL(hue: 0.0, saturation: 100.0, lightness: 50.0)>".
    std::string description() const;

private:
    double hue_;
    double saturation_;
    double lightness_;
};

}  // namespace plimo
