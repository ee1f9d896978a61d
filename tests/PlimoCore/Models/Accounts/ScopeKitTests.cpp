/*
 * Checks the rules a ScopeKit applies to itself: which versions it shows, what it derives from its
 * fields, how it is created and deleted, and which web addresses it gives. Tests store a space,
 * kits and versions through the fixture, change the fields a rule reads, and ask again on the same
 * row. Missing rights make create and deleteKit throw, while deleting from a space that does not
 * own the kit does nothing. The user's membership row follows the kit only once an account is
 * stored.
 */
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"

#include <gtest/gtest.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class ScopeKitTest : public SpaceKitFixture {
protected:
    ScopeKitTest() { scope = space("S1"); }

    // The order is kept, so comparing the numbers also checks how availableVersions sorts.
    static std::vector<std::int64_t> numbers(const std::vector<std::shared_ptr<KitVersion>>& versions) {
        std::vector<std::int64_t> result;
        for (const auto& v : versions) {
            result.push_back(v->versionNumber());
        }
        return result;
    }

    static Purchase samplePurchase() {
        return Purchase{dateFromMicroseconds(1'700'000'000'000'000), "Ann", "P9", std::nullopt, "Studio"};
    }

    std::shared_ptr<Scope> scope;
};

TEST_F(ScopeKitTest, OnlyActiveAccessSeesAnyVersion) {
    auto row = kit(scope, "K1", "view,view_all_content");
    auto draft = version("K1", 0, "S1");
    auto released = version("K1", 1, "S1");
    // Access needs the exact text: "Active" with a capital counts as revoked, like an empty or
    // unknown status. The kit holds both view rights here, which shows that the status is decided
    // before the permissions.
    for (const char* status : {"guest", "revoked", "", "Active"}) {
        SCOPED_TRACE(status);
        row->setAccessStatus(status);
        EXPECT_EQ(row->joinStatus(), JoinStatus::revoked);
        EXPECT_FALSE(row->canViewDraft());
        EXPECT_FALSE(row->canViewVersion(*draft));
        EXPECT_FALSE(row->canViewVersion(*released));
        EXPECT_TRUE(row->availableVersions().empty());
    }
}

TEST_F(ScopeKitTest, ViewingRulesOfVersions) {
    auto row = kit(scope, "K1", "view");
    auto draft = version("K1", 0, "S1");
    auto released = version("K1", 1, "S1");
    auto second = version("K1", 2, "S1");
    // Neither this deleted version nor the other kit's version 1 may appear in the lists below.
    version("K1", 3, "S1", {{"status", "deleted"}});
    version("OTHER", 1, "S1");

    EXPECT_TRUE(row->canViewDraft());  // the kit's default is the draft
    EXPECT_EQ(numbers(row->availableVersions()), (std::vector<std::int64_t>{0, 1, 2}));

    // With the default moved to version 2, "view" alone no longer opens the draft;
    // "view_all_content" does.
    row->setUseVersion(2);
    EXPECT_FALSE(row->canViewDraft());
    EXPECT_FALSE(row->canViewVersion(*draft));
    EXPECT_EQ(numbers(row->availableVersions()), (std::vector<std::int64_t>{1, 2}));
    row->setPermissions("view,view_all_content");
    EXPECT_TRUE(row->canViewDraft());
    EXPECT_TRUE(row->canViewVersion(*draft));

    // A trashed version can still be opened directly but is no longer listed, so the final list
    // holds only the draft. canViewVersion and availableVersions must not be treated as the same
    // rule.
    released->setStatus("trashed");
    EXPECT_TRUE(row->canViewVersion(*released));
    second->setStatus("deleted");
    EXPECT_FALSE(row->canViewVersion(*second));  // even as the kit's default
    EXPECT_EQ(numbers(row->availableVersions()), (std::vector<std::int64_t>{0}));
}

TEST_F(ScopeKitTest, APurchasedKitShowsWhatTheStorePublishes) {
    auto row = kit(scope, "K1", "view");
    row->setPurchase(samplePurchase());
    // For a purchased kit storeStatus decides in place of status: this version is shown although
    // it is deleted, and the next one is hidden although its own status was never changed.
    auto published = version("K1", 1, "S1", {{"status", "deleted"}, {"storeStatus", "active"}});
    auto unpublished = version("K1", 2, "S1", {{"storeStatus", "inactive"}});
    EXPECT_TRUE(row->canViewVersion(*published));
    EXPECT_FALSE(row->canViewVersion(*unpublished));
    EXPECT_EQ(numbers(row->availableVersions()), (std::vector<std::int64_t>{1}));
}

TEST_F(ScopeKitTest, DerivedValues) {
    // Role text that matches no role falls back to guest, or to resourceMember once the kit is
    // purchased. A role that is recognized wins over both.
    auto row = kit(scope, "K1", "view", {{"accessRole", "nonsense"}});
    EXPECT_EQ(row->role(), KitRole::guest);
    row->setPurchase(samplePurchase());
    EXPECT_TRUE(row->isPurchased());
    EXPECT_EQ(row->role(), KitRole::resourceMember);
    row->setAccessRole("collaborator");
    EXPECT_EQ(row->role(), KitRole::collaborator);

    // A stored number without a matching code reads as unknown instead of failing.
    row->setSyncError(777);
    EXPECT_EQ(row->syncErrorCode(), SyncError::Code::unknown);
    row->setSyncErrorCode(SyncError::Code::permissionDenied);
    EXPECT_EQ(row->syncError(), 403);

    EXPECT_EQ(row->coverURL(), std::nullopt);
    row->setMedia(StringMap{{"cover", "https://cdn.example/c.png"}});
    EXPECT_EQ(row->coverURL(), "https://cdn.example/c.png");
    // A cover with a file: address is not handed out, so callers of coverURL must expect no value
    // even when the key is present.
    row->setMedia(StringMap{{"cover", "file:///etc/passwd"}});
    EXPECT_EQ(row->coverURL(), std::nullopt);
    // Another image is not used in place of a missing cover.
    row->setMedia(StringMap{{"thumb", "https://cdn.example/t.png"}});
    EXPECT_EQ(row->coverURL(), std::nullopt);

    auto draft = version("K1", 0, "S1");
    auto released = version("K1", 4, "S1");
    row->setUseVersion(4);
    EXPECT_EQ(row->draft(), draft);
    EXPECT_EQ(row->activeVersion(), released);
    EXPECT_EQ(row->defaultVersion(), released);
    // The user's own choice goes before the kit's default, and 0 is a real choice that means the
    // draft. Treating 0 as unset would wrongly give version 4.
    row->setAccessUseVersion(0);
    EXPECT_EQ(row->defaultVersion(), draft);
}

TEST_F(ScopeKitTest, UnreadablePurchaseDataAnswersTheLastGoodRecord) {
    auto row = kit(scope, "K1", "view");
    // An empty object is valid JSON but lacks the purchase fields, so decoding fails just as it
    // does for plain garbage.
    row->setPurchaseData(Binary{'{', '}'});
    EXPECT_EQ(row->purchase(), std::nullopt);  // a fresh object has none to fall back on
    row->setPurchase(samplePurchase());
    EXPECT_EQ(row->purchase(), samplePurchase());
    // The row remembers the last purchase it could read and answers with that, so damaged bytes do
    // not turn a purchased kit into an owned one.
    row->setPurchaseData(Binary{'x'});
    EXPECT_EQ(row->purchase(), samplePurchase());
    // Each of the two reads of unreadable data added one line.
    EXPECT_EQ(logMessages().size(), 2U);
    EXPECT_TRUE(logMessages()[0].starts_with("Failed to decode purchase from data : "));
    // Removing the purchase must also drop the remembered record, or isPurchased would stay true.
    row->setPurchase(std::nullopt);
    EXPECT_FALSE(row->purchaseData().has_value());
    EXPECT_FALSE(row->isPurchased());
}

TEST_F(ScopeKitTest, TheUsersMembershipRowMirrorsTheKit) {
    auto row = kit(scope, "K1", "view,edit");
    row->updateAccess();
    EXPECT_EQ(row->access(), nullptr);  // no Account row for the user yet
    EXPECT_EQ(count("KitMember"), 0U);

    signedInAccount();
    row->setAccessUseVersion(3);
    // Setting the favorite also creates the missing membership row and copies the kit's
    // permissions, status, role and chosen version to it.
    row->setFavorite(true);
    const auto member = row->access();
    ASSERT_NE(member, nullptr);
    EXPECT_TRUE(member->isFavorite());
    EXPECT_EQ(member->permissions(), "view,edit");
    EXPECT_EQ(member->status(), "active");
    EXPECT_EQ(member->role(), "admin");
    EXPECT_EQ(member->useVersion(), 3);
    EXPECT_EQ(member->kit(), row);
    EXPECT_EQ(row->members().size(), 1U);

    // Setting the flag it already has still stamps the pending change.
    row->setAccessUpdatedAt(std::nullopt);
    // The membership row is put out of step on purpose: the kit's flag is already true, so only a
    // call that does its work regardless of the old value repairs the row.
    member->setIsFavorite(false);
    row->setFavorite(true);
    ASSERT_TRUE(row->accessUpdatedAt().has_value());
    // The time comes from a running clock, so the check allows a minute instead of an exact value.
    EXPECT_LT(std::chrono::abs(*row->accessUpdatedAt() - serverNow()), 60s);
    EXPECT_TRUE(member->isFavorite());
    row->toggleFavorite();
    EXPECT_FALSE(row->accessIsFavorite());
    EXPECT_FALSE(member->isFavorite());
    EXPECT_EQ(count("KitMember"), 1U);
}

TEST_F(ScopeKitTest, UpdateLastUsedRecordsOnlyARealChoice) {
    signedInAccount();
    auto row = kit(scope, "K1", "view", {{"useVersion", 2}});
    auto second = version("K1", 2, "S1");
    auto third = version("K1", 3, "S1");
    // This version has the same number as third but belongs to K2; without a check of the kit id
    // it would be recorded as a choice.
    auto foreign = version("K2", 3, "S1");

    EXPECT_FALSE(row->updateLastUsed(*second));  // the default while none is chosen
    EXPECT_FALSE(row->updateLastUsed(*foreign));
    EXPECT_FALSE(row->accessUpdatedAt().has_value());

    // The return value tells whether the choice changed: picking version 3 gives true, and picking
    // it again gives false with nothing new to record.
    EXPECT_TRUE(row->updateLastUsed(*third));
    EXPECT_EQ(row->accessUseVersion(), 3);
    EXPECT_TRUE(row->accessUpdatedAt().has_value());
    EXPECT_EQ(row->access()->useVersion(), 3);
    EXPECT_FALSE(row->updateLastUsed(*third));

    EXPECT_TRUE(row->updateLastUsed(*second));  // back on the default: no choice
    EXPECT_EQ(row->accessUseVersion(), std::nullopt);
    // The method records the chosen version and leaves the lastUsed date unset.
    EXPECT_FALSE(row->lastUsed().has_value());
}

TEST_F(ScopeKitTest, CreatingAKitNeedsTheSpacesCreateRight) {
    // Neither word grants the right to create, however close "create_kits" looks. The check comes
    // before any insert, so no rows are left behind and the space's count does not move.
    scope->setPermissions("create_kits,edit");
    EXPECT_THROW(ScopeKit::create(*scope, "A"), SyncErrorException);
    EXPECT_EQ(count("ScopeKit") + count("KitVersion"), 0U);
    EXPECT_EQ(scope->count_kits(), 0);
    EXPECT_EQ(logMessages(),
              std::vector<std::string>{"Attempt to create a kit without permission to do so for a space"});
    // The throw itself is asserted above; this second call reads the error code it carries. It
    // runs after the log check because it logs another line.
    try {
        ScopeKit::create(*scope, "A");
    } catch (const SyncErrorException& exception) {
        EXPECT_EQ(exception.error().code, SyncError::Code::permissionDenied);
    }
}

TEST_F(ScopeKitTest, CreatingAKitMakesItsDraftAndTheUsersMembership) {
    signedInAccount();
    scope->setCount_kits(4);
    // Surrounding blanks and line breaks are trimmed from the name before it is stored.
    const auto [kitRow, draft] = ScopeKit::create(*scope, "  Brand \n");
    ASSERT_NE(kitRow, nullptr);
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(kitRow->name(), "Brand");
    // Kit and draft are tied together by this shared id, a 36-character UUID text in upper case,
    // rather than by a number of their own.
    EXPECT_EQ(kitRow->kitID(), draft->kitID());
    EXPECT_EQ(draft->kitID().size(), 36U);
    EXPECT_EQ(draft->kitID(), uppercased(draft->kitID()));
    // Permissions are stored as text, so this check fixes the order of the words as well as their
    // set.
    EXPECT_EQ(kitRow->permissions(),
              "manage,view,view_all_content,edit,delete,manage_sharelinks,change_member_role,change_own_status,"
              "edit_content");
    EXPECT_EQ(kitRow->accessRole(), "admin");
    EXPECT_EQ(kitRow->accessStatus(), "active");
    EXPECT_EQ(kitRow->status(), "active");
    EXPECT_EQ(kitRow->useVersion(), 0);
    EXPECT_EQ(kitRow->scope(), scope);

    EXPECT_EQ(draft->versionNumber(), 0);
    EXPECT_EQ(draft->versionIdentifier(), "0.0");
    EXPECT_EQ(draft->status(), "active");
    EXPECT_EQ(draft->scopeID(), "S1");
    EXPECT_EQ(draft->createdBy(), "42");
    // A new draft starts with its update flag set, since it exists only locally so far.
    EXPECT_TRUE(draft->hasUpdates());
    EXPECT_EQ(draft->createdAt(), draft->updatedAt());
    EXPECT_EQ(draft->installStatus(), KitVersion::InstallStatus::synced);
    EXPECT_EQ(draft->count_assets(), 0);
    EXPECT_EQ(draft->count_groups(), 0);
    EXPECT_EQ(kitRow->draft(), draft);

    // The space's kit count is raised from 4 to 5 right away, without waiting for the server.
    EXPECT_EQ(scope->count_kits(), 5);
    ASSERT_NE(kitRow->access(), nullptr);
    EXPECT_EQ(kitRow->access()->role(), "admin");
}

TEST_F(ScopeKitTest, AKitWithoutANameGetsTheNextDefaultName) {
    // The first unnamed kit takes the plain name. That name then counts as taken, so the next one
    // gets 1, and a name of nothing but blanks is treated as missing.
    EXPECT_EQ(ScopeKit::create(*scope).first->name(), "New Kit");
    EXPECT_EQ(ScopeKit::create(*scope, " \n ").first->name(), "New Kit 1");
    // Case is ignored when names are matched, so this kit raises the next free number to 5.
    kit(scope, "K4", "", {{"name", "new kit 4"}});
    kit(scope, "K9", "", {{"name", "New Kit 9"}, {"status", "deleted"}});  // deleted kits do not count
    kit(space("S2"), "K7", "", {{"name", "New Kit 7"}});                   // nor do other spaces' kits
    EXPECT_EQ(ScopeKit::create(*scope).first->name(), "New Kit 5");
    // This is the largest 64-bit signed number, and adding one would overflow. It is left out of
    // the search, so the highest usable number is the 5 just created and the next kit gets 6.
    kit(scope, "KMAX", "", {{"name", "New Kit 9223372036854775807"}});
    EXPECT_EQ(ScopeKit::create(*scope).first->name(), "New Kit 6");
}

TEST_F(ScopeKitTest, OnlyTheOwningSpaceDeletesAKit) {
    auto owned = kit(scope, "K1", "view,delete");
    auto draft = version("K1", 0, "S1");
    // The copy has the same kit id and the delete right, but the draft belongs to S1. Ownership is
    // judged by the draft, so this call does nothing, and neither does the one on a kit without a
    // draft.
    auto copy = kit(space("S2"), "K1", "view,delete");
    auto withoutDraft = kit(scope, "K2", "delete");

    copy->deleteKit();
    withoutDraft->deleteKit();
    EXPECT_EQ(copy->status(), "active");
    EXPECT_EQ(withoutDraft->status(), "active");
    EXPECT_EQ(draft->status(), "active");
    EXPECT_FALSE(draft->hasUpdates());

    // Deletion only marks the rows. Kit and draft both become deleted, and the draft is flagged
    // and dated so that the change can be sent.
    owned->deleteKit();
    EXPECT_EQ(owned->status(), "deleted");
    EXPECT_EQ(draft->status(), "deleted");
    EXPECT_TRUE(draft->hasUpdates());
    ASSERT_TRUE(draft->updatedAt().has_value());
    EXPECT_LT(std::chrono::abs(*draft->updatedAt() - serverNow()), 60s);
}

TEST_F(ScopeKitTest, DeletingAKitNeedsTheDeleteRight) {
    // Only the exact word "delete" counts: "delete_kit" and "manage" do not replace it. The throw
    // comes before either status is touched.
    auto row = kit(scope, "K1", "view,delete_kit,manage");
    auto draft = version("K1", 0, "S1");
    EXPECT_THROW(row->deleteKit(), SyncErrorException);
    EXPECT_EQ(row->status(), "active");
    EXPECT_EQ(draft->status(), "active");
}

TEST_F(ScopeKitTest, WebAddressesPutEachIDInOneSegment) {
    // The configuration has to be set up first, since the addresses are built on its base URL.
    Config::setup(Config(Config::Service::production(),
                         {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                         "com.plimoapp.Plimo"));
    const std::string base = Config::current()->wwwURL();
    auto row = kit(scope, "K1", "view");
    EXPECT_EQ(row->webBaseURL(), base + "/space/S1/k/K1");
    EXPECT_EQ(row->webURL(), base + "/space/S1/k/K1");
    EXPECT_EQ(row->inviteURL(), base + "/space/S1/k/K1?modal=share");
    EXPECT_EQ(row->memberURL(), row->inviteURL());
    EXPECT_EQ(row->publishURL(), base + "/space/S1/k/K1?modal=release");
    EXPECT_EQ(row->versionHistoryURL(), base + "/space/S1/k/K1/versions");

    // Encoding "&" as %26 and "=" as %3D keeps the token one value; unencoded, it would add a
    // second query parameter named k.
    row->setAccessToken("t&k=1");
    EXPECT_EQ(row->webURL(), base + "/space/S1/k/K1?kit_token=t%26k%3D1");
    row->setAccessToken(std::nullopt);
    EXPECT_EQ(row->webURL(), base + "/space/S1/k/K1");

    // Slash, question mark and hash are encoded in both ids, so "../admin?x#y" stays one path
    // segment and cannot climb a level or start a query or fragment.
    row->setKitID("../admin?x#y");
    scope->setId("a/b");
    EXPECT_EQ(row->webBaseURL(), base + "/space/a%2Fb/k/..%2Fadmin%3Fx%23y");
    // Code that knows the kit only as a Joinable must get the same encoded address.
    const Joinable& page = *row;
    EXPECT_EQ(page.inviteURL(), base + "/space/a%2Fb/k/..%2Fadmin%3Fx%23y?modal=share");
}

}  // namespace
}  // namespace plimo::test
