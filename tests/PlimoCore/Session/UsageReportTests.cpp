// The usage statistics: what the report counts, and how a report that cannot go
// out brings the next clean-up forward.
#include <gtest/gtest.h>

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/UsageReport.hpp"

#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

class UsageStatistics : public KitFixture {
protected:
    // The size provider and the clock are set for the whole process, so they are cleared here or
    // later tests would inherit them.
    ~UsageStatistics() override {
        Session::setMainWindowSizeProvider(nullptr);
        Clock::setCurrent(nullptr);
    }
    // Saves first, because the report is read through the background context, which does not see
    // unsaved changes of the main one. performAndWait returns only after the block has run, so
    // `people` is filled before it is returned.
    nlohmann::json report() {
        session->saveMainMOC();
        nlohmann::json people;
        background().performAndWait([&] { people = UsageReport::people(*session, background()); });
        return people;
    }
};

TEST_F(UsageStatistics, TheReportCountsTheStore) {
    kit->setAccessStatus("active");
    kit->setValue("lastUsed", at(5));
    kit->setSyncError(3106);
    draft->setValue("hasUpdates", true);
    auto used = placeAsset(*draft, "I1", "Logo");
    used->setValue("lastUsed", at(10));
    placeAsset(*draft, "I2", "Other")->asset()->setValue("syncError", 3106);

    const nlohmann::json people = report();
    EXPECT_EQ(people.at("bundle_id"), Config::current()->host().bundleID);
    EXPECT_FALSE(people.contains("current_space")) << "the space never synced";
    // The time is that of the item used at at(10), so at(n) is n seconds after 1,600,000,000. The
    // kit's own later use at at(5) counts only under kits_used.
    EXPECT_EQ(people.at("usage"), (nlohmann::json{{"kits_active", 1},
                                                  {"kits_used", 1},
                                                  {"installed_versions", 0},
                                                  {"asset_used_last", 1'600'000'010.0},
                                                  {"assets_used", 1}}));
    // An error on an asset is counted for the asset alone: the item I2 that places it does not
    // count as failed.
    EXPECT_EQ(people.at("recovery"), (nlohmann::json{{"kits", 1}, {"sections", 0}, {"assets", 1}, {"items", 0}}));
    EXPECT_EQ(people.at("preferences").size(), 5u);
    EXPECT_EQ(people.at("sync_status").at("new_kits"), 1);
    EXPECT_EQ(people.at("sync_status").at("new_items"), 1) << "the other item's asset failed";
    EXPECT_EQ(people.at("sync_status").at("new_assets"), 1);
    // These are plain row counts, so the kit and the asset with errors are included.
    EXPECT_EQ(people.at("db_stats"), (nlohmann::json{{"kits", 1},
                                                     {"versions", 1},
                                                     {"sections", 0},
                                                     {"assets", 2},
                                                     {"items", 2},
                                                     {"kit_members", 0},
                                                     {"spaces", 1},
                                                     {"space_members", 0},
                                                     {"accounts", 0}}));
}

TEST_F(UsageStatistics, NoUsedItemReportsZero) { EXPECT_EQ(report().at("usage").at("asset_used_last"), 0.0); }

TEST_F(UsageStatistics, TheWindowSizeIsAddedOnlyWithAWindow) {
    nlohmann::json preferences = nlohmann::json::object();
    Session::addMainWindowSize(preferences);
    EXPECT_FALSE(preferences.contains("window_size"));
    Session::setMainWindowSizeProvider([] { return std::pair{1440.0, 900.0}; });
    Session::addMainWindowSize(preferences);
    // Each side is written with one decimal place, even when it is a whole number.
    EXPECT_EQ(preferences.at("window_size"), "1440.0x900.0");
}

TEST_F(UsageStatistics, WithoutATokenTheNextCleanUpComesEarlier) {
    // This clock moves only when told to, so the time read at the end is the time of the call and
    // the difference is exact.
    auto clock = std::make_shared<ManualClock>();
    Clock::setCurrent(clock);
    background().performAndWait([&] { session->sendUsageStatistics(); });
    // Lets work posted to the main queue finish before the clean-up date is read.
    drainMainQueue();
    ASSERT_TRUE(session->cleanupLastRun());
    // The last run is recorded as 900 seconds ago instead of now, so the next one falls due 15
    // minutes sooner.
    EXPECT_EQ(clock->wallNow() - *session->cleanupLastRun(), std::chrono::seconds(900));
}

}  // namespace
}  // namespace plimo::test
