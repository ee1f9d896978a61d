/*
 * Runs sync operations for single kit versions against a test cloud and checks what each leaves
 * behind: the requests sent, the statuses posted and the rows and tokens stored. The fixture first
 * pulls the account data, because an operation needs its version to exist in the local store.
 * Tests then set up faults, odd pages or data changes, run an operation to its end and read the
 * results. Version 0 is the draft, which can always change; version 1 is a release, which is
 * finished once both its tokens read "synced".
 */
#include "PlimoCore/Sync/KitSyncOperation.hpp"

#include <chrono>
#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using test::CloudStandIn;
using Quirk = test::CloudSyncData::PageQuirk;

// Returns only the keys, in the order they were sent, so a test can tell a first request from a
// continued one without knowing the token's value.
std::vector<std::string> queryKeys(const CloudStandIn::RecordedRequest& request) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : request.query) {
        keys.push_back(key);
    }
    return keys;
}

// The statuses posted for one kit version, in order.
class StatusLog {
public:
    StatusLog(const std::string& kitID, std::int64_t version)
        : token_(NotificationCenter::defaultCenter().addObserver(
              SyncNotification::kitSyncStatus(kitID, version), [this](const Notification& notification) {
                  // A notification without a status text is logged as "?", so it shows up as a
                  // mismatch instead of going unnoticed.
                  const auto* status = notification.info<std::string>(std::string(SyncNotification::statusKey));
                  const std::lock_guard lock(mutex_);
                  statuses_.push_back(status != nullptr ? *status : "?");
              })) {}
    std::vector<std::string> statuses() const {
        const std::lock_guard lock(mutex_);
        return statuses_;
    }

private:
    // Notifications may arrive on another thread than the one reading the log, so both sides take
    // this lock.
    mutable std::mutex mutex_;
    std::vector<std::string> statuses_;
    // Must stay the last member. The callback uses the mutex and the list, so both have to exist
    // before observation starts, and reverse destruction order releases the token before them.
    ObservationToken token_;
};

// Fixture whose store already knows the demo kits and their versions, with none of their content
// synced by an operation yet.
class KitSyncTest : public test::SyncFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
        // Forgets the pull's own requests, so that the tests count only what the operation sends.
        cloud().clearRecord();
        // Small pages force several requests per list: four sections, for example, arrive as three
        // and then one.
        data().setPageSize(3);
    }

    std::shared_ptr<KitSyncOperation> operation(const std::string& kitID, std::int64_t version) {
        return std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{kitID, version}, session);
    }

    // Plain copy of a version's sync state. An empty token means no page of that list was applied;
    // a release stopped midway holds the service's token, and a completed one holds "synced".
    struct Stored {
        std::optional<std::string> sectionsToken;
        std::optional<std::string> itemsToken;
        KitVersion::InstallStatus installStatus = KitVersion::InstallStatus::new_;
        std::size_t sections = 0;
        std::size_t items = 0;
    };
    // The version must already be in the store, as the row is used without a check. Everything is
    // read inside the context's block and copied out, so no stored object is used outside it.
    Stored stored(const std::string& kitID, std::int64_t version) {
        Stored found;
        background().performAndWait([&] {
            const auto row = KitVersion::fetch(kitID, version, &background());
            found.sectionsToken = row->sectionsToken();
            found.itemsToken = row->itemsToken();
            found.installStatus = row->installStatus();
            found.sections = row->sections().size();
            // Items are counted by kit and version together, since the same item can exist in the
            // draft and in a release.
            found.items = background().count(
                FetchRequest("Item", equal("kitID", Value(kitID)) && equal("versionNumber", Value(version))));
        });
        return found;
    }
};

