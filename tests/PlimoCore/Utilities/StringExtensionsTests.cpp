/*
 * Checks helpers for UTF-8 text: case mapping, trimming, splitting and joining, folding for
 * comparison, cutting by user-perceived characters, validation and describing optional values. The
 * expectations follow Unicode rules, not bytes or the process locale. Ill-formed input is part of
 * the contract: lower-casing passes bad bytes through, trimming stops at them, and isValidUTF8
 * reports them.
 */
#include "PlimoCore/Utilities/StringExtensions.hpp"

#include <clocale>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace plimo {
namespace {

TEST(Lowercased, UsesTheFullLocaleIndependentMapping) {
    struct Case {
        std::string_view text;
        std::string_view lower;
    };
    const Case cases[] = {
        {"Logo", "logo"},
        {"ÉCOLE", "école"},
        {"SS", "ss"},
        {"ß", "ß"},                // no lower-case change, so "ß" and "SS" differ ignoring case
        {"İstanbul", "i̇stanbul"},  // dotted capital I keeps its dot as a combining mark
        {"ΣΑΣ", "σας"},            // final sigma at the end of a word
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lowercased(c.text), c.lower);
    }
    EXPECT_EQ(uppercased("straße"), "STRASSE");
}

TEST(Lowercased, IgnoresTheProcessLocale) {
    // A Turkish locale would lower-case "I" to a dotless "ı"; the root mapping never does.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no Turkish locale installed";
    }
    // The mapping has to run while the Turkish locale is active; it is compared only after the old
    // one is back.
    const std::string lower = lowercased("TITLE");
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(lower, "title");
}

TEST(Lowercased, PassesIllFormedBytesThrough) {
    // The literal is split because a hex escape takes every hex digit that follows, so "\xFFB"
    // would read B as part of the number.
    const std::string text =
        "A\xFF"
        "B";
    EXPECT_EQ(lowercased(text),
              "a\xFF"
              "b");
}

TEST(EqualsIgnoringCase, ComparesLowerCaseForms) {
    EXPECT_TRUE(equalsIgnoringCase("Red", "RED"));
    EXPECT_TRUE(equalsIgnoringCase("Café", "CAFÉ"));
    // ß is already lower case and "SS" becomes "ss", so the two differ here, while folded treats
    // them as equal.
    EXPECT_FALSE(equalsIgnoringCase("ß", "SS"));
    EXPECT_FALSE(equalsIgnoringCase("Cafe", "Café"));
}

TEST(TrimmingWhitespaceAndNewlines, RemovesUnicodeWhiteSpaceAtBothEnds) {
    struct Case {
        std::string_view text;
        std::string_view trimmed;
    };
    const Case cases[] = {
        {"  uuid-1 \n", "uuid-1"},
        {"\t\r\n", ""},
        {"\u00A0\u2003name\u2028\u0085", "name"},              // no-break space, em space, line separator, NEL
        {"a b", "a b"},                                        // inner blanks stay
        {"\u200Bzero-width\u200B", "\u200Bzero-width\u200B"},  // not White_Space
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trimmingWhitespaceAndNewlines(c.text), c.trimmed);
    }
    // U+3000 is the ideographic space; a text is blank when trimming would leave nothing.
    EXPECT_TRUE(isBlank(" \n\u3000"));
    EXPECT_FALSE(isBlank(" x "));
}

TEST(TrimmingWhitespaceAndNewlines, StopsAtIllFormedBytes) {
    // \xC3 opens a two-byte sequence, but a space follows it. The byte stays, and the space must
    // still be trimmed and not taken as its second half.
    const std::string text = " \xC3 ";
    EXPECT_EQ(trimmingWhitespaceAndNewlines(text), "\xC3");
}

TEST(Split, KeepsEmptyPieces) {
    using Pieces = std::vector<std::string_view>;
    // The number of pieces is one more than the number of separators, so an empty text gives one
    // empty piece, not none.
    EXPECT_EQ(split("a,,b", ','), (Pieces{"a", "", "b"}));
    EXPECT_EQ(split(",a,", ','), (Pieces{"", "a", ""}));
    EXPECT_EQ(split("", ','), (Pieces{""}));
    EXPECT_EQ(split("abc", ','), (Pieces{"abc"}));
}

