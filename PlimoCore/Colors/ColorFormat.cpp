/*
 * Writes a colour as hex, RGB, HSB or HSL text, and numbers as style-sheet lengths.
 * componentString() makes the bare values, colorString() adds prefix and parentheses, and
 * copyToPasteboard() sends that result on. HSB reads the record's stored fields directly, while
 * the other notations convert through color.color(). cssFormat() builds on format(), which narrows
 * to float before printing.
 */
#include "PlimoCore/Colors/ColorFormat.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Pasteboard/Pasteboard.hpp"

#include "PlimoCore/Utilities/NumberFormat.hpp"

namespace plimo {

namespace {

struct FormatNames {
    ColorFormat format;
    std::string_view rawValue;
    std::string_view name;
};

constexpr std::array<FormatNames, 4> kFormatNames{{
    {ColorFormat::Hex, "hex", "HEX"},
    {ColorFormat::RGB, "rgb", "RGB"},
    {ColorFormat::HSB, "hsb", "HSB"},
    {ColorFormat::HSL, "hsl", "HSL"},
}};

// The table must hold a row for each enumerator, since a format without one ends in fatal().
const FormatNames& namesOf(ColorFormat format) {
    for (const FormatNames& names : kFormatNames) {
        if (names.format == format) {
            return names;
        }
    }
    fatal("ColorFormat value out of range");
}

std::string rounded(double value) { return std::to_string(roundHalfAway(value)); }

// Alpha as a fourth component: two decimals, "0.50".
std::string alphaText(double alpha) { return formatFixed(alpha, 2, 2); }

}  // namespace

std::string_view rawValue(ColorFormat format) { return namesOf(format).rawValue; }

std::optional<ColorFormat> colorFormatFromRawValue(std::string_view rawValue) {
    for (const FormatNames& names : kFormatNames) {
        if (names.rawValue == rawValue) {
            return names.format;
        }
    }
    return std::nullopt;
}

std::string_view name(ColorFormat format) { return namesOf(format).name; }

std::string componentString(const ColorRecord& color, ColorFormat format) {
    switch (format) {
    case ColorFormat::RGB: {
        const RGBComponents rgb = color.color().rgbComponents();
        std::string text =
            rounded(rgb.red * 255.0) + ", " + rounded(rgb.green * 255.0) + ", " + rounded(rgb.blue * 255.0);
        if (color.isTranslucent()) {
            text += ", " + alphaText(rgb.alpha);
        }
        return text;
    }
    case ColorFormat::HSB: {
        // The percent sign after brightness is left off here because both branches below supply
        // it. With values 0, 100, 100 and alpha 50 the text is "0, 100%, 100", then "%, 0.50".
        std::string text = rounded(color.hue) + ", " + rounded(color.saturation) + "%, " + rounded(color.brightness);
        if (color.isTranslucent()) {
            // The stored alpha is a percentage, so it is divided by 100 to match the 0 to 1 alpha
            // the other notations print.
            text += "%, " + alphaText(static_cast<double>(color.alpha) / 100.0);
        } else {
            text += "%";
        }
        return text;
    }
    case ColorFormat::HSL: {
        const HSLComponents hsl = color.color().hslComponents();
        // These components are fractions, unlike the stored HSB fields: a hue of 0.5 is written as
        // 180 and a lightness of 0.5 as 50.
        std::string text =
            rounded(hsl.hue * 360.0) + ", " + rounded(hsl.saturation * 100.0) + "%, " + rounded(hsl.lightness * 100.0);
        if (color.isTranslucent()) {
            text += "%, " + alphaText(hsl.alpha);
        } else {
            text += "%";
        }
        return text;
    }
    case ColorFormat::Hex: return "#" + color.color().rgbHex();
    }
    fatal("ColorFormat value out of range");
}

std::string colorString(const ColorRecord& color, ColorFormat format) {
    if (format == ColorFormat::Hex) {
        return "#" + color.color().rgbHex();
    }
    // The raw value doubles as the notation's prefix, so changing a stored raw value would change
    // the text users copy.
    std::string prefix(rawValue(format));
    if (color.alpha != 100.0F) {
        prefix += "a";
    }
    return prefix + "(" + componentString(color, format) + ")";
}

std::string displayString(const ColorRecord& color) {
    std::string text = "#" + color.color().rgbHex();
    if (color.isTranslucent()) {
        text += " " + rounded(color.alpha) + "%";
    }
    return text;
}

bool copyToPasteboard(const ColorRecord& color, ColorFormat format, Pasteboard& pasteboard) {
    return pasteboard.setString(colorString(color, format));
}

std::string format(double value, int minFractionDigits, int maxFractionDigits) {
    // A double beyond the float range has no float to convert to; it is infinite at that width.
    float narrowed = std::numeric_limits<float>::infinity();
    // NaN is tested first because it fails the range comparison and would otherwise come out as
    // infinity. The range test also keeps the cast defined, as converting a double outside the
    // float range is undefined behaviour.
    if (std::isnan(value) || std::abs(value) <= std::numeric_limits<float>::max()) {
        narrowed = static_cast<float>(value);
    } else if (value < 0) {
        narrowed = -narrowed;
    }
    return formatFixed(static_cast<double>(narrowed), minFractionDigits, maxFractionDigits);
}

std::string cssFormat(double value) {
    // Negative zero compares equal to 0.0, so it too returns a plain "0" without sign or unit.
    if (value == 0.0) {
        return "0";
    }
    return format(value, 0, 5) + "px";
}

}  // namespace plimo
