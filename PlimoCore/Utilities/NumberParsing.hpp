// Reading numbers from text the way the framework's readers of outside data do:
// floating-point texts as the C library reads them in the C locale (whatever the
// process locale is), integers as plain decimal digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace plimo {

// The value of `text` read by strtod in the C locale, only when `text` is a plain
// decimal number (optional sign, digits with an optional fraction and exponent)
// and the read consumes all of it. None for empty text, any other character
// (whitespace, a NUL, hexadecimal, "inf", "nan"), anything left over, and a
// magnitude beyond the type's range; one below it reads as zero or a subnormal.
std::optional<double> parseDouble(std::string_view text);

// As parseDouble, read at 32-bit width by strtof (rounded once, not through double).
std::optional<float> parseFloat(std::string_view text);

// The decimal number that `text` starts with, after any leading blanks (spaces,
// tabs, line breaks), read at 32-bit width in the C locale, the rest of the text
// ignored: "12.5pt" reads 12.5, " -3e2x" reads -300. A sign, digits with an optional
// fraction and an optional exponent; no hexadecimal, "inf" or "nan". 0 when the
// text does not start with a number; none when the number's magnitude is beyond the
// float range, so a caller can refuse it rather than take a wrong size.
std::optional<float> parseLeadingFloat(std::string_view text);

// An optional "+" or "-" followed by one or more decimal digits and nothing else.
// None for anything else, and for a value outside the 64-bit signed range.
std::optional<std::int64_t> parseInteger(std::string_view text);

}  // namespace plimo
