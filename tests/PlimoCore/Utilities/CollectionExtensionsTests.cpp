/*
 * Checks the case-insensitive helpers for string vectors, set intersection, map merging and
 * sorting by a computed key. The case-insensitive tests all rest on comparing lower-cased forms,
 * so strings that differ after lower-casing stay distinct. merge changes its first argument in
 * place, while the other helpers are judged by what they return.
 */
#include "PlimoCore/Utilities/CollectionExtensions.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

namespace plimo {
namespace {

using Strings = std::vector<std::string>;

TEST(CaseInsensitiveUnique, KeepsTheFirstOfEachGroupWithItsOwnCase) {
    EXPECT_EQ(caseInsensitiveUnique(Strings{"Logo", "logo", "LOGO", "icon"}), (Strings{"Logo", "icon"}));
    EXPECT_EQ(caseInsensitiveUnique(Strings{"a", "A", "b"}), (Strings{"a", "b"}));
    // "Straße" and "straße" share one lower-case form, so the later one goes. "STRASSE" becomes
    // "strasse", which differs, and is kept.
    EXPECT_EQ(caseInsensitiveUnique(Strings{"Straße", "STRASSE", "straße"}), (Strings{"Straße", "STRASSE"}));
    EXPECT_EQ(caseInsensitiveUnique(Strings{}), Strings{});
}

TEST(CaseInsensitiveContains, ComparesLowerCaseForms) {
    const Strings tags{"Red", "Blue"};
    EXPECT_TRUE(caseInsensitiveContains(tags, "RED"));
    EXPECT_TRUE(caseInsensitiveContains(tags, "blue"));
    EXPECT_FALSE(caseInsensitiveContains(tags, "green"));
    EXPECT_FALSE(caseInsensitiveContains(Strings{}, "red"));
    // "ß" lower-cases to itself and "SS" to "ss": the forms differ.
    EXPECT_FALSE(caseInsensitiveContains(Strings{"ß"}, "SS"));
    EXPECT_FALSE(caseInsensitiveContains(Strings{"SS"}, "ß"));
}

TEST(CaseInsensitiveRemove, DropsEveryElementEqualToAGivenValue) {
    // The values may be string views although the elements are strings, and "Green", which matches
    // nothing, has no effect.
    EXPECT_EQ(caseInsensitiveRemove(Strings{"Red", "blue"}, std::vector<std::string_view>{"RED", "Green"}),
              Strings{"blue"});
    EXPECT_EQ(caseInsensitiveRemove(Strings{"a", "b"}, Strings{}), (Strings{"a", "b"}));
    EXPECT_EQ(caseInsensitiveRemoving(Strings{"Red", "red", "Blue"}, "RED"), Strings{"Blue"});
    EXPECT_EQ(caseInsensitiveRemoving(Strings{}, "RED"), Strings{});
}

TEST(CaseInsensitiveRemove, LeavesTheReceiverAlone) {
    const Strings tags{"Red", "red", "Blue"};
    (void)caseInsensitiveRemoving(tags, "red");
    EXPECT_EQ(tags, (Strings{"Red", "red", "Blue"}));
}

TEST(Intersects, IsTrueWhenSomeElementIsAMember) {
    const std::set<int> set{1, 2, 3};
    EXPECT_TRUE(intersects(set, std::vector<int>{9, 3}));
    EXPECT_FALSE(intersects(set, std::vector<int>{9, 8}));
    EXPECT_FALSE(intersects(set, std::vector<int>{}));
    const std::unordered_set<std::string> names{"a"};
    EXPECT_TRUE(intersects(names, Strings{"b", "a"}));
}

TEST(Merge, TheOtherDictionaryWins) {
    std::map<std::string, int> receiver{{"a", 1}, {"b", 2}};
    merge(receiver, std::map<std::string, int>{{"b", 3}, {"c", 4}});
    EXPECT_EQ(receiver, (std::map<std::string, int>{{"a", 1}, {"b", 3}, {"c", 4}}));
}

TEST(SortedByKey, ComputesEachKeyOnceAndKeepsTiesInOrder) {
    // Counts the calls of the key function: four elements must give exactly four, where computing
    // keys inside the comparison would give more.
    int computed = 0;
    const std::vector<std::string> sorted =
        sortedByKey(std::vector<std::string>{"bob", "Al", "bea", "al"}, [&computed](const std::string& name) {
            ++computed;
            return lowercased(name).substr(0, 1);
        });
    // The keys are "b", "a", "b", "a". "Al" and "al" tie and keep their input order, and so do
    // "bob" and "bea", although "bea" is the smaller whole string.
    EXPECT_EQ(sorted, (std::vector<std::string>{"Al", "al", "bob", "bea"}));
    EXPECT_EQ(computed, 4);
    EXPECT_TRUE(sortedByKey(std::vector<int>{}, [](int value) { return value; }).empty());
}

}  // namespace
}  // namespace plimo
