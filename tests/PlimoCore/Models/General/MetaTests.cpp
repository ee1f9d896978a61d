#include "PlimoCore/Models/General/Meta.hpp"

#include <gtest/gtest.h>

#include "tests/support/SessionFixture.hpp"

namespace plimo::test {
namespace {

using MetaTest = SessionFixture;

TEST_F(MetaTest, SettingTwiceKeepsOneRowWithTheSecondValue) {
    Meta::set("1", PreferenceKey::displayScale, MetaGroup::Preferences);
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
    EXPECT_EQ(Meta::metaForGroup(MetaGroup::SyncToken),
              (std::map<std::string, std::string>{{"scope_sync_token", "a"}}));
}

TEST_F(MetaTest, WithoutSessionOrContextNothingIsStored) {
    Session::setCurrent(nullptr);
    EXPECT_EQ(Meta::set("1", AppUsageKey::AppVersion, MetaGroup::AppUsage), nullptr);
    EXPECT_EQ(Meta::fetch(AppUsageKey::AppVersion, MetaGroup::AppUsage), nullptr);
    EXPECT_TRUE(Meta::fetchGroup(MetaGroup::AppUsage).empty());
    EXPECT_TRUE(Meta::metaForGroup(MetaGroup::AppUsage).empty());
    EXPECT_FALSE(main().hasChanges());
}

TEST_F(MetaTest, AnAbsentValueReadsAsEmptyText) {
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
    main().reset();
    EXPECT_EQ(Meta::fetch(SyncTokenKey::kits, MetaGroup::SyncToken)->value(), "new");
}

TEST(MetaKey, WordsReadBackExactly) {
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
