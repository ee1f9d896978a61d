/*
 * Tests fetching and counting through an object context: sorting, paging, predicates across
 * relationships, and dictionary rows. Objects are made in the fixture's context and usually saved,
 * then read through a second context that sees the saved state, or through the first one while it
 * holds unsaved changes. The two routes have to follow the same rules, so some tests put the same
 * kind of question to both. Answers are mostly compared as joined names, which checks selection
 * and order together.
 */
#include <gtest/gtest.h>

#include "Platform/Store/ObjectContext.hpp"
#include "tests/Platform/Store/StoreTestModel.hpp"

namespace plimo::test {
namespace {

class FetchTest : public StoreTest {
protected:
    // A sort descriptor is a key and whether it ascends. A limit of 0 means no limit, as the
    // paging test shows: offset 40 with limit 0 still returns the remaining 5 of 45 objects.
    FetchRequest sorted(std::optional<Predicate> predicate, std::vector<SortDescriptor> sorts, std::size_t limit = 0,
                        std::size_t offset = 0) {
        FetchRequest request("Item", std::move(predicate));
        request.sortDescriptors = std::move(sorts);
        request.fetchLimit = limit;
        request.fetchOffset = offset;
        return request;
    }
};

TEST_F(FetchTest, MissingValuesSortLowest) {
    item("none");
    item("two")->setValue("score", 2.0);
    item("one")->setValue("score", 1.0);
    context->save();
    auto reader = makeContext();
    // "none" has no score and counts as lower than any number, so it comes first ascending and
    // last descending.
    EXPECT_EQ(names(reader->fetch(sorted(std::nullopt, {{"score", true}}))), "none, one, two");
    EXPECT_EQ(names(reader->fetch(sorted(std::nullopt, {{"score", false}}))), "two, one, none");
    // The same order when the answer is put together in memory.
    item("unsaved")->setValue("score", 1.5);
    EXPECT_EQ(names(context->fetch(sorted(std::nullopt, {{"score", false}}))), "two, unsaved, one, none");
    EXPECT_EQ(names(context->fetch(sorted(std::nullopt, {{"score", true}}))), "none, one, unsaved, two");
}

TEST_F(FetchTest, TextsSortByTheirBytesThenByTheNextKey) {
    for (const char* name : {"b", "B", "a", "é", "A"}) {
        item(name);
    }
    context->save();
    // Byte order puts capitals before small letters, and "é" last because its UTF-8 form begins
    // with a byte above the ASCII range.
    EXPECT_EQ(names(makeContext()->fetch(sorted(std::nullopt, {{"name", true}}))), "A, B, a, b, é");
    // No item sets a count, so the first key ties for all five and the descending name decides.
    EXPECT_EQ(names(makeContext()->fetch(sorted(std::nullopt, {{"count", true}, {"name", false}}))), "é, b, a, B, A");
}

TEST_F(FetchTest, LimitAndOffsetPageTheSortedAnswer) {
    for (int i = 0; i < 45; ++i) {
        // Names run from "100" to "144", so a name shows its object's position: offset 20 starts
        // at "120", and a page of 20 ends at "139".
        item(std::to_string(100 + i))->setValue("displayOrder", i);
    }
    context->save();
    auto reader = makeContext();
    const auto page = reader->fetch(sorted(std::nullopt, {{"displayOrder", true}}, 20, 20));
    ASSERT_EQ(page.size(), 20U);
    EXPECT_EQ(page.front()->string("name"), "120");
    EXPECT_EQ(page.back()->string("name"), "139");
    EXPECT_EQ(reader->fetch(sorted(std::nullopt, {{"displayOrder", true}}, 20, 40)).size(), 5U);
    EXPECT_EQ(reader->fetch(sorted(std::nullopt, {{"displayOrder", true}}, 0, 40)).size(), 5U);
    // A count respects the page too: 45 objects less the offset of 40 leaves 5, which is below the
    // limit of 20.
    EXPECT_EQ(reader->count(sorted(std::nullopt, {}, 20, 40)), 5U);
}

TEST_F(FetchTest, FetchesAndCountsSeeUnsavedInsertsUpdatesAndDeletes) {
    auto kept = item("kept");
    auto changed = item("changed");
    auto gone = item("gone");
    context->save();

    item("new")->setValue("count", 1);
    changed->setValue("count", 1);
    kept->setValue("name", "kept, renamed");
    context->deleteObject(*gone);
    const Predicate one = equal("count", 1);
    EXPECT_EQ(fetchNames(*context, "Item", one), "changed, new");
    EXPECT_EQ(context->count(FetchRequest("Item", one)), 2U);
    // Three were saved, one is deleted and one inserted, so the total is 3 again, though with
    // different members.
    EXPECT_EQ(context->count(FetchRequest("Item")), 3U);
    EXPECT_EQ(fetchNames(*context, "Item", contains("name", "kept")), "kept, renamed");
    // Another context sees none of it before the save.
    auto other = makeContext();
    EXPECT_EQ(other->count(FetchRequest("Item", one)), 0U);
    // These three are the saved "kept", "changed" and "gone"; the pending delete is not visible
    // here.
    EXPECT_EQ(other->count(FetchRequest("Item")), 3U);
}

TEST_F(FetchTest, APageIsCutAfterUnsavedChangesAreMerged) {
    for (int i = 0; i < 10; ++i) {
        item("saved " + std::to_string(i))->setValue("displayOrder", i * 10);
    }
    context->save();
    item("first")->setValue("displayOrder", -1);
    item("middle")->setValue("displayOrder", 45);
    // Merged, the order is first (-1), saved 0 to saved 4 (0 to 40), middle (45), saved 5 (50).
    // Skipping five therefore starts at saved 4; cutting the saved rows before merging would have
    // started at saved 5.
    auto request = sorted(std::nullopt, {{"displayOrder", true}}, 3, 5);
    EXPECT_EQ(names(context->fetch(request)), "saved 4, middle, saved 5");
    EXPECT_EQ(names(context->fetch(sorted(std::nullopt, {{"displayOrder", true}}, 2))), "first, saved 0");
}

TEST_F(FetchTest, AChangeOfARelatedObjectChangesWhatAKeyPathSelects) {
    auto main = section("Main");
    auto other = section("Other");
    item("a", main);
    item("b", main);
    item("c", other);
    context->save();

    // The items themselves are not touched, so looking at changed items alone would miss "a" and
    // "b".
    main->setValue("status", "trashed");
    EXPECT_EQ(fetchNames(*context, "Item", equal("section.status", "trashed")), "a, b");
    EXPECT_EQ(context->count(FetchRequest("Item", equal("section.status", "active"))), 1U);
    context->deleteObject(*other);  // nullifies c.section
    EXPECT_EQ(fetchNames(*context, "Item", isNil("section")), "c");
    // An item without a section counts as not equal to "Main". A plain SQL comparison with NULL
    // would leave "c" out.
    EXPECT_EQ(fetchNames(*context, "Item", notEqual("section.name", "Main")), "c");
}

TEST_F(FetchTest, AnyFollowsUnsavedChangesOfTheMembers) {
    auto logo = insert(*context, "Asset", {{"name", "logo"}});
    auto icon = insert(*context, "Asset", {{"name", "icon"}});
    auto placed = item("placed");
    placed->setObject("asset", logo);
    context->save();

    const Predicate trashedItem = any("items", equal("status", "trashed"));
    placed->setValue("status", "trashed");
    EXPECT_EQ(fetchNames(*context, "Asset", trashedItem), "logo");
    // Moving the item changes the to-many side of two assets at once: logo stops matching and icon
    // starts, although neither was edited directly.
    placed->setObject("asset", icon);
    EXPECT_EQ(fetchNames(*context, "Asset", trashedItem), "icon");
    EXPECT_EQ(context->count(FetchRequest("Asset", trashedItem)), 1U);
    item("new")->setObject("asset", logo);
    EXPECT_EQ(fetchNames(*context, "Asset", any("items", equal("name", "new"))), "logo");
}

TEST_F(FetchTest, DictionaryResultsCarryTheAskedColumns) {
    auto owner = section("Main");
    item("a", owner)->setValue("count", 3);
    context->save();
    FetchRequest request("Item");
    // The first name is the key in the resulting row and the second is the path it is read from,
    // which may cross a relationship.
    request.propertiesToFetch = {makeExpressionDescription("user_id", "id", AttributeType::text),
                                 makeExpressionDescription("section_name", "section.name", AttributeType::text)};
    auto rows = makeContext()->fetchDictionaries(request);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0], (Dictionary{{"user_id", Value("I-a")}, {"section_name", Value("Main")}}));
    // With unsaved changes the rows come from the objects.
    item("b");
    rows = context->fetchDictionaries(request);
    ASSERT_EQ(rows.size(), 2U);
    // "b" has no section, yet its row keeps the column with a null value rather than dropping the
    // key.
    EXPECT_EQ(rows[1], (Dictionary{{"user_id", Value("I-b")}, {"section_name", Value()}}));
}

}  // namespace
}  // namespace plimo::test
