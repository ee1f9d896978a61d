#include "PlimoCore/Utilities/NumberParsing.hpp"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

#include <locale.h>

#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {
namespace {

// The C locale as a locale object, made once and kept for the process, so that a
// user's locale with a decimal comma never changes what a stored text means.
locale_t cLocale() {
    static const locale_t locale = [] {
        const locale_t made = newlocale(LC_ALL_MASK, "C", locale_t{});
        if (made == locale_t{}) {
            fatal("cannot create the C locale");
        }
        return made;
    }();
    return locale;
}

bool startsWithSpace(std::string_view text) {
    switch (text.front()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r': return true;
    default: return false;
    }
}

// Runs `parse` (strtod_l or strtof_l) over a NUL-terminated copy of `text` and
// answers only when it consumed every character.
template <typename Float, typename Parse>
std::optional<Float> parseWhole(std::string_view text, Parse parse) {
    // Plain decimal forms only: strtod's hexadecimal, "inf" and "nan" forms would
    // let outside text put values no number field can hold into colours and sizes.
    const auto isPlainDecimal = [](char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    };
    if (text.empty() || !std::all_of(text.begin(), text.end(), isPlainDecimal)) {
        return std::nullopt;
    }
    // Plain digits, the usual case ("v=2" in every link), read without a copy: an
    // integer below 10^18 converts to Float with the one rounding strtod makes.
    if (text.size() <= 18 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::uint64_t whole = 0;
        for (const char digit : text) {
            whole = whole * 10 + static_cast<std::uint64_t>(digit - '0');
        }
        return static_cast<Float>(whole);
    }
    const std::string copy(text);
    char* end = nullptr;
    const Float value = parse(copy.c_str(), &end, cLocale());
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<double> parseDouble(std::string_view text) { return parseWhole<double>(text, strtod_l); }

std::optional<float> parseFloat(std::string_view text) { return parseWhole<float>(text, strtof_l); }

std::optional<float> parseLeadingFloat(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && startsWithSpace(text.substr(at))) {
        ++at;
    }
    const std::size_t start = at;
    const auto isDigit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    std::size_t digits = 0;
    for (; isDigit(at); ++at) {
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        for (; isDigit(at); ++at) {
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    // The exponent counts only when at least one digit follows its sign.
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        if (isDigit(exponent)) {
            for (at = exponent; isDigit(at); ++at) {
            }
        }
    }
    return parseFloat(text.substr(start, at - start));
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;  // a second sign, or none but a sign
    }
    // Reading the digits as unsigned lets "-9223372036854775808" in, whose
    // magnitude is one beyond the largest positive value.
    std::uint64_t magnitude = 0;
    const char* const end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, magnitude);
    if (result.ec != std::errc{} || result.ptr != end) {
        return std::nullopt;
    }
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (negative) {
        if (magnitude > kMaxPositive + 1) {
            return std::nullopt;
        }
        return magnitude == kMaxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMaxPositive) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace plimo
