/*
 * Checks what an asset concludes from the items that place it: how many references it has, which
 * item stands for it in a version, whether it can be viewed, and whether a new reference to it may
 * be made. The fixture sets up one asset in space "S1" and a draft, version 0 of kit "K1", and
 * each test adds items of various statuses. Kit rows with permission texts are added only where
 * access matters, since without one the draft cannot be opened.
 */
#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::test {
namespace {

class AssetReferencesTest : public SpaceKitFixture {
protected:
    AssetReferencesTest() {
        scope = space("S1");
        draft = version("K1", 0, "S1");
        asset = main().insertNewObject<Asset>(Asset::entityName);
        asset->setID("A1");
        asset->setScopeID("S1");
    }

    std::shared_ptr<Item> place(const std::shared_ptr<KitVersion>& version, const std::string& id,
                                const std::string& status, Date createdAt = dateFromMicroseconds(0)) {
        // The item is tied to the asset twice, by the stored id and by the object relation.
        auto placed = item(version, id, {{"status", status}, {"createdAt", createdAt}, {"assetID", "A1"}});
        placed->setAsset(asset);
        return placed;
    }

    std::shared_ptr<Scope> scope;
    std::shared_ptr<KitVersion> draft;
    std::shared_ptr<Asset> asset;
};

TEST_F(AssetReferencesTest, ActiveReferenceCountPrefersTheServicesCount) {
    place(draft, "a", "active");
    place(draft, "b", "active");
    place(draft, "c", "trashed");
    // The service's 3 wins over the two active items placed here. Zero and none both fall back to
    // the local count, which leaves out the trashed item and gives 2.
    asset->setGlobalItemCount(3);
    EXPECT_EQ(asset->activeReferenceCount(), 3);
    asset->setGlobalItemCount(0);
    EXPECT_EQ(asset->activeReferenceCount(), 2);
    asset->setGlobalItemCount(std::nullopt);
    EXPECT_EQ(asset->activeReferenceCount(), 2);
}

TEST_F(AssetReferencesTest, PlacementInAVersionPrefersTheActiveOne) {
    auto other = version("K1", 1, "S1");
    EXPECT_EQ(asset->item(*draft), nullptr);
    // The steps climb in preference: a deleted item is never the answer, a trashed one serves
    // while nothing better exists, and an active one displaces it.
    place(draft, "deleted", "deleted");
    EXPECT_EQ(asset->item(*draft), nullptr);
    auto trashed = place(draft, "trashed", "trashed");
    EXPECT_EQ(asset->item(*draft), trashed);
    auto unknown = place(draft, "unknown", "archived");  // an unknown word counts as active
    EXPECT_EQ(asset->item(*draft), unknown);
    // An active item in version 1 of the same kit does not affect the answer for version 0.
    place(other, "elsewhere", "active");
    EXPECT_EQ(asset->item(*draft), unknown);
}

TEST_F(AssetReferencesTest, ViewableAndActiveItems) {
    EXPECT_FALSE(asset->isViewable());
    EXPECT_FALSE(asset->hasActiveItems());
    place(draft, "deleted", "deleted");
    EXPECT_FALSE(asset->hasActiveItems());
    // A trashed item still counts here; only the deleted one did not.
    place(draft, "trashed", "trashed");
    EXPECT_TRUE(asset->hasActiveItems());
    EXPECT_FALSE(asset->isViewable());  // no kit row: the draft cannot be opened
    kit(scope, "K1", "view");
    EXPECT_TRUE(asset->isViewable());
}

TEST_F(AssetReferencesTest, AReferenceNeedsAnEditableDraftThatHoldsTheAsset) {
    auto target = version("K2", 0, "S1");
    auto foreignTarget = version("K3", 0, "S2");
    // "edit_content_not" merely begins like the needed permission, so whole words have to be
    // compared, not parts of the text.
    auto row = kit(scope, "K1", "view,edit_content_not");
    EXPECT_FALSE(asset->canCreateReference(*target));  // not placed anywhere
    place(draft, "deleted", "deleted");
    row->setPermissions("view,edit_content");
    EXPECT_FALSE(asset->canCreateReference(*target));  // its only draft placement is deleted
    place(draft, "trashed", "trashed");
    EXPECT_TRUE(asset->canCreateReference(*target));
    // The asset belongs to "S1" and this target to "S2", so the permission that was enough for
    // `target` does not help.
    EXPECT_FALSE(asset->canCreateReference(*foreignTarget));
    row->setPermissions("view,edit_content_not");
    EXPECT_FALSE(asset->canCreateReference(*target));
    place(version("K1", 1, "S1"), "released", "active");  // released placements do not count
    EXPECT_FALSE(asset->canCreateReference(*target));
}

}  // namespace
}  // namespace plimo::test
