/*
 * Checks the fetching, date reading, saving and validity rules that PMObject gives its subclasses.
 * A small model with two entities stands in for the catalog, and the fixture opens its session on
 * that model. Rows are added and saved through the main context, then read back through the typed
 * queries; the conflict test also writes through the background context to make the two disagree.
 * A recording log destination is attached at the point in a test from which messages matter, so
 * earlier messages are not counted.
 */
#include "PlimoCore/Models/General/PMObject.hpp"

#include <gtest/gtest.h>

#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/SessionFixture.hpp"

namespace plimo::test {
namespace {

// Stands for the "Scope" entity, whose factory in scopeModel() really makes this class, so typed
// queries can return its objects.
class TestScope : public PMObject {
public:
    static constexpr std::string_view entityName = "Scope";
    std::string name() const { return string("name"); }
};

// A class whose entity's objects are made as plain catalog objects.
class TestItem : public PMObject {
public:
    static constexpr std::string_view entityName = "Item";
};

// The current model with TestScope as the class of "Scope".
std::shared_ptr<const Model> scopeModel() {
    auto model = std::make_shared<Model>(kCurrentModelVersion);
    model->entity("Scope", [] { return std::make_shared<TestScope>(); })
        .attribute("id", AttributeType::text)
        .attribute("name", AttributeType::text)
        .attribute("lastUsed", AttributeType::date);
    // The factory makes a plain PMObject and not a TestItem. That mismatch is what the test of
    // typed queries on another class relies on.
    model->entity("Item", [] { return std::make_shared<PMObject>(); }).attribute("id", AttributeType::text);
    model->finalize();
    return model;
}

class PMObjectTest : public SessionFixture {
protected:
    PMObjectTest() : SessionFixture(scopeModel()) {}

    // Numbers the names from 100 so that they all have three digits and sort as text in the order
    // they were made: index 7 gives id "S7" and name "space 107". The save puts the rows in the
    // store, where the background context can see them too.
    void addScopes(int count) {
        for (int i = 0; i < count; ++i) {
            insert(main(), "Scope", {{"id", "S" + std::to_string(i)}, {"name", "space " + std::to_string(100 + i)}});
        }
        main().save();
    }

