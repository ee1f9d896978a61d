// The four text notations of a colour (hexadecimal, and RGB, HSB and HSL written
// as a prefix with the component values in parentheses), the short display text
// shown beside a swatch, copying a notation to the pasteboard, and the two number
// forms that style texts share with them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PlimoCore/Colors/ColorRecord.hpp"

namespace plimo {

class Pasteboard;

// Stored and exchanged by its raw value: "hex", "rgb", "hsb", "hsl".
enum class ColorFormat {
    Hex,
    RGB,
    HSB,
    HSL,
};

std::string_view rawValue(ColorFormat format);
// The format whose raw value is exactly `rawValue` ("HEX" is not "hex"), or none.
std::optional<ColorFormat> colorFormatFromRawValue(std::string_view rawValue);
// The raw value in upper case: "HEX", "RGB", "HSB", "HSL".
std::string_view name(ColorFormat format);

// The component values without prefix and parentheses. Integers are rounded half
// away from zero; a translucent colour (alpha below 100) gets its alpha as a
// fourth value with two decimals:
//   RGB  "255, 0, 0" or "255, 0, 0, 0.50"          from color()'s RGB times 255
//   HSB  "0, 100%, 100%" or "0, 100%, 100%, 0.50"  from the stored values
//   HSL  "0, 100%, 50%" or "0, 100%, 50%, 0.50"    from color()'s HSL
//   Hex  "#FF0000"
std::string componentString(const ColorRecord& color, ColorFormat format);

// The colour in `format`: "#FF0000" (never with alpha), "rgb(255, 0, 0)",
// "hsb(0, 100%, 100%)", "hsl(0, 100%, 50%)". The prefix takes an "a" ("rgba(")
// whenever alpha is not exactly 100.
std::string colorString(const ColorRecord& color, ColorFormat format);

// "#FF0000", and for a translucent colour a space and the rounded opacity:
// "#FF0000 50%".
std::string displayString(const ColorRecord& color);

// Clears `pasteboard` and writes one item holding colorString(color, format) as
// plain text. Returns whether the pasteboard accepted it; callers may ignore it.
bool copyToPasteboard(const ColorRecord& color, ColorFormat format, Pasteboard& pasteboard);

// `value`, first rounded to 32-bit precision, with at least `minFractionDigits`
// and at most `maxFractionDigits` fraction digits, rounded half to even: 1.5 and
// 2 give "1.5" and "2" with 0...5 digits, and 2 gives "2.0" with at least one.
// Any thread.
std::string format(double value, int minFractionDigits, int maxFractionDigits);

// A CSS length: "0" for zero (either sign), otherwise format(value, 0, 5) and
// "px" ("1.5px", "12.34568px"). Any thread.
std::string cssFormat(double value);

}  // namespace plimo
