#include "Platform/Store/SlotValues.hpp"

#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace plimo::test {
namespace {

// Every slot of `values` against the plain list it should equal, in one line.
std::string differences(const SlotValues& values, const std::vector<Value>& expected) {
    std::string found;
    for (std::size_t slot = 0; slot < expected.size(); ++slot) {
        const Value& held = values[slot];
        if (held.kind() != expected[slot].kind() || !(held == expected[slot])) {
            found += " slot " + std::to_string(slot) + ": " + held.description() + " instead of " +
                     expected[slot].description();
        }
    }
    if (values.dense(expected.size()) != expected) {
        found += " (dense copy differs)";
    }
    return found;
}

// Slots set, refilled and emptied in every order, and all assigned or copied at once, across
// each growth and shrink of the array: each slot keeps its own value and an emptied
// one reads null, never a neighbour's value.
TEST(SlotValues, EachSlotKeepsItsOwnValueAsOthersAreSetAndEmptied) {
    constexpr std::size_t kSlots = 23;
    const std::vector<Value> kinds = {Value(),
                                      Value(std::int64_t{0}),
                                      Value(false),
                                      Value(0.5),
                                      Value("a text longer than the sixteen bytes kept inline"),
                                      Value(dateFromMicroseconds(7)),
                                      Value(Binary{1, 2}),
                                      Value(StringMap{{"k", "v"}}),
                                      Value(ObjectID(1, 2, -3))};
    SlotValues values;
    std::vector<Value> expected(kSlots);
    std::mt19937 random(48);
    for (int step = 0; step < 5'000; ++step) {
        const std::size_t slot = random() % kSlots;
        // Nulls more often than not late in each round, so the array also shrinks to nothing.
        const bool empty = (step / 500) % 2 == 1 ? random() % 3 != 0 : random() % 4 == 0;
        Value value = empty ? Value() : kinds[random() % kinds.size()];
        if (value.integer() != nullptr) {
            value = Value(std::int64_t{step});  // tells one setting from another
        }
        expected[slot] = value;
        if (step % 97 == 0) {
            std::vector<Value> all = expected;  // now and then all at once, as a row is read
            values.assign(all);
        } else if (step % 89 == 0) {
            // or copied from values that stay where they are, as a new object's defaults
            values.assignFrom(kSlots, [&](std::size_t at) -> const Value& { return expected[at]; });
        } else if (step % 83 == 0) {
            // or made in place for every slot, the null ones among them left empty
            values.assignPresent((std::uint64_t{1} << kSlots) - 1, [&](std::size_t at) { return expected[at]; });
        } else {
            values.set(slot, std::move(value));
        }
        const std::string found = differences(values, expected);
        ASSERT_TRUE(found.empty()) << "after step " << step << ":" << found;
    }
    values.clear();
    EXPECT_EQ(differences(values, std::vector<Value>(kSlots)), "");
}

TEST(SlotValues, TheLastSlotAndNullsOfEveryKindAreHeld) {
    SlotValues values;
    values.set(kMaxSlots - 1, Value("last"));
    values.set(0, Value(std::int64_t{0}));  // 0 is a value, not an empty slot
    EXPECT_EQ(*values[kMaxSlots - 1].text(), "last");
    EXPECT_EQ(values[0].kind(), Value::Kind::integer);
    EXPECT_TRUE(values[1].isNull());
    values.set(kMaxSlots - 1, Value(nullptr));
    EXPECT_TRUE(values[kMaxSlots - 1].isNull());
    EXPECT_EQ(values[0].kind(), Value::Kind::integer);
}

// A row whose reading fails part way (a failed allocation) leaves the object with the
// values made before, in their slots, and nothing else: none lost, none made twice.
TEST(SlotValues, AValueThatCannotBeMadeLeavesTheOnesMadeBefore) {
    SlotValues values;
    values.set(5, Value("held before"));
    const std::uint64_t present = (std::uint64_t{1} << 2) | (std::uint64_t{1} << 9) | (std::uint64_t{1} << 40);
    EXPECT_THROW(values.assignPresent(present,
                                      [](std::size_t slot) -> Value {
                                          if (slot == 40) {
                                              throw std::bad_alloc();
                                          }
                                          return Value("slot " + std::to_string(slot) + " made in its place");
                                      }),
                 std::bad_alloc);
    std::vector<Value> expected(kMaxSlots);
    expected[2] = Value("slot 2 made in its place");
    expected[9] = Value("slot 9 made in its place");
    EXPECT_EQ(differences(values, expected), "");
    values.set(40, Value("set afterwards"));
    expected[40] = Value("set afterwards");
    EXPECT_EQ(differences(values, expected), "");
}

}  // namespace
}  // namespace plimo::test
