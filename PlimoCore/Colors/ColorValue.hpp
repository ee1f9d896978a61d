// The framework's colour: red, green, blue and alpha as double-precision
// components in one RGB space, with the component, text and parsing forms that
// every colour-handling part of the system shares. The application converts to
// its toolkit's colour only at its edge (a 16-bit toolkit colour would not keep
// the exact components that colour names and content hashes depend on).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

struct RGBComponents {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;
};

// Hue is a fraction of the full turn (0 up to 1), not degrees.
struct HSBComponents {
    double hue = 0.0;
    double saturation = 0.0;
    double brightness = 0.0;
    double alpha = 0.0;
};

struct HSLComponents {
    double hue = 0.0;
    double saturation = 0.0;
    double lightness = 0.0;
    double alpha = 0.0;
};

// Immutable value; any thread. There is no colour management: calibrated, device
// and sRGB colours are all this one space. Components are kept exactly as given,
// also outside 0...1 (an extended-range colour); only the text forms that need
// bytes clamp them.
class ColorValue {
public:
    ColorValue(double red, double green, double blue, double alpha);

    // The colour of hue (fraction of a turn; taken modulo 1), saturation,
    // brightness and alpha. A hue that is not finite counts as 0.
    static ColorValue fromHSB(double hue, double saturation, double brightness, double alpha);

    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    double alpha() const { return alpha_; }

    RGBComponents rgbComponents() const;
    // Hue in 0 up to 1 (0 for greys), saturation = (max - min) / max, brightness = max.
    HSBComponents hsbComponents() const;
    // Hue from the HSB components; lightness (max + min) / 2; saturation 0 for greys.
    HSLComponents hslComponents() const;

    // Six upper-case hexadecimal digits of the red, green and blue bytes, no "#".
    std::string rgbHex() const;
    // Eight upper-case hexadecimal digits, alpha byte first, no "#".
    std::string argbHex() const;
    // "#" and rgbHex() for an alpha of 1 or more, else "rgba(255, 0, 0, 0.50)"
    // with the three bytes in decimal and the alpha to two decimals.
    std::string cssRGB() const;
    // The four components in shortest round-trip form joined by single spaces
    // ("1.0 0.0 0.0 1.0"): two colours share it only when their components are equal.
    std::string hashID() const;

    // Reads "#fff", "00ff00", "#1F 2E3D": upper-cased and trimmed, refused when 8 or
    // more characters remain, then every character other than 0-9 and A-F is
    // dropped; three digits are doubled, six are used as they are. Opaque. None for
    // anything else.
    static std::optional<ColorValue> fromHex(std::string_view text);
    // Reads "rgba(1, 0.5, 0, 0.25)" or "rgb(1,0,0)" on the unit scale (not 0...255):
    // split at commas, each piece keeps only its digits and full stops, empty pieces
    // are dropped, three pieces get alpha 1, and exactly four are needed. A piece
    // that is not a number (1.2.3) reads as 0. None for anything else.
    static std::optional<ColorValue> fromRGBA(std::string_view text);
    // Reads a pasted list "#FF0000, #00FF00;0000FF": the text must start with "#";
    // it is split at commas, semicolons, line feeds and spaces, and each piece is read
    // with fromHex(), unreadable pieces skipped. None when no colour is found.
    static std::optional<std::vector<ColorValue>> allFromHex(std::string_view text);

    friend bool operator==(const ColorValue& lhs, const ColorValue& rhs) = default;

private:
    double red_;
    double green_;
    double blue_;
    double alpha_;
};

// `value` rounded to the nearest whole number, halves away from zero (2.5 gives 3,
// -2.5 gives -3). Finite values beyond the 64-bit range saturate; NaN and the
// infinities give 0.
std::int64_t roundHalfAway(double value);

// A component (0...1) as a byte: times 255, rounded half away from zero, clamped
// to 0...255 (not a number gives 0), so that hexadecimal text keeps two digits.
int channelByte(double component);

}  // namespace plimo
