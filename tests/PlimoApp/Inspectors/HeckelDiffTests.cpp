// The list difference behind the inspectors' animated tag rows.
#include <random>
#include <string>
#include <gtest/gtest.h>

#include "PlimoApp/Extensions/HeckelDiff.hpp"

namespace plimo::app {
namespace {

using Strings = std::vector<std::string>;

// Deletions are positions in the old list and insertions positions in the new one. From a, b, c to
// a, c the script is deletion 1 alone: c slides from 2 to 1, yet that shift is not reported as a
// move. Replacing a with x, y deletes 0 and inserts 0 and 1.
TEST(HeckelDiff, ScriptsForSmallChanges) {
    struct Case {
        const char* name;
        Strings before;
        Strings after;
        std::vector<int> deletions;
        std::vector<int> insertions;
    };
    const Case cases[] = {
        {"unchanged", {"a", "b"}, {"a", "b"}, {}, {}},
        {"one removed", {"a", "b", "c"}, {"a", "c"}, {1}, {}},
        {"one added", {"a", "c"}, {"a", "b", "c"}, {}, {1}},
        {"all new", {"a"}, {"x", "y"}, {0}, {0, 1}},
        {"emptied", {"a", "b"}, {}, {0, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeckelEdits edits = heckelDiff(c.before, c.after);
        EXPECT_EQ(edits.deletions, c.deletions);
        EXPECT_EQ(edits.insertions, c.insertions);
        EXPECT_TRUE(edits.moves.empty());
        EXPECT_EQ(applyHeckelEdits(c.before, c.after, edits), c.after);
    }
}

// Each entry changes place (c from 2 to 0, a to 1, b to 2) but none comes or goes. Which moves are
// chosen is left open; only the replay has to come out right.
TEST(HeckelDiff, ASwapIsAMove) {
    const Strings before{"a", "b", "c"};
    const Strings after{"c", "a", "b"};
    const HeckelEdits edits = heckelDiff(before, after);
    EXPECT_TRUE(edits.deletions.empty());
    EXPECT_TRUE(edits.insertions.empty());
    EXPECT_FALSE(edits.moves.empty());
    EXPECT_EQ(applyHeckelEdits(before, after, edits), after);
}

TEST(HeckelDiff, RandomListsWithRepeatsReplayToTheNewList) {
    // A fixed seed gives the same engine output on each run, and the trace below names the failing
    // round.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> word(0, 9);
    // Length 0 brings in empty lists, and with ten possible words a list of 11 or 12 must contain
    // a repeat.
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 300; ++round) {
        Strings before(std::size_t(length(random)));
        Strings after(std::size_t(length(random)));
        for (std::string& entry : before) {
            entry = std::to_string(word(random));
        }
        for (std::string& entry : after) {
            entry = std::to_string(word(random));
        }
        SCOPED_TRACE(round);
        EXPECT_EQ(applyHeckelEdits(before, after, heckelDiff(before, after)), after);
    }
}

TEST(HeckelDiff, ABrokenScriptIsRefused) {
    const Strings before{"a", "b"};
    const Strings after{"a", "b", "c"};
    HeckelEdits edits;  // misses the insertion
    EXPECT_FALSE(applyHeckelEdits(before, after, edits));
    // The new list's positions end at 2, so 5 points past it. The count of insertions is now
    // right, and only the position is wrong.
    edits.insertions = {5};
    EXPECT_FALSE(applyHeckelEdits(before, after, edits));
}

}  // namespace
}  // namespace plimo::app
