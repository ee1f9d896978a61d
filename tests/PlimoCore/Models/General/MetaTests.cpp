/*
 * Checks that Meta keeps one row per group and key, and that its readers and its writer agree on
 * that row. Most cases write through Meta::set and read back through fetch, metaForGroup or
 * rowsForGroup, while others insert rows straight into a context to build states that set would
 * not create. All the Meta cases share the fixture's store, so what a context sees depends on what
 * was saved before and on whether it was reset. The last test covers the key and group texts that
 * the rows are stored under.
 */
#include "PlimoCore/Models/General/Meta.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "tests/support/SessionFixture.hpp"

namespace plimo::test {
namespace {

using MetaTest = SessionFixture;

TEST_F(MetaTest, SettingTwiceKeepsOneRowWithTheSecondValue) {
    Meta::set("1", PreferenceKey::displayScale, MetaGroup::Preferences);
    // With nullptr for the context the row still lands in the fixture's main context, as the count
    // below shows. The final true makes the call save, which is why no changes are left pending;
    // the first call leaves it out.
    Meta::set("4", PreferenceKey::displayScale, MetaGroup::Preferences, nullptr, true);
    EXPECT_FALSE(main().hasChanges());
    EXPECT_EQ(main().count(FetchRequest("Meta")), 1U);
    EXPECT_EQ(Meta::fetch(PreferenceKey::displayScale, MetaGroup::Preferences)->value(), "4");
}

TEST_F(MetaTest, TheSameKeyInTwoGroupsIsTwoRows) {
    Meta::set("a", SyncTokenKey::spaces, MetaGroup::SyncToken);
    Meta::set("b", SyncTokenKey::spaces, MetaGroup::AppState, &main(), true);
    EXPECT_EQ(Meta::fetch(SyncTokenKey::spaces, MetaGroup::SyncToken)->value(), "a");
    EXPECT_EQ(Meta::fetch(SyncTokenKey::spaces, MetaGroup::AppState)->value(), "b");
    // The row stored under AppState must not leak into this map, which is keyed by the stored text
    // of the key and not by the enumerator's name.
    EXPECT_EQ(Meta::metaForGroup(MetaGroup::SyncToken),
              (std::map<std::string, std::string>{{"scope_sync_token", "a"}}));
}

TEST_F(MetaTest, WithoutSessionOrContextNothingIsStored) {
    // Without a current session a call that gets no context has nowhere to look, so each one
    // returns null or an empty container instead of failing.
    Session::setCurrent(nullptr);
    EXPECT_EQ(Meta::set("1", AppUsageKey::AppVersion, MetaGroup::AppUsage), nullptr);
    EXPECT_EQ(Meta::fetch(AppUsageKey::AppVersion, MetaGroup::AppUsage), nullptr);
    EXPECT_TRUE(Meta::fetchGroup(MetaGroup::AppUsage).empty());
    EXPECT_TRUE(Meta::metaForGroup(MetaGroup::AppUsage).empty());
    EXPECT_FALSE(main().hasChanges());
}

TEST_F(MetaTest, AnAbsentValueReadsAsEmptyText) {
    // The row is inserted directly and its value is left unset, a state that set() with its text
    // argument does not produce. The map must still hold the key, paired with empty text.
    auto row = main().insertNewObject<Meta>("Meta");
    row->setGroup("Preferences");
    row->setKey("smart_drag");
    EXPECT_EQ(Meta::metaForGroup(MetaGroup::Preferences), (std::map<std::string, std::string>{{"smart_drag", ""}}));
}

TEST_F(MetaTest, AnotherContextsRowIsUpdatedNotDuplicated) {
    Meta::set("old", SyncTokenKey::kits, MetaGroup::SyncToken, &main(), true);
    background().performAndWait([&] {
        Meta::set("new", SyncTokenKey::kits, MetaGroup::SyncToken, &background(), true);
        EXPECT_EQ(background().count(FetchRequest("Meta")), 1U);
    });
    // The main context still holds the row it wrote as "old". Resetting it makes the next fetch
    // read the value that the background context saved.
    main().reset();
    EXPECT_EQ(Meta::fetch(SyncTokenKey::kits, MetaGroup::SyncToken)->value(), "new");
}

// Rows of one key that a context can hold together before a save. Each case names
// the row that every reader and set() must take.
TEST_F(MetaTest, EveryReaderAndSetTakeTheSameRowOfADuplicatedKey) {
    using Rows = std::vector<std::shared_ptr<Meta>>;
    // Inserts without looking for an existing row, which is how two rows of one key can come
    // about; set() would reuse the first.
    const auto row = [&](std::string_view key, std::string_view value) {
        auto made = main().insertNewObject<Meta>("Meta");
        made->setGroup("SyncToken");
        made->setKey(key);
        made->setValue(value);
        return made;
    };
    struct Case {
        const char* name;
        std::function<Rows()> make;  // the rows, the one readers must take first
    };
    const Case cases[] = {
        {"a saved row and an unsaved insert",
         [&] {
             auto saved = row("project_sync_token", "saved");
             main().save();
             return Rows{saved, row("project_sync_token", "unsaved")};
         }},
        {"two unsaved inserts",
         [&] {
             return Rows{row("project_sync_token", "first"), row("project_sync_token", "second")};
         }},
        {"two saved rows, the lower one changed in the context",
         [&] {
             auto lower = row("scope_sync_token", "lower");
             auto higher = row("project_sync_token", "higher");
             main().save();
             lower->setKey("project_sync_token");  // now after the unchanged row in a fetch's order
             return Rows{lower, higher};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the unsaved rows and the unsaved "written" value of the previous case. The loop
        // then deletes the rows that case had saved, so each case starts from an empty table.
        main().reset();
        for (const auto& stale : main().fetch(FetchRequest("Meta"))) {
            main().deleteObject(*stale);
        }
        main().save();
        const Rows rows = c.make();
        const std::string expected = rows.front()->value();
        EXPECT_EQ(Meta::fetch(SyncTokenKey::kits, MetaGroup::SyncToken), rows.front());
        EXPECT_EQ(Meta::metaForGroup(MetaGroup::SyncToken).at("project_sync_token"), expected);
        EXPECT_EQ(Meta::rowsForGroup(MetaGroup::SyncToken).at("project_sync_token"), rows.front());
        // Remembered before the write, to show that set() changes the chosen row and leaves its
        // duplicate as it was.
        const std::string other = rows.back()->value();
        EXPECT_EQ(Meta::set("written", SyncTokenKey::kits, MetaGroup::SyncToken), rows.front());
        EXPECT_EQ(rows.front()->value(), "written");
        EXPECT_EQ(rows.back()->value(), other);
        EXPECT_EQ(Meta::fetch(SyncTokenKey::kits, MetaGroup::SyncToken)->value(), "written");
    }
}

TEST(MetaKey, WordsReadBackExactly) {
    // The stored texts differ from the enumerator names: displayScale is stored as
    // "grid_column_count", so its own name reads back as nothing. Case counts too, as
    // "preferences" against "Preferences" shows. Changing one of these texts would orphan the rows
    // already stored under it.
    EXPECT_EQ(preferenceKeyFromRawValue("displayScale"), std::nullopt);
    EXPECT_EQ(preferenceKeyFromRawValue("grid_column_count"), PreferenceKey::displayScale);
    EXPECT_EQ(preferenceKeyFromRawValue("auto_delete_import_files"), PreferenceKey::deleteOriginals);
    EXPECT_EQ(metaGroupFromRawValue("preferences"), std::nullopt);
    EXPECT_EQ(metaGroupFromRawValue("Preferences"), MetaGroup::Preferences);
    EXPECT_EQ(syncTokenKeyFromRawValue("project_permission_sync_token"), SyncTokenKey::kitMembers);
    EXPECT_EQ(rawValue(AppUsageKey::AppVersion), "app_version");
    EXPECT_EQ(MetaKey(SyncTokenKey::spaceMembers).text(), "scope_member_sync_token");
}

}  // namespace
}  // namespace plimo::test
