/*
 * Feeds kit JSON to ScopeKit and checks the row that results. Objects enter either through
 * insertOrUpdate, which finds or makes the row in the given context, or through update on a row
 * that the fixture has already stored. Space S1 exists before each test, and kitObject supplies a
 * full record in which a test can replace single keys. Tests that read the user's KitMember row
 * call signedInAccount first, because the kit makes that row only for a stored account.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/ServerDate.hpp"
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// S1 is stored in the constructor because insertOrUpdate refuses a kit whose space_id matches no
// stored space.
class ScopeKitJSONTest : public SpaceKitFixture {
protected:
    ScopeKitJSONTest() { scope = space("S1"); }

    // Keys in extra replace whole top-level values; nothing is merged below that. Passing
    // {"access": {"permissions": ["view"]}} therefore also removes the role, status and date of
    // the default access object.
    static json kitObject(json extra = json::object()) {
        json object = {{"kit_uuid", "K1"},
                       {"space_id", "S1"},
                       {"name", "Brand"},
                       {"status", "active"},
                       {"token", "share"},
                       {"use_version", 2},
                       {"images", {{"cover", "https://cdn.example/c.png"}}},
                       {"counts", {{"invites", 3}, {"members", 5}}},
                       {"access",
                        {{"role", "collaborator"},
                         {"status", "active"},
                         {"permissions", {"view", "edit_content"}},
                         {"is_favorite", true},
                         {"use_version", 1},
                         {"date_updated", "2024-01-01 12:00:00.000000Z"}}}};
        object.update(extra);
        return object;
    }

    std::shared_ptr<Scope> scope;
};

TEST_F(ScopeKitJSONTest, ANewKitTakesTheObjectsValues) {
    signedInAccount();
    const auto row = ScopeKit::insertOrUpdate(kitObject(), &main());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kitID(), "K1");
    EXPECT_EQ(row->scope(), scope);
    EXPECT_EQ(row->name(), "Brand");
    EXPECT_EQ(row->accessToken(), "share");
    EXPECT_EQ(row->useVersion(), 2);
    EXPECT_EQ(row->coverURL(), "https://cdn.example/c.png");
    EXPECT_EQ(row->count_invites(), 3);
    EXPECT_EQ(row->count_members(), 5);
    EXPECT_EQ(row->accessRole(), "collaborator");
    EXPECT_EQ(row->accessStatus(), "active");
    // The JSON array becomes one comma-joined string in the array's order, which is the form that
    // the permission checks and queries read.
    EXPECT_EQ(row->permissions(), "view,edit_content");
    EXPECT_TRUE(row->accessIsFavorite());
    EXPECT_EQ(row->accessUseVersion(), 1);
    EXPECT_FALSE(row->isPurchased());
    ASSERT_NE(row->access(), nullptr);
    EXPECT_EQ(row->access()->role(), "collaborator");

    // The same kit_uuid and space_id lead back to the stored row, so the pointer is equal and the
    // count stays at one.
    EXPECT_EQ(ScopeKit::insertOrUpdate(kitObject({{"name", "Renamed"}}), &main(), true), row);
    EXPECT_EQ(row->name(), "Renamed");
    EXPECT_EQ(count("ScopeKit"), 1U);
}

TEST_F(ScopeKitJSONTest, ABareNewKitIsInaccessible) {
    // A numeric id is accepted and stored as its decimal text. With no access object the new row
    // starts closed, as a revoked guest with no permissions, although the kit's own status
    // defaults to active.
    const auto row = ScopeKit::insertOrUpdate({{"kit_uuid", 42}, {"space_id", "S1"}}, &main());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kitID(), "42");
    EXPECT_EQ(row->name(), "");
    EXPECT_EQ(row->status(), "active");
    EXPECT_EQ(row->accessStatus(), "revoked");
    EXPECT_EQ(row->accessRole(), "guest");
    EXPECT_EQ(row->permissions(), "");
    EXPECT_EQ(row->accessToken(), std::nullopt);
    EXPECT_EQ(row->media(), std::nullopt);
}

TEST_F(ScopeKitJSONTest, ObjectsThatCannotMakeAKitAreRefused) {
    // These are turned away without a log line: an id that is an object or null, a missing
    // space_id, and a deleted kit that has no stored row to mark.
    const json refused[] = {
        {{"kit_uuid", json::object()}, {"space_id", "S1"}},
        {{"kit_uuid", nullptr}, {"space_id", "S1"}},
        {{"kit_uuid", "K1"}},
        {{"kit_uuid", "K1"}, {"space_id", "S1"}, {"status", "deleted"}},
    };
    for (const json& object : refused) {
        SCOPED_TRACE(object.dump());
        EXPECT_EQ(ScopeKit::insertOrUpdate(object, &main()), nullptr);
    }
    // The log keeps growing during the test, so it has to be checked here, before the next loop
    // adds its three lines.
    EXPECT_TRUE(logMessages().empty());
    // Ids that are no plain names: refused with a line that names no more than the kind.
    for (const char* unusable : {"../K1", "k 1", ""}) {
        EXPECT_EQ(ScopeKit::insertOrUpdate({{"kit_uuid", unusable}, {"space_id", "S1"}}, &main()), nullptr);
    }
    EXPECT_EQ(logMessages(), std::vector<std::string>(3, "Refused a kit record without a usable kit_uuid or space_id"));
    // Both ids are well formed here, but no such space is stored, so the refusal comes later and
    // logs a different message.
    EXPECT_EQ(ScopeKit::insertOrUpdate({{"kit_uuid", "K1"}, {"space_id", "S-missing"}}, &main()), nullptr);
    EXPECT_EQ(logMessages().back(), "Attempt to insert scope kit but scope is not available");
    EXPECT_EQ(count("ScopeKit"), 0U);

    // Without a context argument the call depends on the current session, so with none it has
    // nowhere to insert and returns null.
    Session::setCurrent(nullptr);
    EXPECT_EQ(ScopeKit::insertOrUpdate(kitObject()), nullptr);
}

TEST_F(ScopeKitJSONTest, AStoredDeletedKitTakesItsStatus) {
    auto row = kit(scope, "K1", "view");
    // The same deleted status that is refused for an unknown kit is applied here, because a row
    // already exists to receive it.
    EXPECT_EQ(ScopeKit::insertOrUpdate({{"kit_uuid", "K1"}, {"space_id", "S1"}, {"status", "deleted"}}, &main()), row);
    EXPECT_EQ(row->status(), "deleted");
}

TEST_F(ScopeKitJSONTest, FieldsReadLeniently) {
    auto row = kit(scope, "K1", "view", {{"useVersion", 5}, {"accessToken", "old"}});
    row->setMedia(StringMap{{"cover", "https://old"}});
    struct Case {
        json extra;
        std::int64_t useVersion;
        bool hasMedia;
    };
    // One row runs through all the cases in order, so each starts from what the last one left. " 3
    // " is trimmed and read as 3, "three" is unreadable and keeps that 3, true reads as 1, and the
    // last two cases have no use_version and keep the 1. Media survives only when images is an
    // object holding nothing but strings: a numeric width discards the whole map, cover included.
    const Case cases[] = {
        {{{"use_version", " 3 "}}, 3, false},
        {{{"use_version", "three"}}, 3, false},
        {{{"use_version", true}, {"images", {{"cover", "https://a"}}}}, 1, true},
        {{{"images", {{"cover", "https://a"}, {"width", 2}}}}, 1, false},
        {{{"images", "https://a"}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.dump());
        json object = {{"kit_uuid", "K1"}, {"space_id", "S1"}};
        object.update(c.extra);
        row->update(object);
        EXPECT_EQ(row->useVersion(), c.useVersion);
        EXPECT_EQ(row->media().has_value(), c.hasMedia);
        EXPECT_EQ(row->accessToken(), std::nullopt);  // no token in the object clears it
        EXPECT_EQ(row->name(), "");
        EXPECT_EQ(row->status(), "active");  // no status text: kept
    }
}

// Local changes to the favorite flag and the chosen version leave a time in accessUpdatedAt until
// the server catches up. An access object older than that time must not undo them, but its role,
// status and permissions are applied whatever its date.
TEST_F(ScopeKitJSONTest, TheAccessDateGuardsOnlyThePendingLocalSettings) {
    struct Case {
        std::string name;
        std::optional<std::string> pending;
        std::optional<std::string> serverDate;
        bool applied;
    };
    // A server date one second behind the pending one loses. One that is 900 microseconds behind
    // still passes, as do an equal date and a missing one.
    const Case cases[] = {
        {"no pending change", std::nullopt, "2024-01-01 11:00:00Z", true},
        {"server older", "2024-01-01 12:00:00.000000Z", "2024-01-01 11:59:59Z", false},
        {"same moment", "2024-01-01 12:00:00.000000Z", "2024-01-01 12:00:00.000000Z", true},
        {"within a millisecond", "2024-01-01 12:00:00.000900Z", "2024-01-01 12:00:00.000000Z", true},
        {"undated", "2024-01-01 12:00:00.000000Z", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string kitID = "K-" + c.name;  // kit ids are plain names
        std::replace(kitID.begin(), kitID.end(), ' ', '-');
        // Each case gets a kit of its own, so no pending date or setting carries over from the
        // case before.
        auto row = kit(scope, kitID, "view", {{"accessRole", "admin"}});
        row->setAccessIsFavorite(false);
        row->setAccessUseVersion(7);
        row->setAccessUpdatedAt(c.pending ? parseServerDate(*c.pending) : std::nullopt);
        // is_favorite is sent as the text "TRUE" and still reads as true. The row starts at false,
        // so the flag afterwards shows directly whether the object was applied.
        json access = {
            {"role", "guest"}, {"status", "revoked"}, {"permissions", {"view", "edit"}}, {"is_favorite", "TRUE"}};
        if (c.serverDate) {
            access["date_updated"] = *c.serverDate;
        }
        row->update({{"kit_uuid", row->kitID()}, {"space_id", "S1"}, {"access", access}});
        EXPECT_EQ(row->accessIsFavorite(), c.applied);
        // A passing access object without a version clears the chosen one.
        EXPECT_EQ(row->accessUseVersion(), c.applied ? std::nullopt : std::optional<std::int64_t>(7));
        // Applying the object also clears the pending time, while a rejected one leaves it in
        // place to guard against later objects.
        EXPECT_EQ(row->accessUpdatedAt().has_value(), !c.applied);
        EXPECT_EQ(row->accessRole(), "guest");
        EXPECT_EQ(row->accessStatus(), "revoked");
        EXPECT_EQ(row->permissions(), "view,edit");
    }
}

TEST_F(ScopeKitJSONTest, AnObjectWithoutAccessLeavesTheUsersAccessAlone) {
    signedInAccount();
    auto row = kit(scope, "K1", "view", {{"accessUseVersion", 3}});
    row->updateAccess();
    // The membership row is made to differ from the kit's "admin", so an update that copied the
    // kit's access over it again would show.
    row->access()->setRole("custom");
    // The text "none" is not an object, so it counts as no access at all rather than as an empty
    // one that would clear the fields.
    row->update({{"kit_uuid", "K1"}, {"space_id", "S1"}, {"access", "none"}});
    EXPECT_EQ(row->accessRole(), "admin");
    EXPECT_EQ(row->accessUseVersion(), 3);
    EXPECT_EQ(row->permissions(), "view");
    EXPECT_EQ(row->access()->role(), "custom");
}

TEST_F(ScopeKitJSONTest, VersionsArriveOnlyAsAWholeArrayOfObjects) {
    // The stray string rejects the whole array, including the two valid objects around it, so no
    // partial list of versions is stored.
    json mixed = kitObject({{"versions",
                             {{{"kit_uuid", "K1"}, {"version", 0}, {"space_id", "S1"}},
                              "stray",
                              {{"kit_uuid", "K1"}, {"version", 1}, {"space_id", "S1"}}}}});
    ScopeKit::insertOrUpdate(mixed, &main());
    EXPECT_EQ(count("KitVersion"), 0U);
    // Index 1 is the stray string; with it gone, the same record yields both versions.
    mixed["versions"].erase(1);
    const auto row = ScopeKit::insertOrUpdate(mixed, &main());
    EXPECT_EQ(count("KitVersion"), 2U);
    ASSERT_NE(row->version(1), nullptr);
    EXPECT_EQ(row->version(1)->managedObjectContext(), &main());
}

TEST_F(ScopeKitJSONTest, PurchaseAndSyncErrorFollowEveryObject) {
    auto row = kit(scope, "K1", "view", {{"syncError", 500}});
    json bought = kitObject({{"purchase", {{"purchased_at", "2024-01-01 12:00:00Z"}, {"purchased_by", "Ann"}}},
                             {"publisher", {{"id", "P1"}, {"name", "Studio"}}}});
    // Without an access object the permissions stay as they are, so the cleared sync error comes
    // from the update itself and not from a change of rights.
    bought.erase("access");
    row->update(bought);
    EXPECT_EQ(row->syncError(), 0);
    ASSERT_TRUE(row->purchase().has_value());
    // The creator's name is taken from the publisher object, which sits beside purchase and not
    // inside it.
    EXPECT_EQ(row->purchase()->creatorName, "Studio");
    // A missing purchase key means not purchased, so the stored purchase is removed rather than
    // kept.
    bought.erase("purchase");
    row->update(bought);
    EXPECT_FALSE(row->isPurchased());

    // Losing "edit" before the draft ever synced sets the error again in the same update.
    version("K1", 0, "S1");
    // The row needs "edit" here so that the next object takes it away. The update first resets the
    // error to 0 and the permission change then sets 403; in the opposite order the 403 would be
    // lost.
    row->setPermissions("view,edit");
    row->update(kitObject({{"access", {{"permissions", {"view"}}}}}));
    EXPECT_EQ(row->syncError(), 403);
}

TEST_F(ScopeKitJSONTest, ReapplyingTheSameObjectChangesNothingElse) {
    signedInAccount();
    const json object = kitObject({{"versions", {{{"kit_uuid", "K1"}, {"version", 1}, {"space_id", "S1"}}}}});
    const auto row = ScopeKit::insertOrUpdate(object, &main());
    // Saving empties the list of changes, so whatever is listed after the second update was
    // written by that update alone.
    main().save();
    ASSERT_FALSE(row->hasChanges());
    row->update(object);
    for (const auto& [key, value] : row->changedValues()) {
        ADD_FAILURE() << "changed: " << key;
    }
    EXPECT_FALSE(row->access()->hasChanges());
}

}  // namespace
}  // namespace plimo::test