TEST_F(KitSyncTest, AReleasedVersionSyncsPageByPageAndIsThenComplete) {
    const StatusLog log(demo.brandKitID, 1);
    ASSERT_TRUE(run(operation(demo.brandKitID, 1)).isCompleted());

    // The expected totals come from the test cloud's own data, so they follow along when that data
    // changes.
    const Stored after = stored(demo.brandKitID, 1);
    EXPECT_EQ(after.sections, data().sectionIDs(demo.brandKitID, 1).size());
    EXPECT_EQ(after.items, data().itemIDs(demo.brandKitID, 1).size());
    EXPECT_EQ(count("Asset"), 13U);  // every asset type, nested in its item
    EXPECT_EQ(after.sectionsToken, "synced");
    EXPECT_EQ(after.itemsToken, "synced");
    EXPECT_EQ(after.installStatus, KitVersion::InstallStatus::synced);
    EXPECT_EQ(log.statuses(), (std::vector<std::string>{"syncing", "done"}));

    const std::string route = "/v4/sync/kits/" + demo.brandKitID;
    const auto sections = cloud().requests("GET", route + "/sections");
    const auto items = cloud().requests("GET", route + "/items");
    ASSERT_EQ(sections.size(), 2U);  // four sections in pages of three
    // Thirteen items in pages of three already take five requests, as four pages hold only twelve.
    // More items are allowed, hence the lower bound.
    ASSERT_GE(items.size(), 5U);
    // With no token stored, the first request of each list names only the version; the next one
    // adds the token received with the page before.
    EXPECT_EQ(queryKeys(sections[0]), std::vector<std::string>{"v"});
    EXPECT_EQ(queryKeys(items[0]), std::vector<std::string>{"v"});
    EXPECT_EQ(queryKeys(items[1]), (std::vector<std::string>{"token", "v"}));
    EXPECT_EQ(sections[0].query, (std::vector<std::pair<std::string, std::string>>{{"v", "1"}}));

    // Complete: a later operation sends nothing and still tells its story. The files
    // the first one queued arrive first, so that their requests are no part of it.
    ASSERT_TRUE(session->downloadQueue()->waitUntilAllOperationsAreFinished(std::chrono::seconds(60)));
    cloud().clearRecord();
    ASSERT_TRUE(run(operation(demo.brandKitID, 1)).isCompleted());
    EXPECT_TRUE(cloud().requests().empty());
    // The log spans both runs, so the second pair of statuses belongs to the operation that sent
    // nothing.
    EXPECT_EQ(log.statuses(), (std::vector<std::string>{"syncing", "done", "syncing", "done"}));
}

// A released version is read-only: what the draft's designers change afterwards
// reaches the draft and leaves the release as it was released.
TEST_F(KitSyncTest, ChangesToTheDraftAfterAReleaseLeaveTheReleasedVersionAsReleased) {
    // One change to try: the asset type to look for, the fields to patch, and a reader that turns
    // the affected property into comparable text.
    struct Case {
        const char* type;
        nlohmann::json patch;
        std::function<std::string(const Asset&)> shown;  // what a designer sees of the change
    };
    const auto name = [](const Asset& asset) { return asset.name(); };
    // Reads the first colour only and drops the fraction, so 180.0 becomes "180". An asset without
    // colours gives "none" instead of reading from an empty list.
    const auto hue = [](const Asset& asset) {
        const auto colours = asset.colors();
        return colours.empty() ? std::string("none") : std::to_string(static_cast<int>(colours.front()->hue()));
    };
    const std::vector<Case> cases = {
        {"SKETCH_SYMBOL", {{"name", "Button Renamed"}}, name},
        {"COLOR", {{"name", "Plimo Teal"}}, name},
        {"COLOR",
         {{"colors",
           {{{"name", "Plimo Teal"},
             {"hue", 180.0},
             {"saturation", 60.0},
             {"brightness", 50.0},
             {"alpha", 100.0},
             {"coverage", 100.0}}}}},
         hue},
    };
    // The draft's item of each type, found before anything changes.
    const auto draftItem = [&](const std::string& type) {
        // Items without an asset are passed over. If no asset has the type, the pair of empty
        // strings trips the assertion in the loop below.
        for (const std::string& itemID : data().itemIDs(demo.brandKitID, 0)) {
            const std::string assetID = data().itemBody(demo.brandKitID, 0, itemID).value("asset_uuid", "");
            if (!assetID.empty() && data().assetJSON(assetID).value("type", "") == type) {
                return std::make_pair(itemID, assetID);
            }
        }
        return std::make_pair(std::string(), std::string());
    };
    const auto shownIn = [&](const Case& change, const std::string& itemID, std::int64_t version) {
        std::string shown;
        // The fatal checks need a function returning void, which this inner block is. When one
        // fails it leaves only the block, and the text stays empty.
        background().performAndWait([&] {
            const auto item = Item::fetch(itemID, version, &background());
            ASSERT_NE(item, nullptr);
            ASSERT_NE(item->asset(), nullptr);
            shown = change.shown(*item->asset());
        });
        return shown;
    };
    ASSERT_TRUE(run(operation(demo.brandKitID, 1)).isCompleted());
    for (const Case& change : cases) {
        SCOPED_TRACE(std::string(change.type) + " " + change.patch.dump());
        const auto [itemID, assetID] = draftItem(change.type);
        ASSERT_FALSE(itemID.empty());
        // Read again for each case, so the baseline includes whatever the earlier cases left in
        // the store.
        const std::string released = shownIn(change, itemID, 1);

        data().updateAsset(assetID, change.patch);
        // Both versions sync after the change, the draft first. A draft write that reached the
        // release's asset, or a release sync that fetched the new value, would therefore show up
        // below.
        ASSERT_TRUE(run(operation(demo.brandKitID, 0)).isCompleted());
        ASSERT_TRUE(run(operation(demo.brandKitID, 1)).isCompleted());
        // Without this check the next one could pass simply because the change never arrived.
        EXPECT_NE(shownIn(change, itemID, 0), released) << "the draft shows the change";
        EXPECT_EQ(shownIn(change, itemID, 1), released);
        // A client that pulls the release only now gets it as released too.
        const auto releasedItem = data().itemBody(demo.brandKitID, 1, itemID);
        const nlohmann::json asset = data().assetJSON(releasedItem.value("asset_uuid", ""));
        // Looks at the cloud's data for the release rather than at the store. A patched key
        // missing from the asset reads as null, which also counts as different.
        for (const auto& [key, value] : change.patch.items()) {
            EXPECT_NE(asset.value(key, nlohmann::json()), value) << key;
        }
    }
}

