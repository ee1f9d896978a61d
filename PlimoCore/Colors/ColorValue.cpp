/*
 * Converts a colour between RGB, HSB and HSL components, writes it as text and reads it back from
 * hexadecimal or rgba() text. Components pass through the conversions unclamped; channelByte() is
 * the one place where they are rounded and limited, and the hexadecimal and CSS texts get their
 * bytes from it. The parsers work by filtering: they drop characters they don't know and then
 * judge the text by how many digits or pieces are left.
 */
#include "PlimoCore/Colors/ColorValue.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PlimoCore/Utilities/NumberExtensions.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"
#include "PlimoCore/Utilities/NumberParsing.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

namespace {

// Lower-case digits don't count, so callers must upper-case the text first, as fromHex() does.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Valid only for characters that pass isHexDigit(): 'F' gives 70 - 65 + 10 = 15.
int hexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Needs a byte in 0...255, which channelByte() ensures: the buffer holds two digits and the
// terminating zero, and a longer number would be cut off.
std::string hexByte(int byte) {
    char buffer[3];
    std::snprintf(buffer, sizeof buffer, "%02X", byte);
    return buffer;
}

}  // namespace

std::int64_t roundHalfAway(double value) { return saturatingCast<std::int64_t>(std::round(value)); }

// The clamp happens on the 64-bit value, before narrowing to int, so huge components can't
// overflow. For example, 0.5 gives 127.5, then 128, written as "80".
int channelByte(double component) {
    return static_cast<int>(std::clamp<std::int64_t>(roundHalfAway(component * 255.0), 0, 255));
}

ColorValue::ColorValue(double red, double green, double blue, double alpha)
    : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

ColorValue ColorValue::fromHSB(double hue, double saturation, double brightness, double alpha) {
    // Subtracting the floor also wraps negative hues forward: -0.25 gives 0.75, and 1.25 gives
    // 0.25.
    double h = std::isfinite(hue) ? hue - std::floor(hue) : 0.0;
    if (h >= 1.0) {
        h = 0.0;  // a tiny negative hue rounds up to exactly 1 above
    }
    if (saturation == 0.0) {
        return ColorValue(brightness, brightness, brightness, alpha);
    }
    // The hue circle has six sectors; index picks one and f is the position within it. Hue 0.25 at
    // full saturation and brightness gives sector 1.5, index 1 and f 0.5, so q is 0.5 and the
    // result is (0.5, 1, 0).
    const double sector = h * 6.0;
    const int index = std::min(static_cast<int>(sector), 5);
    const double f = sector - index;
    const double v = brightness;
    const double p = v * (1.0 - saturation);
    const double q = v * (1.0 - saturation * f);
    const double t = v * (1.0 - saturation * (1.0 - f));
    switch (index) {
    case 0: return ColorValue(v, t, p, alpha);
    case 1: return ColorValue(q, v, p, alpha);
    case 2: return ColorValue(p, v, t, alpha);
    case 3: return ColorValue(p, q, v, alpha);
    case 4: return ColorValue(t, p, v, alpha);
    default: return ColorValue(v, p, q, alpha);
    }
}

RGBComponents ColorValue::rgbComponents() const { return {red_, green_, blue_, alpha_}; }

HSBComponents ColorValue::hsbComponents() const {
    const double max = std::max({red_, green_, blue_});
    const double min = std::min({red_, green_, blue_});
    const double delta = max - min;
    HSBComponents hsb;
    hsb.brightness = max;
    // The test avoids dividing by zero for black.
    hsb.saturation = max > 0.0 ? delta / max : 0.0;
    hsb.alpha = alpha_;
    if (delta > 0.0) {
        double sector = 0.0;
        // On a tie red is tested first, then green. Magenta (1, 0, 1) takes the red branch with
        // sector -1, so its hue is -1/6, which the wrap below turns into 5/6.
        if (red_ == max) {
            sector = (green_ - blue_) / delta;
        } else if (green_ == max) {
            sector = 2.0 + (blue_ - red_) / delta;
        } else {
            sector = 4.0 + (red_ - green_) / delta;
        }
        double hue = sector / 6.0;
        if (hue < 0.0) {
            hue += 1.0;
        }
        // A tiny negative hue plus 1 can round to exactly 1, which would leave the range 0 up to
        // 1.
        hsb.hue = hue >= 1.0 ? 0.0 : hue;
    }
    return hsb;
}