    static std::string names(const std::vector<std::shared_ptr<TestScope>>& scopes) {
        std::string text;
        for (const auto& scope : scopes) {
            text += (text.empty() ? "" : ", ") + scope->name();
        }
        return text;
    }

    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>();
};

TEST_F(PMObjectTest, WithoutSessionOrContextEveryFetchIsEmpty) {
    // Rows are present first, so the empty results below come from the missing session and not
    // from an empty store.
    addScopes(2);
    Session::setCurrent(nullptr);
    Logger::addDestination(logged);
    EXPECT_TRUE(PMObject::_query<TestScope>(std::nullopt).empty());
    EXPECT_EQ(PMObject::fetchByID<TestScope>("S1"), nullptr);
    EXPECT_EQ(PMObject::count<TestScope>(std::nullopt), 0U);
    EXPECT_TRUE(PMObject::lightQuery<TestScope>(std::nullopt, {}, 0, 0).empty());
    // A missing session is an ordinary state here, so none of the fetches may log anything.
    EXPECT_EQ(logged->count(), 0U);
    // With the context given, the fetches work without a session.
    EXPECT_EQ(PMObject::count<TestScope>(std::nullopt, &main()), 2U);
}

TEST_F(PMObjectTest, LimitsSortsAndPages) {
    addScopes(45);
    // A limit of 0 or below means no limit, so all 45 rows come back.
    EXPECT_EQ(PMObject::_query<TestScope>(std::nullopt, {}, 0).size(), 45U);
    EXPECT_EQ(PMObject::_query<TestScope>(std::nullopt, {}, -1).size(), 45U);
    // Descending by name with a limit of 1 gives the last row made, index 44, so the sort has to
    // happen before the limit is applied.
    EXPECT_EQ(names(PMObject::_query<TestScope>(std::nullopt, {{"name", false}}, 1)), "space 144");
    // Skips the first 20 names and takes the next 20, so the page runs from "space 120" to "space
    // 139".
    const auto page = PMObject::lightQuery<TestScope>(std::nullopt, {{"name", true}}, 20, 20);
    ASSERT_EQ(page.size(), 20U);
    EXPECT_EQ(page.front()->string("name"), "space 120");
    EXPECT_EQ(PMObject::count<TestScope>(contains("name", "113")), 1U);
    EXPECT_EQ(PMObject::fetchByID<TestScope>("S7")->name(), "space 107");
    EXPECT_EQ(PMObject::fetchByID<TestScope>("missing"), nullptr);
}

TEST_F(PMObjectTest, ATypedQueryOfObjectsOfAnotherClassIsEmpty) {
    insert(main(), "Item", {{"id", "I"}});
    // The stored object is a plain PMObject, so the typed query cannot hand it out as a TestItem
    // and leaves it out. lightQuery returns it, because its results are not tied to the subclass.
    EXPECT_TRUE(PMObject::_query<TestItem>(std::nullopt).empty());
    EXPECT_EQ(PMObject::lightQuery<TestItem>(std::nullopt, {}, 0, 0).size(), 1U);
}

TEST_F(PMObjectTest, ServerDatesLogOnlyUnreadableTexts) {
    Logger::addDestination(logged);
    EXPECT_EQ(PMObject::date(nlohmann::json("2018-03-04T10:20:30.000000")),
              PMObject::date(nlohmann::json("2018-03-04 10:20:30.000000")));
    const nlohmann::json text("2018-03-04T10:20:30.000000");
    EXPECT_TRUE(PMObject::date(JSON(text)));
    EXPECT_EQ(logged->count(), 0U);
    EXPECT_EQ(PMObject::date(nlohmann::json("yesterday")), std::nullopt);
    EXPECT_EQ(logged->messages(), std::vector<std::string>{"Failed to parse date from string: yesterday"});
    // A number or a null gives no date and no message; the count stays at the one entry left by
    // the text "yesterday".
    EXPECT_EQ(PMObject::date(nlohmann::json(1520158830)), std::nullopt);
    EXPECT_EQ(PMObject::optionalDate(nlohmann::json()), std::nullopt);
    EXPECT_EQ(logged->count(), 1U);
}

TEST_F(PMObjectTest, SavingAnUnchangedObjectNeverSavesItsContext) {
    addScopes(2);
    auto scopes = PMObject::_query<TestScope>(std::nullopt, {{"name", true}});
    scopes[1]->setValue("name", "renamed");
    // The object passed in has no changes of its own, so the call does nothing, although its
    // context holds the pending rename of the other object. Saving the renamed object then saves
    // the context.
    save(*scopes[0]);
    EXPECT_TRUE(main().hasChanges());
    save(*scopes[1]);
    EXPECT_FALSE(main().hasChanges());
}

TEST_F(PMObjectTest, ASaveWithConflictsOverwritesOnceAndLogs) {
    addScopes(1);
    // Loaded before the background context writes, so the main context holds a version of the row
    // that is out of date by the time it saves.
    auto scope = PMObject::fetchByID<TestScope>("S0");
    background().performAndWait([&] {
        auto copy = PMObject::fetchByID<TestScope>("S0", &background());
        copy->setValue("name", "theirs");
        background().save();
    });
    Logger::addDestination(logged);
    scope->setValue("name", "ours");
    // The stored row has moved on to "theirs", so this save meets a conflict. It is settled in
    // favour of the saving context, with one pair of messages for the single retry.
    save(*scope);
    EXPECT_FALSE(main().hasChanges());
    EXPECT_EQ(logged->messages(), (std::vector<std::string>{"MOC Conflicts", "Overwrite merge sucess"}));
    background().performAndWait([&] {
        // Without the reset the background context could answer from its own copy, "theirs", and
        // not from what the store now holds.
        background().reset();
        EXPECT_EQ(PMObject::fetchByID<TestScope>("S0", &background())->name(), "ours");
    });
}

TEST_F(PMObjectTest, ValidityFollowsDeletion) {
    addScopes(2);
    auto scopes = PMObject::_query<TestScope>(std::nullopt, {{"name", true}});
    EXPECT_TRUE(scopes[0]->isValid());
    main().deleteObject(*scopes[0]);
    EXPECT_FALSE(scopes[0]->isValid());  // deleted, not yet saved
    main().save();
    EXPECT_FALSE(scopes[0]->isValid());  // no context any more
    EXPECT_EQ(scopes[0]->managedObjectContext(), nullptr);
    EXPECT_TRUE(scopes[1]->isValid());
}

}  // namespace
}  // namespace plimo::test
