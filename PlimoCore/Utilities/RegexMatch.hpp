// The first match of a regular expression in a text, with the groups that took
// part in it. Patterns are PCRE2 (Perl-compatible) over Unicode text: "\w", "\d"
// and case-insensitive matching follow Unicode properties. Any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

struct RegexOptions {
    bool caseInsensitive = false;
    bool allowCommentsAndWhitespace = false;  // blanks and "#" comments in the pattern are ignored
    bool ignoreMetacharacters = false;        // the pattern is literal text
    bool dotMatchesLineSeparators = false;
    bool anchorsMatchLines = false;  // "^" and "$" match at every line
};

// A byte range of the searched text.
struct RegexRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

// Views into the searched text, valid as long as that text is.
struct RegexMatch {
    std::string_view match;
    // In group order, only the groups that took part in the match: a group that did
    // not is left out, so later groups move up one place.
    std::vector<std::string_view> groups;
};

// Thrown for a pattern that does not compile; what() names the fault and its offset.
class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A pattern compiled once for many matches. Immutable after construction, so any
// number of threads may match with one Regex at once: PCRE2 only reads compiled
// code while matching, and each match keeps its state on its own thread.
class Regex {
public:
    // Throws RegexError when `pattern` does not compile; what() names the fault and
    // its offset.
    explicit Regex(std::string_view pattern, RegexOptions options = {});
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // The first match in `text`, searched within `range` (the whole text when none
    // is given) as if the text began and ended there. None when nothing matches,
    // and when `text` is not well-formed UTF-8. Throws RegexError when the match
    // itself fails (a pattern that backtracks past PCRE2's match limit).
    // Requires: `range` lies inside `text`.
    [[nodiscard]] std::optional<RegexMatch> firstMatch(std::string_view text,
                                                       std::optional<RegexRange> range = std::nullopt) const;

private:
    struct Compiled;  // the PCRE2 code and its number of groups
    std::unique_ptr<const Compiled> compiled_;
};

// Regex(pattern, options).firstMatch(text, range), for a pattern used once. A
// pattern matched again and again is better compiled once into a Regex.
[[nodiscard]] std::optional<RegexMatch> firstRegexMatch(std::string_view text, std::string_view pattern,
                                                        RegexOptions options = {},
                                                        std::optional<RegexRange> range = std::nullopt);

}  // namespace plimo
