// Unicode operations on UTF-8 text that the framework and the application share:
// case mapping, case and diacritic folding, trimming, grapheme clusters, and the
// description of an optional value for log lines. All are stateless and safe on
// any thread. Ill-formed UTF-8 never stops them: its bytes are passed through
// unchanged (case mapping) or count as one character each (the rest).
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "PlimoCore/Utilities/NumberFormat.hpp"

namespace plimo {

// The full Unicode lower-case (upper-case) mapping of `text`, independent of the
// process locale: "İ" lower-cases to "i̇", "ß" upper-cases to "SS", and "ß" stays
// "ß" when lower-cased, so "ß" and "SS" differ ignoring case.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// Whether the lower-case forms of `a` and `b` are equal.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// `text` without leading and trailing characters of the Unicode White_Space
// property (spaces of every width, tabs, line feeds, carriage returns, U+0085,
// the line and paragraph separators). A view into `text`.
std::string_view trimmingWhitespaceAndNewlines(std::string_view text);

// Whether `text` is empty after trimming white space and line breaks.
bool isBlank(std::string_view text);

// `text` trimmed of white space and line breaks; none when that leaves nothing (or
// when there is no text).
std::optional<std::string> trimmedNonEmpty(std::string_view text);
inline std::optional<std::string> trimmedNonEmpty(const std::string& text) {
    return trimmedNonEmpty(std::string_view(text));
}
std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text);

// `text` cut at every `separator`, empty pieces included: "a,,b" gives "a", "", "b",
// and "" gives one empty piece. Views into `text`.
std::vector<std::string_view> split(std::string_view text, char separator);

// `pieces` joined with `separator` between neighbours; "" for none.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

struct FoldOptions {
    bool caseInsensitive = true;       // full case folding: "Straße" and "STRASSE" fold alike
    bool diacriticInsensitive = true;  // marks removed: "Café" and "Cafe" fold alike
};

// The form under which two texts compare equal when they differ only in what
// `options` ignores; the result is in Unicode normalisation form C.
std::string folded(std::string_view text, FoldOptions options = {});

// The number of user-perceived characters (extended grapheme clusters) of `text`:
// "e" with a combining acute accent, or a flag of two regional indicators, is one.
std::size_t graphemeCount(std::string_view text);

// The first `count` grapheme clusters of `text` (all of it when it has fewer).
// A view into `text`; it never ends inside a character.
std::string_view prefixGraphemes(std::string_view text, std::size_t count);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
bool isValidUTF8(std::string_view text);

// The description of a value as a log line writes it: a text as itself, a Boolean
// as "true" or "false", an integer in decimal, a floating-point number in its
// shortest round-trip form ("7.0", "0.1"), any other type through its stream
// output operator.
template <typename T>
std::string describe(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        if constexpr (std::is_same_v<T, float>) {
            return formatShortest(value);
        } else {
            return formatShortest(static_cast<double>(value));
        }
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else {
        std::ostringstream stream;
        stream << value;
        return stream.str();
    }
}

// `defaultText` when `value` is absent (callers pass "nil"), else its description.
template <typename T>
std::string describeOrDefault(const std::optional<T>& value, std::string_view defaultText) {
    if (!value) {
        return std::string(defaultText);
    }
    return describe(*value);
}

}  // namespace plimo