TEST(Joined, PutsTheSeparatorOnlyBetweenPieces) {
    EXPECT_EQ(joined({}, ","), "");
    EXPECT_EQ(joined({"a"}, ","), "a");
    EXPECT_EQ(joined({"a", "", "b"}, ", "), "a, , b");
}

TEST(Folded, IgnoresCaseAndDiacriticsAsAsked) {
    EXPECT_EQ(folded("Café Logo"), folded("CAFE LOGO"));
    // Folding expands ß to "ss", which lower-casing does not.
    EXPECT_EQ(folded("Straße"), folded("STRASSE"));
    EXPECT_EQ(folded("Cafe\u0301"), folded("Café"));  // decomposed and composed forms
    EXPECT_EQ(folded("Ærø"), "ærø");                  // letters without a decomposition stay
    EXPECT_NE(folded("Café", {.caseInsensitive = true, .diacriticInsensitive = false}), folded("cafe"));
    EXPECT_EQ(folded("Café", {.caseInsensitive = false, .diacriticInsensitive = true}), "Cafe");
    // Even with both options off the result is in composed form: e and its combining accent become
    // one é.
    EXPECT_EQ(folded("e\u0301", {.caseInsensitive = false, .diacriticInsensitive = false}), "é");
}

TEST(Graphemes, CountAndCutUserPerceivedCharacters) {
    const std::string combining = "e\u0301";          // e + combining acute accent: one character
    const std::string flag = "\U0001F1E9\U0001F1EA";  // two regional indicators: one flag
    const std::string family = "👩‍👩‍👧";  // joined by zero-width joiners: one character
    // The five characters are a, é, the flag, the family and b. The family alone is three emoji
    // and two joiners, 18 bytes, and a cut must never fall inside it.
    const std::string text = "a" + combining + flag + family + "b";
    EXPECT_EQ(graphemeCount(text), 5u);
    EXPECT_EQ(prefixGraphemes(text, 2), "a" + combining);
    EXPECT_EQ(prefixGraphemes(text, 3), "a" + combining + flag);
    EXPECT_EQ(prefixGraphemes(text, 4), "a" + combining + flag + family);
    EXPECT_EQ(prefixGraphemes(text, 5), text);
    // A limit beyond the count gives the whole text.
    EXPECT_EQ(prefixGraphemes(text, 50), text);
    EXPECT_EQ(prefixGraphemes(text, 0), "");
    EXPECT_EQ(graphemeCount(""), 0u);
}

TEST(IsValidUTF8, RefusesIllFormedSequences) {
    struct Case {
        std::string text;
        bool valid;
    };
    // Validity concerns encoding only, so a NUL inside the text is fine; the explicit length 3
    // keeps it from ending the string early.
    const Case cases[] = {
        {"plain", true},
        {"Café ☕ 😀", true},
        {"\xC3", false},              // cut short
        {"\xC0\xAF", false},          // overlong "/"
        {"\xED\xA0\x80", false},      // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {std::string("a\0b", 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidUTF8(c.text), c.valid);
    }
}

struct Point {
    int x = 0;
    int y = 0;
};

// Declared next to Point so that argument-dependent lookup finds it when a template defined
// elsewhere streams a Point.
std::ostream& operator<<(std::ostream& stream, const Point& point) {
    return stream << "(" << point.x << ", " << point.y << ")";
}

TEST(DescribeOrDefault, GivesTheDefaultOrTheValuesDescription) {
    EXPECT_EQ(describeOrDefault(std::optional<int>(), "nil"), "nil");
    EXPECT_EQ(describeOrDefault(std::optional<int>(42), "nil"), "42");
    EXPECT_EQ(describeOrDefault(std::optional<std::string>("uuid-7"), "nil"), "uuid-7");
    EXPECT_EQ(describeOrDefault(std::optional<bool>(false), "nil"), "false");
    // An integral double keeps its ".0" here, unlike Number's description, which prints 7.
    EXPECT_EQ(describeOrDefault(std::optional<double>(7.0), "nil"), "7.0");
    EXPECT_EQ(describeOrDefault(std::optional<double>(0.1), "nil"), "0.1");
    // The float must be described at its own precision; widened to double first, it would show as
    // 0.10000000149011612.
    EXPECT_EQ(describeOrDefault(std::optional<float>(0.1f), "nil"), "0.1");
    EXPECT_EQ(describeOrDefault(std::optional<Point>(Point{1, 2}), "nil"), "(1, 2)");
}

}  // namespace
}  // namespace plimo
