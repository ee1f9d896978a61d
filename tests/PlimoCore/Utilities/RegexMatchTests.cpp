/*
 * Checks regular expression search in UTF-8 text, both through firstRegexMatch and through a Regex
 * that is compiled once and reused. A match gives views into the searched text, so that text must
 * outlive the result. Ill-formed text simply gives no match, while an invalid pattern throws
 * RegexError. The last tests use one thread's working space for patterns of different sizes and
 * share one Regex between threads.
 */
#include "PlimoCore/Utilities/RegexMatch.hpp"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace plimo {
namespace {

using Groups = std::vector<std::string_view>;

TEST(FirstRegexMatch, GivesTheWholeMatchAndItsGroups) {
    const std::string text = "plimo://space/42";
    const auto match = firstRegexMatch(text, "space/([0-9]*)", {.caseInsensitive = true});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->match, "space/42");
    EXPECT_EQ(match->groups, Groups{"42"});
    // Views into the searched text, not copies.
    EXPECT_EQ(match->groups[0].data(), text.data() + 14);
}

TEST(FirstRegexMatch, LeavesOutGroupsThatTookNoPart) {
    const std::string text = "kit/7";
    // Once an optional group is left out, a position in groups is no longer the group's number in
    // the pattern: group 2, "kit", stands at index 0 here.
    const auto match = firstRegexMatch(text, "(space/)?(kit)/([0-9]+)(/v([0-9]+))?");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->match, "kit/7");
    EXPECT_EQ(match->groups, (Groups{"kit", "7"}));  // groups 1, 4 and 5 took no part

    const auto inner = firstRegexMatch(std::string_view("ac"), "a(b)?(c)");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->groups, Groups{"c"});  // group 2 moves up one place

    const auto empty = firstRegexMatch(std::string_view("space/"), "space/([0-9]*)");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->groups, Groups{""});  // an empty group that took part stays
}

TEST(FirstRegexMatch, HonoursOptions) {
    EXPECT_FALSE(firstRegexMatch(std::string_view("SPACE/1"), "space/([0-9]*)"));
    EXPECT_TRUE(firstRegexMatch(std::string_view("SPACE/1"), "space/([0-9]*)", {.caseInsensitive = true}));
    EXPECT_TRUE(firstRegexMatch(std::string_view("ÉCOLE"), "école", {.caseInsensitive = true}));
    // Taken literally, "a+b" finds only itself. As an expression it would ask for one or more a's
    // and then b, which "aab" has; the next line shows that this reading is off.
    EXPECT_TRUE(firstRegexMatch(std::string_view("a+b"), "a+b", {.ignoreMetacharacters = true}));
    EXPECT_FALSE(firstRegexMatch(std::string_view("aab"), "a+b", {.ignoreMetacharacters = true}));
    EXPECT_TRUE(firstRegexMatch(std::string_view("one\ntwo"), "^two$", {.anchorsMatchLines = true}));
    EXPECT_FALSE(firstRegexMatch(std::string_view("one\ntwo"), "^two$"));
    EXPECT_TRUE(firstRegexMatch(std::string_view("a\nb"), "a.b", {.dotMatchesLineSeparators = true}));
    // Blanks and everything after # drop out of the pattern, which leaves "ab".
    EXPECT_TRUE(firstRegexMatch(std::string_view("ab"), "a b # comment", {.allowCommentsAndWhitespace = true}));
    // \w follows Unicode, as on the platform.
    const auto word = firstRegexMatch(std::string_view("Café!"), "\\w+");
    ASSERT_TRUE(word);
    EXPECT_EQ(word->match, "Café");
}

TEST(FirstRegexMatch, SearchesOnlyTheGivenRange) {
    const std::string text = "space/1 space/22";
    // The range is a start and a length, and covers "space/22". Both anchors hold at the ends of
    // the range, although ^ would fail there if it meant the start of the text.
    const auto match = firstRegexMatch(text, "^space/([0-9]+)$", {}, RegexRange{8, 8});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->groups, Groups{"22"});
    EXPECT_EQ(match->match.data(), text.data() + 8);
    EXPECT_FALSE(firstRegexMatch(text, "22", {}, RegexRange{0, 8}));
}

TEST(FirstRegexMatch, NoMatchAndIllFormedTextGiveNone) {
    EXPECT_FALSE(firstRegexMatch(std::string_view("kit/1"), "space/([0-9]*)"));
    EXPECT_FALSE(firstRegexMatch(std::string_view(), "x"));
    // The bad byte comes after a part that would match, so the whole text must be well formed, not
    // just the part up to the match.
    EXPECT_FALSE(firstRegexMatch(std::string_view("space/1 \xFF"), "space"));
}

TEST(FirstRegexMatch, ThrowsForAnInvalidPattern) {
    EXPECT_THROW((void)firstRegexMatch(std::string_view("x"), "space/([0-9]*"), RegexError);
    // The same byte that gives no match when it is in the text is an error when it is in the
    // pattern.
    EXPECT_THROW((void)firstRegexMatch(std::string_view("x"), "\xFF"), RegexError);
}

TEST(CompiledRegex, MatchesAgainAfterAPatternWithFewerGroups) {
    // Matches on one thread share their working space, which must grow for a pattern
    // with more groups than the one before.
    const Regex few("(a)");
    const Regex many("(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)");
    ASSERT_TRUE(few.firstMatch(std::string_view("a")));
    const auto match = many.firstMatch(std::string_view("xbcdefghijklm"));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->groups, (Groups{"b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"}));
    // After twelve groups, the smaller pattern must again report only its own one, with nothing
    // left over in the shared space.
    EXPECT_EQ(few.firstMatch(std::string_view("-a-"))->groups, Groups{"a"});
}

TEST(CompiledRegex, RefusesAnInvalidPatternWhenMade) { EXPECT_THROW(Regex("space/([0-9]*"), RegexError); }

TEST(CompiledRegexConcurrency, OneRegexMatchesOnManyThreadsAtOnce) {
    const Regex regex("space/([0-9]+)/k/([a-z0-9-]+)", {.caseInsensitive = true});
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by copy because the loop goes on changing it; the other names are shared
        // by reference and outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                // Each thread has its own numbers, 0 to 499, 1000 to 1499 and so on, so groups
                // mixed up between threads would show as a mismatch.
                const std::string space = std::to_string(t * 1000 + i);
                const std::string text = "https://x/SPACE/" + space + "/k/kit-" + space;
                const auto match = regex.firstMatch(text);
                // The temporary "kit-" string lives until the whole condition has been evaluated,
                // so the view of it in Groups is still valid during the comparison.
                if (!match || match->groups != Groups{space, "kit-" + space}) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace plimo
