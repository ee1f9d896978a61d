#include "PlimoCore/Utilities/NumberFormat.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {
namespace {

// Enough for every digit before the point of the largest double (309), a sign,
// the point and the longest shortest-form exponent text.
constexpr std::size_t kIntegralCapacity = 330;

// The largest fraction a caller may ask for. A double has at most 1074 fraction
// digits in its exact binary value, so more would only add zeros.
constexpr int kMaxFractionDigits = 1074;

std::string nonFiniteText(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    return value < 0 ? "-inf" : "inf";
}

// Drops a leading "-" when no digit of `text` is nonzero, so that a value that
// rounds to zero never reads "-0".
void dropNegativeZero(std::string& text) {
    if (text.empty() || text.front() != '-') {
        return;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] >= '1' && text[i] <= '9') {
            return;
        }
    }
    text.erase(0, 1);
}

// Lays out the shortest round-trip digits of `value` in fixed notation when its
// magnitude lies in [lowest, highest), else in exponent notation ("1e+16",
// "1e-05", "1.5e+300"), with ".0" on integral values in fixed notation.
template <typename Float>
std::string shortestText(Float value, Float lowest, Float highest) {
    if (!std::isfinite(value)) {
        return nonFiniteText(static_cast<double>(value));
    }
    if (value == 0) {
        return "0.0";  // either zero; never "-0.0"
    }
    const Float magnitude = std::fabs(value);
    const bool fixed = magnitude >= lowest && magnitude < highest;
    char buffer[kIntegralCapacity];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                                      fixed ? std::chars_format::fixed : std::chars_format::scientific);
    if (result.ec != std::errc{}) {
        fatal("the shortest form of a number did not fit its buffer");
    }
    std::string text(buffer, result.ptr);
    if (fixed && text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

}  // namespace

std::string formatFixed(double value, int minFractionDigits, int maxFractionDigits) {
    if (minFractionDigits < 0 || minFractionDigits > maxFractionDigits || maxFractionDigits > kMaxFractionDigits) {
        fatal("formatFixed needs 0 <= minFractionDigits <= maxFractionDigits <= 1074");
    }
    if (!std::isfinite(value)) {
        return nonFiniteText(value);
    }
    // With a precision, to_chars rounds the exact binary value half to even, as
    // printf does in the C locale; nothing here rounds a second time.
    std::string text(kIntegralCapacity + static_cast<std::size_t>(maxFractionDigits), '\0');
    const std::to_chars_result result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, maxFractionDigits);
    if (result.ec != std::errc{}) {
        fatal("the fixed form of a number did not fit its buffer");
    }
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));

    if (maxFractionDigits > minFractionDigits) {
        const std::size_t point = text.find('.');
        std::size_t end = text.size();
        const std::size_t keep = point + 1 + static_cast<std::size_t>(minFractionDigits);
        while (end > keep && text[end - 1] == '0') {
            --end;
        }
        if (end == point + 1) {
            end = point;  // no fraction digit left: the point goes too
        }
        text.resize(end);
    }
    dropNegativeZero(text);
    return text;
}

std::string formatShortest(double value) { return shortestText<double>(value, 1e-4, 1e16); }

std::string formatShortest(float value) { return shortestText<float>(value, 1e-4f, 16777216.0f); }

}  // namespace plimo