HSLComponents ColorValue::hslComponents() const {
    const HSBComponents hsb = hsbComponents();
    const double max = std::max({red_, green_, blue_});
    const double min = std::min({red_, green_, blue_});
    const double lightness = (max + min) * 0.5;
    double saturation = 0.0;
    // Greys skip the division, whose divisor would be zero for black and for white. For (1, 0.5,
    // 0.5) lightness is 0.75 and saturation 0.5 / 0.5 = 1, although the HSB saturation is 0.5.
    if (max != min) {
        saturation = lightness < 0.5 ? (max - min) / (2.0 * lightness) : (max - min) / (2.0 - 2.0 * lightness);
    }
    return {hsb.hue, saturation, lightness, hsb.alpha};
}

std::string ColorValue::rgbHex() const {
    return hexByte(channelByte(red_)) + hexByte(channelByte(green_)) + hexByte(channelByte(blue_));
}

std::string ColorValue::argbHex() const { return hexByte(channelByte(alpha_)) + rgbHex(); }

std::string ColorValue::cssRGB() const {
    if (alpha_ >= 1.0) {
        return "#" + rgbHex();
    }
    return "rgba(" + std::to_string(channelByte(red_)) + ", " + std::to_string(channelByte(green_)) + ", " +
           std::to_string(channelByte(blue_)) + ", " + formatFixed(alpha_, 2, 2) + ")";
}

// Uses the unrounded components, so two colours with the same hexadecimal text can still have
// different IDs.
std::string ColorValue::hashID() const {
    return formatShortest(red_) + " " + formatShortest(green_) + " " + formatShortest(blue_) + " " +
           formatShortest(alpha_);
}

std::optional<ColorValue> ColorValue::fromHex(std::string_view text) {
    const std::string upper = uppercased(text);
    // A view into `upper`, which therefore has to stay alive and unchanged until the digits are
    // copied out.
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(upper);
    // Counted before anything is dropped: "#" and six digits pass, while eight
    // digits with alpha, or six digits behind a two-character prefix, do not.
    if (graphemeCount(trimmed) >= 8) {
        return std::nullopt;
    }
    std::string digits;
    std::copy_if(trimmed.begin(), trimmed.end(), std::back_inserter(digits), isHexDigit);
    // Doubling each digit turns "F80" into "FF8800".
    if (digits.size() == 3) {
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    }
    if (digits.size() != 6) {
        return std::nullopt;
    }
    const auto byteAt = [&digits](std::size_t index) {
        return hexValue(digits[index]) * 16 + hexValue(digits[index + 1]);
    };
    return ColorValue(byteAt(0) / 255.0, byteAt(2) / 255.0, byteAt(4) / 255.0, 1.0);
}

std::optional<ColorValue> ColorValue::fromRGBA(std::string_view text) {
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    // Lower-casing cannot change what survives below (digits and full stops only),
    // so it is left out.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The test is <= so that the piece after the last comma is read too; with no comma left, start
    // becomes size + 1 and the loop ends.
    while (start <= trimmed.size()) {
        const std::size_t comma = std::min(trimmed.find(',', start), trimmed.size());
        std::string piece;
        for (const char c : trimmed.substr(start, comma - start)) {
            if ((c >= '0' && c <= '9') || c == '.') {
                piece.push_back(c);
            }
        }
        // Empty pieces are dropped before the count, so "1,,0,0" still has three pieces.
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
        start = comma + 1;
    }
    if (pieces.size() == 3) {
        pieces.emplace_back("1");
    }
    if (pieces.size() != 4) {
        return std::nullopt;
    }
    // Values are neither scaled nor clamped: "rgb(255,0,0)" gives a red component of 255.
    double values[4];
    for (std::size_t i = 0; i < 4; ++i) {
        // Read at single precision, as the style JSON's numbers are; "1.2.3" reads as 0.
        values[i] = parseFloat(pieces[i]).value_or(0.0F);
    }
    return ColorValue(values[0], values[1], values[2], values[3]);
}

std::optional<std::vector<ColorValue>> ColorValue::allFromHex(std::string_view text) {
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty() || trimmed.front() != '#') {
        return std::nullopt;
    }
    std::vector<ColorValue> colors;
    std::size_t start = 0;
    while (start <= trimmed.size()) {
        // Neighbouring separators, as in ", ", produce an empty piece, which fromHex() refuses and
        // the loop skips.
        const std::size_t separator = std::min(trimmed.find_first_of(",;\n ", start), trimmed.size());
        if (std::optional<ColorValue> color = fromHex(trimmed.substr(start, separator - start))) {
            colors.push_back(*color);
        }
        start = separator + 1;
    }
    if (colors.empty()) {
        return std::nullopt;
    }
    return colors;
}

}  // namespace plimo
