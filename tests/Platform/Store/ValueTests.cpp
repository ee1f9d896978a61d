#include "Platform/Store/Value.hpp"

#include <gtest/gtest.h>

namespace plimo::test {
namespace {

// Texts, bytes and maps live behind a pointer: a copy must own its contents, and a
// value moved from must read as null, never as a kind without contents.
TEST(StoreValue, CopiesOwnTheirContentsAndMovedFromValuesAreNull) {
    const std::vector<Value> cases = {
        Value(std::string(100, 'x')), Value(Binary{1, 2, 3}),  Value(StringMap{{"a", "b"}}),
        Value(ObjectID(7, 2, -5)),    Value(std::int64_t{-3}),
    };
    for (const Value& original : cases) {
        SCOPED_TRACE(original.description());
        Value source = original;
        const Value copy = source;
        EXPECT_EQ(copy, original);
        EXPECT_EQ(copy.kind(), original.kind());
        EXPECT_EQ(compareForSort(copy, original), std::weak_ordering::equivalent);

        Value moved = std::move(source);
        EXPECT_EQ(moved, original);
        EXPECT_TRUE(source.isNull());  // NOLINT(bugprone-use-after-move): the rule under test
        EXPECT_EQ(source.text(), nullptr);

        Value assigned;
        assigned = std::move(moved);
        EXPECT_EQ(assigned, original);
        EXPECT_TRUE(moved.isNull());  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(copy, original);    // untouched by the moves
    }
}

TEST(StoreValue, ObjectIDsKeepEveryPart) {
    const ObjectID id(4'000'000'000ULL, 31, -9'000'000'000LL);
    EXPECT_EQ(id.storeIdentifier(), 4'000'000'000ULL);
    EXPECT_EQ(id.entityIndex(), 31U);
    EXPECT_EQ(id.key(), -9'000'000'000LL);
    EXPECT_EQ(*Value(id).objectID(), id);
    EXPECT_NE(Value(id), Value(ObjectID(4'000'000'000ULL, 31, 9'000'000'000LL)));
}

}  // namespace
}  // namespace plimo::test