TEST_F(KitSyncTest, TheDraftKeepsTheServicesTokensAndFetchesLaterChanges) {
    ASSERT_TRUE(run(operation(demo.brandKitID, 0)).isCompleted());
    Stored after = stored(demo.brandKitID, 0);
    ASSERT_TRUE(after.itemsToken);
    // A draft is never marked as finished: the service's token is kept so that the next operation
    // can ask for what changed since.
    EXPECT_NE(after.itemsToken, "synced");
    EXPECT_EQ(after.installStatus, KitVersion::InstallStatus::synced);
    EXPECT_EQ(after.items, data().itemIDs(demo.brandKitID, 0).size());

    const std::string itemID = data().itemIDs(demo.brandKitID, 0).front();
    data().updateItem(demo.brandKitID, 0, itemID, {{"status", "deleted"}});
    cloud().clearRecord();
    ASSERT_TRUE(run(operation(demo.brandKitID, 0)).isCompleted());
    const auto items = cloud().requests("GET", "/v4/sync/kits/" + demo.brandKitID + "/items");
    // A single request carrying the stored token is enough to bring the one changed item; the list
    // is not read again from the start.
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(queryKeys(items[0]), (std::vector<std::string>{"token", "v"}));
    std::string status;
    background().performAndWait([&] { status = Item::fetch(itemID, 0, &background())->status(); });
    EXPECT_EQ(status, "deleted");
}

TEST_F(KitSyncTest, AFailedSectionsPullSkipsTheItemsAndKeepsWhatWasApplied) {
    const StatusLog log(demo.brandKitID, 1);
    CloudStandIn::Fault fault = CloudStandIn::errorEnvelope(99, "Busy");
    // Lets the first sections request through and fails the second, so exactly one page of three
    // sections is applied before the error.
    fault.after = 1;
    cloud().injectFault("GET", "/v4/sync/kits/" + demo.brandKitID + "/sections", fault);
    const Task::Status status = run(operation(demo.brandKitID, 1));
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, SyncError::Code::serverError);
    EXPECT_TRUE(cloud().requests("GET", "/v4/sync/kits/" + demo.brandKitID + "/items").empty());
    EXPECT_EQ(log.statuses(), (std::vector<std::string>{"syncing", "error"}));
    const Stored after = stored(demo.brandKitID, 1);
    EXPECT_EQ(after.sections, 3U);
    ASSERT_TRUE(after.sectionsToken);
    EXPECT_NE(after.sectionsToken, "synced");
    // The items pull never began, so it has no token, while the sections token marks where to
    // resume.
    EXPECT_FALSE(after.itemsToken);
    EXPECT_EQ(after.installStatus, KitVersion::InstallStatus::new_);

    // The next operation resumes from the stored token and completes.
    cloud().clearRecord();
    ASSERT_TRUE(run(operation(demo.brandKitID, 1)).isCompleted());
    const auto sections = cloud().requests("GET", "/v4/sync/kits/" + demo.brandKitID + "/sections");
    // Only the fourth section is left, so one request with the stored token completes the list: 3
    // + 1 = 4.
    ASSERT_EQ(sections.size(), 1U);
    EXPECT_EQ(queryKeys(sections[0]), (std::vector<std::string>{"token", "v"}));
    EXPECT_EQ(stored(demo.brandKitID, 1).sections, 4U);
}

