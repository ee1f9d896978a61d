#include "PlimoCore/Sync/KitVersionFetchTask.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using test::CloudStandIn;

class KitVersionFetchTest : public test::SyncFixture {
protected:
    void SetUp() override {
        // The pull puts the demo kits into the local store, which fetch() relies on when it looks
        // one up. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
        // Drops the pull's own requests, so that a test counts only those its fetch makes.
        cloud().clearRecord();
    }

    // Builds the task without running it. The kit is looked up and dereferenced inside the
    // background context's block, so it must already be stored; performAndWait returns only after
    // the block has run, which makes capturing the locals by reference sound.
    std::shared_ptr<KitVersionFetchTask> fetch(const std::string& kitID) {
        std::shared_ptr<KitVersionFetchTask> task;
        background().performAndWait([&] {
            task = std::make_shared<KitVersionFetchTask>(*ScopeKit::fetch(kitID, demo.spaceID, &background()), session);
        });
        return task;
    }

    // Counts the stored version records of the kit, not what the service holds, so a release shows
    // up here only after a fetch.
    std::size_t versions(const std::string& kitID) {
        std::size_t found = 0;
        background().performAndWait(
            [&] { found = background().count(FetchRequest("KitVersion", equal("kitID", Value(kitID)))); });
        return found;
    }
};

TEST_F(KitVersionFetchTest, AppliesTheKitAndEachVersionOnce) {
    data().releaseVersion(demo.brandKitID, "Second");
    data().renameKit(demo.brandKitID, "Brand Renamed");
    ASSERT_TRUE(run(fetch(demo.brandKitID)).isCompleted());
    const auto requests = cloud().requests("GET", "/v4/sync/kits/" + demo.spaceID + "/" + demo.brandKitID);
    EXPECT_EQ(requests.size(), 1U);
    EXPECT_EQ(versions(demo.brandKitID), 3U);
    background().performAndWait(
        [&] { EXPECT_EQ(ScopeKit::fetch(demo.brandKitID, demo.spaceID, &background())->name(), "Brand Renamed"); });

    // The same answer applied again must match the stored records: the count stays at 3 instead of
    // growing.
    ASSERT_TRUE(run(fetch(demo.brandKitID)).isCompleted());
    EXPECT_EQ(versions(demo.brandKitID), 3U);
}

// "Create version" opens the kit's release page on the service; its form releases
// the draft, and the next fetch brings the new version.
TEST_F(KitVersionFetchTest, TheKitsReleasePageReleasesTheDraftAsTheNextVersion) {
    std::string address;
    background().performAndWait(
        [&] { address = ScopeKit::fetch(demo.brandKitID, demo.spaceID, &background())->publishURL(); });
    const std::string base = cloud().baseURL();
    // rfind from position 0 matches only at the start, so this proves the address begins with the
    // service's base. The substr below depends on that to leave just the path and query.
    ASSERT_EQ(address.rfind(base, 0), 0u) << address;
    const std::string page = address.substr(base.size());
    httplib::Client client(base);
    const auto form = client.Get(page);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    EXPECT_NE(form->body.find("<form method=\"post\">"), std::string::npos) << form->body;
    EXPECT_NE(form->body.find("name=\"notes\""), std::string::npos) << form->body;
    // Taken before the release, so the later check measures exactly what the release and the
    // following fetch add.
    const std::size_t before = versions(demo.brandKitID);

    // In form encoding "+" is a space and "%26" an ampersand, so the stored notes must read
    // "Spring colours & icons".
    const auto released = client.Post(page, "notes=Spring+colours+%26+icons", "application/x-www-form-urlencoded");
    ASSERT_TRUE(released);
    EXPECT_EQ(released->status, 200);
    EXPECT_NE(released->body.find("Version 2 of Brand Basics released"), std::string::npos) << released->body;
    ASSERT_TRUE(run(fetch(demo.brandKitID)).isCompleted());
    EXPECT_EQ(versions(demo.brandKitID), before + 1);
    background().performAndWait([&] {
        const auto second = KitVersion::fetch(demo.brandKitID, 2, &background());
        // Guards the dereference below. A fatal assertion in a lambda leaves only the lambda, so
        // the rest of the test still runs.
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->notes(), "Spring colours & icons");
    });

    // A kit the service does not hold, or not in that space, has no page.
    for (const std::string& wrong : {"/space/" + demo.spaceID + "/k/NO-SUCH-KIT?modal=release",
                                     "/space/999999/k/" + demo.brandKitID + "?modal=release"}) {
        const auto missing = client.Post(wrong, "notes=x", "application/x-www-form-urlencoded");
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404) << wrong;
    }
    EXPECT_EQ(versions(demo.brandKitID), before + 1);
}

TEST_F(KitVersionFetchTest, AKitWithoutVersionsInTheAnswerStillCompletes) {
    // The injected answer holds a "kit" object and no versions at all. The space id is text in the
    // demo data but a number in the answer, hence the conversion.
    cloud().injectFault(
        "GET", "/v4/sync/kits/" + demo.spaceID + "/" + demo.iconsKitID,
        CloudStandIn::successResult(
            {{"kit",
              {{"kit_uuid", demo.iconsKitID}, {"space_id", std::stoll(demo.spaceID)}, {"name", "Only The Kit"}}}}));
    ASSERT_TRUE(run(fetch(demo.iconsKitID)).isCompleted());
    background().performAndWait(
        [&] { EXPECT_EQ(ScopeKit::fetch(demo.iconsKitID, demo.spaceID, &background())->name(), "Only The Kit"); });
}

TEST_F(KitVersionFetchTest, ARefusalAppliesItsRecoveryBeforeFailing) {
    // The refusal carries the kit's new state, here "deleted", as recovery data beside the error.
    const nlohmann::json recovery = {{"kit",
                                      {{"kit_uuid", demo.iconsKitID},
                                       {"space_id", std::stoll(demo.spaceID)},
                                       {"name", "Icons"},
                                       {"status", "deleted"}}}};
    cloud().injectFault("GET", "/v4/sync/kits/" + demo.spaceID + "/" + demo.iconsKitID,
                        CloudStandIn::errorEnvelope(1100, "Kit not found", recovery));
    const Task::Status status = run(fetch(demo.iconsKitID));
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, SyncError::Code::kitNotFound);
    // The task failed, yet the recovery was stored: the kit's record is still found and now has
    // the status "deleted".
    background().performAndWait(
        [&] { EXPECT_EQ(ScopeKit::fetch(demo.iconsKitID, demo.spaceID, &background())->status(), "deleted"); });
}

TEST_F(KitVersionFetchTest, PermissionDeniedFailsWithThatError) {
    // This refusal has no recovery data, so only the mapping of code 403 to permissionDenied is
    // checked.
    cloud().injectFault("GET", "/v4/sync/kits/" + demo.spaceID + "/" + demo.iconsKitID,
                        CloudStandIn::errorEnvelope(403, "No"));
    const Task::Status status = run(fetch(demo.iconsKitID));
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, SyncError::Code::permissionDenied);
}

}  // namespace
}  // namespace plimo
