// The two ways the framework turns numbers into text. Every number text in the
// framework comes from one of these, so that texts that feed hashes compared by
// the cloud service are written one way only.
#pragma once

#include <string>

namespace plimo {

// Fixed notation with at least `minFractionDigits` and at most `maxFractionDigits`
// digits after the point, rounded half to even on the exact binary value; trailing
// zeros beyond the minimum are dropped, and the point with them. Always a leading
// zero below 1 ("0.5"); never "-0". Non-finite values give "nan", "inf", "-inf".
std::string formatFixed(double value, int minFractionDigits, int maxFractionDigits);

// The shortest text that reads back as the same value of the value's own width,
// with ".0" on integral values in fixed notation, exponent notation outside
// [1e-4, 1e16) for double and [1e-4, 2^24) for float, and "nan", "inf", "-inf".
std::string formatShortest(double value);
std::string formatShortest(float value);

}  // namespace plimo
