#include "Platform/Store/OpenTable.hpp"

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace plimo::test {
namespace {

// The members of `table`, sorted, against `expected` and every key's look-up.
template <typename Table>
std::string differences(const Table& table, const std::set<std::int64_t>& expected, std::int64_t lowest,
                        std::int64_t highest) {
    std::string found;
    std::set<std::int64_t> iterated;
    for (const std::int64_t key : table) {
        if (!iterated.insert(key).second) {
            found += " " + std::to_string(key) + " iterated twice;";
        }
    }
    if (iterated != expected) {
        found += " iteration differs;";
    }
    if (table.size() != expected.size()) {
        found += " size " + std::to_string(table.size()) + " instead of " + std::to_string(expected.size()) + ";";
    }
    for (std::int64_t key = lowest; key <= highest; ++key) {
        if (key != 0 && table.contains(key) != expected.contains(key)) {
            found += " key " + std::to_string(key) + (expected.contains(key) ? " missing;" : " found;");
        }
    }
    return found;
}

// Rows inserted and deleted at random, in runs and scattered, permanent and
// temporary keys: the table grows through several sizes, and each erase closes its
// gap, so every member is found and nothing else is, at every moment checked.
TEST(OpenTable, KeysStayFoundThroughManyInsertsAndErases) {
    KeySet table;
    std::set<std::int64_t> expected;
    std::mt19937 random(48);
    constexpr std::int64_t kRange = 3'000;
    for (int step = 0; step < 40'000; ++step) {
        std::int64_t key = static_cast<std::int64_t>(random() % (2 * kRange)) - kRange;
        if (key == 0) {
            continue;
        }
        // Inserts win for the first half, erases for the second: the table fills
        // through its growth, then empties through runs of closed gaps.
        const bool add = step < 20'000 ? random() % 3 != 0 : random() % 3 == 0;
        if (add) {
            EXPECT_EQ(table.insert(key), expected.insert(key).second);
        } else {
            EXPECT_EQ(table.erase(key), expected.erase(key) == 1);
        }
        if (step % 2'000 == 0) {
            const std::string found = differences(table, expected, -kRange, kRange);
            ASSERT_TRUE(found.empty()) << "after step " << step << ":" << found;
        }
    }
    EXPECT_EQ(differences(table, expected, -kRange, kRange), "");
}

struct Row {
    std::int64_t key;
};
struct RowKey {
    std::uint64_t operator()(const std::shared_ptr<Row>& row) const { return static_cast<std::uint64_t>(row->key); }
};

// An entry that owns its object and reads its key from it, as the identity map does:
// extracting hands the owner over, a re-keyed row is found under its new key only,
// and a cleared table lets go of every row.
TEST(OpenTable, OwnedEntriesAreHandedOverAndReleased) {
    OpenTable<std::shared_ptr<Row>, RowKey> table;
    std::vector<std::weak_ptr<Row>> rows;
    for (std::int64_t key = -1; key >= -500; --key) {
        auto row = std::make_shared<Row>(Row{key});
        rows.push_back(row);
        ASSERT_TRUE(table.insert(row));
        EXPECT_FALSE(table.insert(std::make_shared<Row>(Row{key})));  // one entry per key
    }
    for (std::int64_t key = -1; key >= -500; key -= 2) {  // as a save gives rows their keys
        std::shared_ptr<Row> row = table.extract(static_cast<std::uint64_t>(key));
        ASSERT_TRUE(row);
        row->key = -key;
        ASSERT_TRUE(table.insert(std::move(row)));
    }
    EXPECT_EQ(table.size(), 500U);
    for (std::int64_t key = 1; key <= 500; ++key) {
        const std::int64_t stored = key % 2 == 1 ? key : -key;
        SCOPED_TRACE(stored);
        const auto* found = table.find(static_cast<std::uint64_t>(stored));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ((*found)->key, stored);
        EXPECT_EQ(table.find(static_cast<std::uint64_t>(-stored)), nullptr);
    }
    EXPECT_TRUE(table.erase(std::uint64_t{1}));
    EXPECT_TRUE(rows[0].expired());
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(rows[1].expired());
    EXPECT_TRUE(rows[499].expired());
}

// A table moved from, whole or into another, is empty and takes entries again, as a
// standard container is.
TEST(OpenTable, ATableMovedFromIsEmptyAndUsable) {
    KeySet source;
    std::set<std::int64_t> keys;
    for (std::int64_t key = 1; key <= 20; ++key) {
        source.insert(key);
        keys.insert(key);
    }
    KeySet moved(std::move(source));
    KeySet assigned;
    assigned.insert(99);
    assigned = std::move(moved);
    EXPECT_EQ(differences(assigned, keys, 1, 99), "") << "99 went with the table assigned over";
    for (KeySet* emptied : {&source, &moved}) {
        EXPECT_EQ(differences(*emptied, {}, 1, 20), "");
        EXPECT_TRUE(emptied->insert(7));
        EXPECT_EQ(differences(*emptied, {7}, 1, 20), "");
    }
}

}  // namespace
}  // namespace plimo::test
