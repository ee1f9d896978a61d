/*
 * Puts the same predicates to the same objects by two paths, SQL and evaluation in memory, and
 * demands the same answer. The fixture builds a small graph of sections, assets and ten items, and
 * its parameter decides whether that graph is saved and read through a new context or queried
 * unsaved where it is. Most tests are tables of a predicate and the names it should select,
 * checked through a helper that also compares the fetch with the count. Further tests mix saved
 * and unsaved objects in one context, and check the order in which predicates are joined.
 */
#include "Platform/Store/Predicate.hpp"

#include <gtest/gtest.h>

#include "Platform/Store/ObjectContext.hpp"
#include "tests/Platform/Store/StoreTestModel.hpp"

namespace plimo::test {
namespace {

enum class Evaluation { sql, inMemory };

// A fixed instant, so that results do not depend on the clock. at(1) and at(2) lie one second
// apart, which gives a strict comparison a clear edge: createdAt > at(1) leaves out the item made
// at exactly at(1).
const Date t0 = dateFromMicroseconds(1'600'000'000'000'000);
Date at(int seconds) { return t0 + std::chrono::seconds(seconds); }

// Each case runs twice: compiled to SQL against the saved store, and evaluated in
// memory against the same objects left unsaved. Both paths must select the same rows.
class PredicateTest : public StoreTest, public testing::WithParamInterface<Evaluation> {
protected:
    void SetUp() override {
        auto studio = insert(*context, "Scope", {{"name", "Studio"}});
        auto kit = insert(*context, "Kit", {{"name", "Brand"}});
        kit->setObject("scope", studio);
        main_ = section("Main");
        main_->setObject("kit", kit);
        other_ = section("Other");
        logoAsset_ = insert(*context, "Asset", {{"name", "Logo asset"}});
        auto red = insert(*context, "Color", {{"name", "red"}, {"hue", 0.0}});
        red->setObject("asset", logoAsset_);
        auto spare = insert(*context, "Asset", {{"name", "Spare"}});
        // It has no item either, so it is the one asset for which a negated any("items", ...)
        // holds.
        insert(*context, "Asset", {});  // an asset without a name

        // The tables below rely on the values left out here: a count not given is 0 and a status
        // not given is "active", while optionalCount, score and createdAt stay missing. Changing
        // an item means checking the expected names in every test.
        add("Café logo", {{"count", 5}, {"score", 1.5}, {"flag", true}, {"createdAt", at(1)}}, main_, logoAsset_);
        add("CAFE LOGO", {{"count", 0}, {"optionalCount", 0}, {"status", "trashed"}, {"createdAt", at(2)}}, main_);
        add("cafeteria", {{"count", 10}, {"optionalCount", 3}, {"score", 2.5}, {"status", "deleted"}}, other_, spare);
        add("Logo", {{"count", 5}, {"flag", true}, {"createdAt", at(3)}});
        add("50% off", {{"count", 1}});
        add("under_score", {{"count", 2}});
        // Put into SQL as text, this name would end the quoted string and start a statement of its
        // own.
        add("'; DROP TABLE Item; --", {{"count", 3}});
        add("Éclair", {});  // É precomposed
        // The literal is split because "c" is a hexadecimal digit: written in one piece, \x81
        // would go on into "cole" and mean another character.
        add("E\xCC\x81"
            "cole",
            {});  // É as E + combining acute
        add("eclipse", {});

        if (GetParam() == Evaluation::sql) {
            context->save();
            // The new context holds none of the objects, so the answers have to come from the
            // saved rows.
            reader_ = makeContext();
        } else {
            // Nothing has been saved here, so the answers can come only from the context's pending
            // objects.
            reader_ = context;
        }
    }

    void add(const std::string& name, const std::vector<std::pair<std::string, Value>>& values,
             std::shared_ptr<ManagedObject> owner = nullptr, std::shared_ptr<ManagedObject> asset = nullptr) {
        auto object = item(name, std::move(owner));
        for (const auto& [key, value] : values) {
            object->setValue(key, value);
        }
        if (asset) {
            object->setObject("asset", asset);
        }
        // Keyed by name for id(), so item names have to be unique: a second item of the same name
        // would take the place of the first.
        items_[name] = object;
    }

    // Names of the items that `predicate` selects, sorted and comma-joined; checks
    // that the count agrees with the fetch.
    std::string matchingNames(const Predicate& predicate, const std::string& entity = "Item") {
        const std::string names = fetchNames(*reader_, entity, predicate);
        // One more than the number of commas: "Café logo, Logo" has one comma and so two items,
        // and an empty text means none. This holds only as long as no name in the fixture contains
        // a comma.
        const std::size_t fetched = names.empty() ? 0 : std::count(names.begin(), names.end(), ',') + 1;
        EXPECT_EQ(reader_->count(FetchRequest(entity, predicate)), fetched) << predicate.description();
        return names;
    }

    // Asked for when a test runs, after SetUp may have saved, so that the ID is the object's
    // present one. An unknown name throws instead of adding an entry.
    ObjectID id(const std::string& name) { return items_.at(name)->objectID(); }

    std::shared_ptr<ManagedObject> main_;
    std::shared_ptr<ManagedObject> other_;
    std::shared_ptr<ManagedObject> logoAsset_;
    std::map<std::string, std::shared_ptr<ManagedObject>> items_;
    std::shared_ptr<ObjectContext> reader_;
};

// All ten items in byte order, which the other expected texts follow too: the apostrophe, digits,
// capitals, small letters, and last the precomposed É, whose first byte is above those of ASCII.
// The decomposed form starts with a plain E and so stands among the capitals.
const std::string everyone =
    "'; DROP TABLE Item; --, 50% off, CAFE LOGO, Café logo, E\xCC\x81"
    "cole, Logo, cafeteria, eclipse, under_score, Éclair";

TEST_P(PredicateTest, ComparisonsAndMissingValues) {
    struct Case {
        const char* name;
        Predicate predicate;
        std::string expected;
    };
    // A comparison with a missing value is plainly false, and NOT turns it into true, where bare
    // SQL would give NULL both times and drop the row. Only two items have a score, 1.5 and 2.5:
    // score > 2 selects one, and its negation the other nine, eight of them without a score. An
    // AND of nothing holds for everyone, an OR of nothing for no one.
    const Case cases[] = {
        {"count == 5", equal("count", 5), "Café logo, Logo"},
        {"count >= 5", greaterOrEqual("count", 5), "Café logo, Logo, cafeteria"},
        {"count < 2", less("count", 2),
         "50% off, CAFE LOGO, E\xCC\x81"
         "cole, eclipse, Éclair"},
        {"score > 2 (null scores are neither)", greater("score", 2), "cafeteria"},
        {"score <= 1.5", lessOrEqual("score", 1.5), "Café logo"},
        {"flag == true", equal("flag", true), "Café logo, Logo"},
        {"flag == 1", equal("flag", 1), "Café logo, Logo"},
        {"createdAt > t0+1s", greater("createdAt", at(1)), "CAFE LOGO, Logo"},
        {"optionalCount == 0 (absent is not 0)", equal("optionalCount", 0), "CAFE LOGO"},
        {"optionalCount == nil", isNil("optionalCount"),
         "'; DROP TABLE Item; --, 50% off, Café logo, E\xCC\x81"
         "cole, Logo, eclipse, under_score, Éclair"},
        {"optionalCount != 0 (nil != 0 is true)", notEqual("optionalCount", 0),
         "'; DROP TABLE Item; --, 50% off, Café logo, E\xCC\x81"
         "cole, Logo, cafeteria, eclipse, under_score, Éclair"},
        {"score != nil", isNotNil("score"), "Café logo, cafeteria"},
        {"NOT score > 2 (null stays false inside NOT)", !greater("score", 2),
         "'; DROP TABLE Item; --, 50% off, CAFE LOGO, Café logo, E\xCC\x81"
         "cole, Logo, eclipse, under_score, Éclair"},
        {"NOT NOT optionalCount == 0", !!equal("optionalCount", 0), "CAFE LOGO"},
        {"status IN {active, trashed} AND count > 4", isIn("status", {"active", "trashed"}) && greater("count", 4),
         "Café logo, Logo"},
        {"flag == true OR score > 2", equal("flag", true) || greater("score", 2), "Café logo, Logo, cafeteria"},
        {"empty AND", andAll({}), everyone},
        {"empty OR", orAll({}), ""},
        {"FALSEPREDICATE", falsePredicate(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchingNames(c.predicate), c.expected);
    }
}

TEST_P(PredicateTest, RelationshipsAndKeyPaths) {
    struct Case {
        const char* name;
        Predicate predicate;
        std::string expected;
    };
    // Seven of the ten items: the other three are in Main or Other.
    const std::string withoutSection =
        "'; DROP TABLE Item; --, 50% off, E\xCC\x81"
        "cole, Logo, eclipse, under_score, Éclair";
    // A path that passes through a missing object gives a missing value. So section.kit == nil
    // holds for the seven items without a section and also for cafeteria, whose section has no
    // kit. For the same reason asset.name != Spare alone would select the eight items without an
    // asset, and the test for a present asset has to go with it.
    const Case cases[] = {
        {"section == nil", isNil("section"), withoutSection},
        {"section == Main", equal("section", main_->objectID()), "CAFE LOGO, Café logo"},
        {"section != Main (no section counts as another)", notEqual("section", main_->objectID()),
         "'; DROP TABLE Item; --, 50% off, E\xCC\x81"
         "cole, Logo, cafeteria, eclipse, under_score, Éclair"},
        {"section.name == Other", equal("section.name", "Other"), "cafeteria"},
        {"section.kit.scope.name == Studio", equal("section.kit.scope.name", "Studio"), "CAFE LOGO, Café logo"},
        {"section.kit == nil (also through no section)", isNil("section.kit"),
         "'; DROP TABLE Item; --, 50% off, E\xCC\x81"
         "cole, Logo, cafeteria, eclipse, under_score, Éclair"},
        {"asset.name == Logo asset", equal("asset.name", "Logo asset"), "Café logo"},
        {"asset != nil AND asset.name != Spare", isNotNil("asset") && notEqual("asset.name", "Spare"), "Café logo"},
        {"SELF IN {Logo, cafeteria}", selfIn({id("Logo"), id("cafeteria")}), "Logo, cafeteria"},
        {"NOT SELF IN {...}",
         !selfIn({id("Logo"), id("cafeteria"), id("'; DROP TABLE Item; --"), id("50% off"), id("under_score"),
                  id("Éclair"), id("eclipse"),
                  id("E\xCC\x81"
                     "cole")}),
         "CAFE LOGO, Café logo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchingNames(c.predicate), c.expected);
    }
}

TEST_P(PredicateTest, SearchTextMatchesExactlyWhatItSays) {
    struct Case {
        const char* name;
        Predicate predicate;
        std::string expected;
    };
    // The first flag ignores case, the second accents: "cafe" finds CAFE LOGO and cafeteria with
    // c, and Café logo as well with cd.
    const StringOptions c{true, false};
    const StringOptions cd{true, true};
    // The searched text is taken literally, though % and _ are wildcards in SQL's LIKE: "_" finds
    // one item and not all ten. Without options the bytes must agree, so É in one form does not
    // find the other; with c both forms are equal. A text that is empty, or has nothing left once
    // accents are ignored, matches nothing instead of everything.
    const Case cases[] = {
        {"CONTAINS logo", contains("name", "logo"), "Café logo"},
        {"CONTAINS[c] logo", contains("name", "logo", c), "CAFE LOGO, Café logo, Logo"},
        {"CONTAINS[c] cafe (é is not e)", contains("name", "cafe", c), "CAFE LOGO, cafeteria"},
        {"CONTAINS[cd] cafe", contains("name", "cafe", cd), "CAFE LOGO, Café logo, cafeteria"},
        {"CONTAINS[cd] CAFÉ", contains("name", "CAFÉ", cd), "CAFE LOGO, Café logo, cafeteria"},
        {"CONTAINS 50%", contains("name", "50%"), "50% off"},
        {"CONTAINS[c] 0%", contains("name", "0%", c), "50% off"},
        {"CONTAINS _", contains("name", "_"), "under_score"},
        {"CONTAINS[c] _", contains("name", "_", c), "under_score"},
        {"CONTAINS quote and SQL", contains("name", "'; DROP TABLE Item; --"), "'; DROP TABLE Item; --"},
        {"CONTAINS É (bytes: precomposed only)", contains("name", "É"), "Éclair"},
        {"CONTAINS[c] É (either form, é too)", contains("name", "É", c),
         "Café logo, E\xCC\x81"
         "cole, Éclair"},
        {"CONTAINS[cd] É (every e)", contains("name", "É", cd),
         "'; DROP TABLE Item; --, CAFE LOGO, Café logo, E\xCC\x81"
         "cole, cafeteria, eclipse, under_score, Éclair"},
        {"CONTAINS[c] decomposed É", contains("name", "E\xCC\x81", c),
         "Café logo, E\xCC\x81"
         "cole, Éclair"},
        {"CONTAINS empty text", contains("name", ""), ""},
        {"CONTAINS[cd] only a mark", contains("name", "\xCC\x81", cd), ""},
        {"NOT CONTAINS[c] logo", !contains("name", "logo", c),
         "'; DROP TABLE Item; --, 50% off, E\xCC\x81"
         "cole, cafeteria, eclipse, under_score, Éclair"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(matchingNames(test.predicate), test.expected);
    }
    EXPECT_EQ(reader_->count(FetchRequest("Item")), 10U);  // the table is still there
}

TEST_P(PredicateTest, LongListsMatchLikeShortOnes) {
    std::vector<Value> names;
    for (int i = 0; i < 500; ++i) {
        names.emplace_back("missing " + std::to_string(i));
    }
    // The only value that matches comes last, after 500 that do not, so a list cut short anywhere
    // would lose it.
    names.emplace_back("Logo");
    EXPECT_EQ(matchingNames(isIn("name", names)), "Logo");
    EXPECT_EQ(matchingNames(isIn("name", {})), "");
    // 300 copies of one ID must still select its item once. The count checked in matchingNames
    // would show a repeated row.
    std::vector<ObjectID> ids(300, id("cafeteria"));
    ids.push_back(id("Logo"));
    EXPECT_EQ(matchingNames(selfIn(ids)), "Logo, cafeteria");
}

TEST_P(PredicateTest, AnyLooksForOneMemberThatSatisfiesEverything) {
    EXPECT_EQ(matchingNames(any("colors", equal("name", "red")), "Asset"), "Logo asset");
    // Both conditions have to hold for the same item: Café logo is active by default and has count
    // 5.
    EXPECT_EQ(matchingNames(any("items", equal("status", "active") && equal("count", 5)), "Asset"), "Logo asset");
    // One item is deleted, another has count 10, but no single item is both active and 10.
    EXPECT_EQ(matchingNames(any("items", equal("status", "deleted") && equal("count", 5)), "Asset"), "");
    EXPECT_EQ(matchingNames(any("items", equal("section.name", "Other")), "Asset"), "Spare");
    // Only the unnamed asset has no item at all.
    const auto lonely = reader_->fetch(FetchRequest("Asset", !any("items", truePredicate())));
    // Has to stop the test on failure, because front() on an empty result is undefined.
    ASSERT_EQ(lonely.size(), 1U);
    EXPECT_EQ(lonely.front()->optionalString("name"), std::nullopt);
    EXPECT_EQ(reader_->count(FetchRequest("Asset", !any("items", truePredicate()))), 1U);
}

TEST_P(PredicateTest, KeyPathsCompareWithEachOther) {
    struct Case {
        const char* name;
        Predicate predicate;
        std::string expected;
    };
    // Ordering and equality are false as soon as one side is missing, and even two missing values
    // are not equal. != is the exact opposite of ==, so it holds for all ten: eight have no score,
    // and in the other two the numbers differ. In the last case "cafeteria" comes after "Other"
    // because small letters follow capitals in byte order.
    const Case cases[] = {
        // Only two items have a score: Café logo (count 5, score 1.5), cafeteria (10, 2.5).
        {"count > score", compareKeyPaths("count", ComparisonOperator::greater, "score"), "Café logo, cafeteria"},
        {"count < score", compareKeyPaths("count", ComparisonOperator::less, "score"), ""},
        {"count == score (a missing score equals nothing)",
         compareKeyPaths("count", ComparisonOperator::equal, "score"), ""},
        {"optionalCount == score (two missing values are not equal)",
         compareKeyPaths("optionalCount", ComparisonOperator::equal, "score"), ""},
        {"count != score", compareKeyPaths("count", ComparisonOperator::notEqual, "score"), everyone},
        {"NOT count > score", !compareKeyPaths("count", ComparisonOperator::greater, "score"),
         "'; DROP TABLE Item; --, 50% off, CAFE LOGO, E\xCC\x81"
         "cole, Logo, eclipse, under_score, Éclair"},
        {"name >= section.name", compareKeyPaths("name", ComparisonOperator::greaterOrEqual, "section.name"),
         "cafeteria"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchingNames(c.predicate), c.expected);
    }
}

TEST_P(PredicateTest, AnyReachesItsToManyThroughToOnes) {
    EXPECT_EQ(matchingNames(any("asset.colors", equal("name", "red"))), "Café logo");
    // The path goes up to the section and down to all its items, the starting one included.
    // Cafeteria is the only item in Other and is itself deleted; in Main one item is active and
    // one trashed.
    EXPECT_EQ(matchingNames(any("section.items", equal("status", "deleted"))), "cafeteria");
    EXPECT_EQ(matchingNames(any("section.kit.sections", equal("name", "Main"))), "CAFE LOGO, Café logo");
    // Without an asset there is no colour, so the negation holds for those items.
    EXPECT_EQ(matchingNames(!any("asset.colors", truePredicate()) && isNotNil("asset")), "cafeteria");
}

// Uses the plain fixture, since the point is one context that holds saved and unsaved objects at
// once, which neither of the two parameter values gives.
TEST_F(StoreTest, AnyThroughToOnesSeesUnsavedMembers) {
    auto asset = insert(*context, "Asset", {{"name", "Plain"}});
    auto item = insert(*context, "Item", {{"name", "Placed"}});
    item->setObject("asset", asset);
    context->save();
    const Predicate blue = any("asset.colors", equal("name", "blue"));
    EXPECT_EQ(context->count(FetchRequest("Item", blue)), 0U);
    auto color = insert(*context, "Color", {{"name", "blue"}});
    color->setObject("asset", asset);
    // The item's own row has not changed since the save, and the colour is not in the store yet.
    // The saved rows alone would still give 0, so the pending objects have to be taken into
    // account.
    EXPECT_EQ(context->count(FetchRequest("Item", blue)), 1U);
    context->save();
    // A new context has no pending objects, so this answer shows that the link itself was saved.
    EXPECT_EQ(makeContext()->count(FetchRequest("Item", blue)), 1U);
    color->setValue("name", "navy");  // a saved member changes; its owner's rows are suspects
    // The store still says "blue" at this point. The unsaved "navy" has to win over it, so a row
    // that the SQL selects must be dropped again.
    EXPECT_EQ(context->count(FetchRequest("Item", blue)), 0U);
}

// The suite runs each TEST_P once per value. The function gives the runs readable names, which
// GoogleTest limits to letters, digits and underscores; without it they would be numbered 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothPaths, PredicateTest, testing::Values(Evaluation::sql, Evaluation::inMemory),
                         [](const testing::TestParamInfo<Evaluation>& info) {
                             return info.param == Evaluation::sql ? "Sql" : "InMemory";
                         });

}  // namespace
}  // namespace plimo::test

namespace plimo::test {
namespace {

// Compares descriptions, as the selected rows would be the same in either order. With no others to
// join, the receiver stands alone but keeps the parentheses of an AND.
TEST(PredicateAnd, PutsTheReceiverAfterTheOthers) {
    const Predicate receiver = equal("status", "active");
    EXPECT_EQ(receiver.and_(equal("count", 1)).description(), "(status == \"active\" AND count == 1)");
    EXPECT_EQ(receiver.and_(std::vector<Predicate>{equal("a", 1), equal("b", 2)}).description(),
              "(a == 1 AND b == 2 AND status == \"active\")");
    EXPECT_EQ(receiver.and_(std::vector<Predicate>{}).description(), "(status == \"active\")");
}

}  // namespace
}  // namespace plimo::test