TEST_F(KitSyncTest, TheDraftIsInstalledEvenWhenItsSyncFails) {
    cloud().injectFault("GET", "/v4/sync/kits/" + demo.iconsKitID + "/items", CloudStandIn::html502());
    ASSERT_TRUE(run(operation(demo.iconsKitID, 0)).isFailed());
    const Stored after = stored(demo.iconsKitID, 0);
    // A release that fails stays new_, as the test above shows, but a draft counts as installed
    // whatever its sync result. Its sections were applied before the items request failed.
    EXPECT_EQ(after.installStatus, KitVersion::InstallStatus::synced);
    EXPECT_TRUE(after.sectionsToken);
    EXPECT_FALSE(after.itemsToken);
}

TEST_F(KitSyncTest, AKitNotFoundRecoverySetsTheKitsStatusWhateverFormItsSpaceIDTakes) {
    // The same space ID is sent once as a JSON number and once as a string; both must lead to the
    // same local kit.
    for (const nlohmann::json& spaceID : {nlohmann::json(std::stoll(demo.spaceID)), nlohmann::json(demo.spaceID)}) {
        const nlohmann::json recovery = {
            {"space_kit", {{"kit_uuid", demo.iconsKitID}, {"space_id", spaceID}, {"status", "deleted"}}}};
        // The error reply itself carries the kit's new status, which has to be stored even though
        // the operation fails.
        cloud().injectFault("GET", "/v4/sync/kits/" + demo.iconsKitID + "/sections",
                            CloudStandIn::errorEnvelope(1100, "Kit not found", recovery));
        const Task::Status status = run(operation(demo.iconsKitID, 0));
        ASSERT_TRUE(status.isFailed());
        EXPECT_EQ(status.error()->code, SyncError::Code::kitNotFound);
        std::string kitStatus;
        background().performAndWait([&] {
            const auto kit = ScopeKit::fetch(demo.iconsKitID, demo.spaceID, &background());
            kitStatus = kit->status();
            // Puts the status back, so the second pass cannot succeed on the "deleted" left by the
            // first.
            kit->setStatus("active");
        });
        EXPECT_EQ(kitStatus, "deleted") << spaceID.dump();
    }
}

TEST_F(KitSyncTest, AnItemsPageHoldingAnObjectFailsTheOperation) {
    // The page holds an object where a list belongs. It must be reported as a server error, not
    // taken for an empty page, which would end the sync as a success.
    data().addPageQuirk("/v4/sync/kits/" + demo.iconsKitID + "/items", Quirk{.listAsObject = true});
    const Task::Status status = run(operation(demo.iconsKitID, 0));
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, SyncError::Code::serverError);
    EXPECT_EQ(status.error()->message, "An error occured");
}

TEST_F(KitSyncTest, AServiceThatNeverMovesItsTokenStopsAfterOneRepeat) {
    // The reply claims that more pages follow but gives no token to fetch them with, so each
    // further request would ask for the same page again.
    const Quirk stuck{.hasMore = true, .omitToken = true};
    data().addPageQuirk("/v4/sync/kits/" + demo.brandKitID + "/items", stuck, 5);
    const Task::Status status = run(operation(demo.brandKitID, 1));
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, SyncError::Code::serverError);
    // The first request and its one repeat; after that the operation gives up instead of looping.
    EXPECT_EQ(cloud().requests("GET", "/v4/sync/kits/" + demo.brandKitID + "/items").size(), 2U);
    const Stored after = stored(demo.brandKitID, 1);
    EXPECT_EQ(after.sectionsToken, "synced");  // what was applied is kept
    EXPECT_FALSE(after.itemsToken);
}

TEST_F(KitSyncTest, AVersionMissingHereFailsWithKitNotFound) {
    const StatusLog log("no-such-kit", 3);
    const Task::Status status = run(operation("no-such-kit", 3));
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, SyncError::Code::kitNotFound);
    EXPECT_EQ(status.error()->message, "Kit version not found in local store");
    // The version is looked up before anything is sent, and before "syncing" is posted, which is
    // why the log holds "error" alone.
    EXPECT_TRUE(cloud().requests().empty());
    EXPECT_EQ(log.statuses(), std::vector<std::string>{"error"});
}

TEST_F(KitSyncTest, CancellingPostsDoneAndKeepsTheTokensApplied) {
    const StatusLog log(demo.brandKitID, 1);
    const auto sync = operation(demo.brandKitID, 1);
    // Cancelled before it is queued, so it never posts "syncing". "done" is still posted, which
    // lets a listener waiting for the end of the sync stop waiting.
    sync->cancel();
    EXPECT_TRUE(run(sync).isCancelled());
    EXPECT_EQ(log.statuses(), std::vector<std::string>{"done"});
    EXPECT_TRUE(cloud().requests().empty());
}

}  // namespace
}  // namespace plimo
