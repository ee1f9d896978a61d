/*
 * Checks how updatePermissions turns a new list of words into changes on the kit and its content.
 * The method compares the list with the stored comma-joined string; gaining or losing "edit" or
 * "edit_content" then sets or clears sync errors on the kit, its sections and its items, and may
 * queue uploads. The fixture builds one kit whose draft holds content in different sync states.
 * Tests call setPermissions to fix the starting rights without these effects, then
 * updatePermissions to trigger them.
 */
#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::test {
namespace {

using Words = std::vector<std::string>;

// The content covers three states: never synced (fresh), synced with changes waiting (synced), and
// synced with nothing to send (untouchedItem). Which of them an update touches depends on lastSync
// and hasUpdates together.
class ScopeKitPermissionsTest : public SpaceKitFixture {
protected:
    ScopeKitPermissionsTest() {
        row = kit(space("S1"), "K1", "view,edit,edit_content");
        draft = version("K1", 0, "S1", {{"lastSync", dateFromMicroseconds(1)}});
        synced = section(draft, "synced", 0, {{"lastSync", dateFromMicroseconds(1)}, {"hasUpdates", true}});
        fresh = section(draft, "fresh", 1);
        syncedItem = item(draft, "synced-item", {{"lastSync", dateFromMicroseconds(1)}, {"hasUpdates", true}});
        freshItem = item(draft, "fresh-item");
        untouchedItem = item(draft, "untouched-item", {{"lastSync", dateFromMicroseconds(1)}});
    }

    std::shared_ptr<ScopeKit> row;
    std::shared_ptr<KitVersion> draft;
    std::shared_ptr<Section> synced, fresh;
    std::shared_ptr<Item> syncedItem, freshItem, untouchedItem;
};

TEST_F(ScopeKitPermissionsTest, TheSameWordsInAnotherOrderChangeNothing) {
    row->setSyncError(500);
    // Lists are compared as sets, so a new order and the repeated "view" are no change. The stored
    // text keeps its old order and the 500 is not cleared.
    row->updatePermissions({"edit_content", "edit", "view", "view"});
    EXPECT_EQ(row->permissions(), "view,edit,edit_content");
    EXPECT_EQ(row->syncError(), 500);
    EXPECT_FALSE(draft->hasUpdates());
}

TEST_F(ScopeKitPermissionsTest, APurchasedKitOnlyStoresTheList) {
    row->setPurchase(Purchase{dateFromMicroseconds(0), "a", "b", std::nullopt, "c"});
    // Losing "edit" with a draft that never synced would put 403 on a kit that is not purchased,
    // so the zeros below show that a purchase skips these steps.
    draft->setLastSync(std::nullopt);
    row->updatePermissions({"view"});
    EXPECT_EQ(row->permissions(), "view");
    EXPECT_EQ(row->syncError(), 0);
    EXPECT_EQ(fresh->syncError(), 0);
    EXPECT_EQ(freshItem->syncError(), 0);
}

TEST_F(ScopeKitPermissionsTest, TheEditRightDecidesWhetherTheDraftIsPushed) {
    struct Case {
        std::string name;
        Words permissions;
        bool draftSynced;
        std::int64_t syncErrorBefore;
        std::int64_t syncErrorAfter;
        bool draftHasUpdates;
    };
    // Keeping "edit" while the kit has an error clears the error and marks the draft for another
    // push; without an error nothing is marked. Losing "edit" matters only for a draft that never
    // synced: the kit gets 403 and the draft's update flag is dropped.
    const Case cases[] = {
        {"kept while another word changes", {"view", "edit", "edit_content", "manage"}, true, 777, 0, true},
        {"kept without a sync error", {"view", "edit", "edit_content", "manage"}, true, 0, 0, false},
        {"lost after the draft synced", {"view", "edit_content"}, true, 0, 0, false},
        {"lost before the draft ever synced", {"view", "edit_content"}, false, 0, 403, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row->setPermissions("view,edit,edit_content");
        row->setSyncError(c.syncErrorBefore);
        // The flag starts opposite to the result in the first and last cases, so those two prove
        // that it is really set and really cleared.
        draft->setHasUpdates(!c.draftSynced);
        draft->setLastSync(c.draftSynced ? std::optional(dateFromMicroseconds(1)) : std::nullopt);
        row->updatePermissions(c.permissions);
        EXPECT_EQ(row->permissions(), joined(c.permissions, ","));
        EXPECT_EQ(row->syncError(), c.syncErrorAfter);
        EXPECT_EQ(draft->hasUpdates(), c.draftHasUpdates);
    }
}

TEST_F(ScopeKitPermissionsTest, LosingEditContentHoldsBackWhatCannotBeSent) {
    struct Case {
        std::string name;
        Words permissions;
        Words heldBack;
    };
    // While "view" remains, only content that never synced is held back. Without "view", synced
    // content with waiting changes is held back too, but untouchedItem has nothing to send and
    // stays free.
    const Case cases[] = {
        {"view kept", {"view", "edit"}, {"fresh", "fresh-item"}},
        {"view lost too", {"manage"}, {"synced", "fresh", "synced-item", "fresh-item"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row->setPermissions("view,edit,edit_content");
        // The cases share these objects, so errors left by the first would otherwise count in the
        // second.
        for (const auto& object :
             std::vector<std::shared_ptr<PMObject>>{synced, fresh, syncedItem, freshItem, untouchedItem}) {
            object->setValue("syncError", 0);
        }
        row->updatePermissions(c.permissions);
        Words held;
        for (const auto& s : {synced, fresh}) {
            if (s->syncError() == 403) held.push_back(s->id());
        }
        for (const auto& i : {syncedItem, freshItem, untouchedItem}) {
            if (i->syncError() == 403) held.push_back(i->id());
        }
        EXPECT_EQ(held, c.heldBack);
    }
    EXPECT_TRUE(uploads.empty());
}

TEST_F(ScopeKitPermissionsTest, RegainingEditContentReleasesTheKitsContentAndQueuesItsUploads) {
    row->setPermissions("view");
    auto asset = main().insertNewObject<Asset>(Asset::entityName);
    asset->setID("A1");
    asset->setSyncErrorCode(SyncError::Code::assetLimitExceeded);
    // untouchedItem has no error of its own; the error on its asset is what gets it queued, while
    // syncedItem is not.
    untouchedItem->setAsset(asset);
    fresh->setSyncError(403);
    freshItem->setSyncError(403);
    // This item is in the same space but in another kit, and its 403 must survive the release.
    auto otherKit = item(version("K2", 0, "S1"), "other-kit-item", {{"syncError", 403}});

    row->updatePermissions({"view", "edit_content"});
    EXPECT_EQ(fresh->syncError(), 0);
    EXPECT_EQ(freshItem->syncError(), 0);
    EXPECT_EQ(asset->syncError(), 0);
    EXPECT_EQ(otherKit->syncError(), 403);
    Words queued = uploads;
    // Sorting keeps the check independent of the order in which uploads are queued.
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (Words{"fresh-item", "untouched-item"}));
}

}  // namespace
}  // namespace plimo::test
