/*
 * Checks how spaces are created and updated from the service's JSON, what is sent back, and which
 * kits a space or a member lists. Scope::insertOrUpdate finds or creates a row and then takes over
 * the values key by key, each with its own fallback when it is missing or has the wrong type.
 * Access data goes further: it is mirrored to the user's member row, and gaining or losing the
 * create right changes which kits wait to be pushed. Several tests call the update repeatedly on
 * one row, so later expectations depend on the earlier calls.
 */
#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::test {
namespace {

using nlohmann::json;

class ScopeJSONTest : public SpaceKitFixture {
protected:
    // The extra object's keys replace the defaults at the top level, so a test can override the
    // name or ids; nested objects are replaced whole, not merged.
    static json spaceObject(json extra = json::object()) {
        json object = {{"uuid", "U1"}, {"id", "S1"}, {"name", "Team"}};
        object.update(extra);
        return object;
    }

    // Joins in the order given, so the expected text checks both the selection and the sorting.
    static std::string names(const std::vector<std::shared_ptr<ScopeKit>>& kits) {
        std::vector<std::string> list;
        for (const auto& kit : kits) {
            list.push_back(kit->name());
        }
        return joined(list, ", ");
    }
};

TEST_F(ScopeJSONTest, ANewSpaceIsRevokedUntilItsAccessSaysOtherwise) {
    // Only the two identifiers are sent, the id as a number that becomes the text "12". With no
    // access object the new row gets the lowest role and a revoked status, so it grants nothing
    // until the service reports access.
    const auto created = Scope::insertOrUpdate({{"uuid", "U1"}, {"id", 12}}, &main());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->id(), "12");
    EXPECT_EQ(created->uuid(), "U1");
    EXPECT_EQ(created->status(), "active");
    EXPECT_EQ(created->accessRole(), "limited_member");
    EXPECT_EQ(created->accessStatus(), "revoked");
    EXPECT_EQ(created->name(), "");
    EXPECT_TRUE(created->lastSync().has_value());
    EXPECT_FALSE(created->hasUpdates());
}

TEST_F(ScopeJSONTest, IdentifiersMustBeTextOrNumbers) {
    // An existing row with the id used below makes it visible if a refused object had still been
    // applied.
    space("S1");
    // A missing uuid, a boolean, a null and an array are all refused, whichever of the two
    // identifiers is affected.
    const json refused[] = {
        {{"id", "S1"}},
        {{"uuid", true}, {"id", "S1"}},
        {{"uuid", "U1"}, {"id", nullptr}},
        {{"uuid", json::array()}, {"id", "S1"}},
    };
    for (const json& object : refused) {
        SCOPED_TRACE(object.dump());
        EXPECT_EQ(Scope::insertOrUpdate(object, &main()), nullptr);
    }
    EXPECT_EQ(Scope::fetch("S1", &main())->name(), "Space S1");  // unchanged
    // This call names no context, and with no current session the result is null instead of a new
    // row.
    Session::setCurrent(nullptr);
    EXPECT_EQ(Scope::insertOrUpdate(spaceObject()), nullptr);
}

TEST_F(ScopeJSONTest, ALocalSpaceTakesItsServerIdAndItsKitVersionsFollow) {
    signedInAccount();
    auto local = Scope::create("Mine", &main());
    // The local space's id is sent as its uuid below. The service's id is still unknown here, so
    // the uuid is what lets the update find this row instead of adding a second one.
    const std::string uuid = local->id();
    auto draft = version("K1", 0, uuid);
    auto other = version("K2", 0, "elsewhere");

    EXPECT_EQ(Scope::insertOrUpdate(spaceObject({{"uuid", uuid}, {"id", "S-server"}}), &main()), local);
    EXPECT_EQ(local->id(), "S-server");
    EXPECT_EQ(local->uuid(), uuid);
    EXPECT_EQ(local->name(), "Team");  // the service's name replaces the local one
    EXPECT_FALSE(local->hasUpdates());
    // Versions refer to their space by id text, so they must be moved along when the id changes;
    // the one that points elsewhere keeps its value.
    EXPECT_EQ(draft->scopeID(), "S-server");
    EXPECT_EQ(other->scopeID(), "elsewhere");

    // The same object arriving again now meets a row that already has the server id, and must
    // still update it in place.
    EXPECT_EQ(Scope::insertOrUpdate(spaceObject({{"uuid", uuid}, {"id", "S-server"}, {"name", "Again"}}), &main()),
              local);
    EXPECT_EQ(local->name(), "Again");
    EXPECT_EQ(count("Scope"), 1U);
}

TEST_F(ScopeJSONTest, ValuesFallBackKeyByKey) {
    auto scope = space("S1", "create_kit");
    scope->setAvatarURL("https://old");
    scope->setCount_members(9);
    scope->setTheme(Scope::Theme{{"accent", "red"}});
    scope->setStatus("active");
    // Numbers serve as names, and a blank avatar clears the old one. Because a counts object is
    // present, each count is set from it: "12" becomes 12, true becomes 1, and members drops from
    // 9 to 0 because it is missing. A theme or status of the wrong type leaves the old value
    // alone.
    Scope::insertOrUpdate(spaceObject({{"name", 5},
                                       {"avatar", "  \n"},
                                       {"counts", {{"assets", "12"}, {"invitations", true}}},
                                       {"theme", "blue"},
                                       {"status", 3}}),
                          &main());
    EXPECT_EQ(scope->name(), "5");
    EXPECT_EQ(scope->avatarURL(), std::nullopt);
    EXPECT_EQ(scope->count_assets(), 12);
    EXPECT_EQ(scope->count_members(), 0);
    EXPECT_EQ(scope->count_invitations(), 1);
    EXPECT_EQ(scope->count_storage(), 0);
    EXPECT_EQ(scope->theme(), (Scope::Theme{{"accent", "red"}}));
    EXPECT_EQ(scope->status(), "active");

    Scope::insertOrUpdate(
        spaceObject({{"avatar", " https://cdn/a.png "}, {"theme", {{"accent", "blue"}}}, {"status", "archived"}}),
        &main());
    EXPECT_EQ(scope->avatarURL(), "https://cdn/a.png");
    EXPECT_EQ(scope->theme(), (Scope::Theme{{"accent", "blue"}}));
    EXPECT_EQ(scope->status(), "archived");
    EXPECT_EQ(scope->count_assets(), 12);  // no counts object: counts stay
}

TEST_F(ScopeJSONTest, AccessAndTheUsersMembership) {
    signedInAccount();
    auto scope = space("S1", "create_kit");
    Scope::insertOrUpdate(spaceObject(), &main());  // no access object: the member row still mirrors
    ASSERT_NE(scope->access(), nullptr);
    EXPECT_EQ(scope->access()->role(), "admin");

    // An empty access object differs from a missing one: the role falls to limited_member and the
    // status to active, while the permissions, not mentioned, stay. The member row follows.
    Scope::insertOrUpdate(spaceObject({{"access", json::object()}}), &main());
    EXPECT_EQ(scope->accessRole(), "limited_member");
    EXPECT_EQ(scope->accessStatus(), "active");
    EXPECT_EQ(scope->permissions(), "create_kit");
    EXPECT_EQ(scope->access()->role(), "limited_member");

    Scope::insertOrUpdate(
        spaceObject({{"access", {{"role", "owner"}, {"status", "revoked"}, {"permissions", {"edit", "create_kit"}}}}}),
        &main());
    EXPECT_EQ(scope->accessRole(), "owner");
    EXPECT_EQ(scope->joinStatus(), JoinStatus::revoked);
    EXPECT_EQ(scope->permissions(), "edit,create_kit");
    EXPECT_EQ(scope->access()->status(), "revoked");
    EXPECT_EQ(scope->access()->permissions(), "edit,create_kit");

    // The words are compared without regard to order or repetition. The stored text keeps its old
    // order, so an update with the same rights is not treated as a change.
    scope->updatePermissions({"create_kit", "edit", "edit"});
    EXPECT_EQ(scope->permissions(), "edit,create_kit");  // same words: not rewritten
}

TEST_F(ScopeJSONTest, TheCreateRightDecidesWhetherNeverSyncedKitsArePushed) {
    auto scope = space("S1", "create_kit,edit");
    // Without a lastSync this version is unknown to the service, so pushing it means creating a
    // kit there. K2 has a lastSync and needs no create right; its date of one microsecond after
    // 1970 shows that any value will do.
    auto neverSynced = version("K1", 0, "S1", {{"hasUpdates", true}});
    auto neverSyncedKit = kit(scope, "K1", "edit");
    auto synced = version("K2", 0, "S1", {{"hasUpdates", true}, {"lastSync", dateFromMicroseconds(1)}});
    auto syncedKit = kit(scope, "K2", "edit");

    // Losing create_kit takes the never-synced version out of the push and marks its kit row with
    // 403, the HTTP status for forbidden. The synced pair is untouched.
    scope->updatePermissions({"edit"});
    EXPECT_FALSE(neverSynced->hasUpdates());
    EXPECT_EQ(neverSyncedKit->syncError(), 403);
    EXPECT_TRUE(synced->hasUpdates());
    EXPECT_EQ(syncedKit->syncError(), 0);

    scope->updatePermissions({"edit", "invite_user"});  // still without the right: nothing more
    EXPECT_EQ(neverSyncedKit->syncError(), 403);

    // Regaining the right undoes both steps, so the local kit is pushed after all and its error
    // disappears.
    scope->updatePermissions({"create_kit"});
    EXPECT_TRUE(neverSynced->hasUpdates());
    EXPECT_EQ(neverSyncedKit->syncError(), 0);
}

TEST_F(ScopeJSONTest, PushBody) {
    auto scope = space("S1");
    scope->setUuid("U1");
    scope->setName("Team");
    // One million microseconds, which the push body expresses as 1.0 seconds.
    scope->setUpdatedAt(dateFromMicroseconds(1'000'000));
    EXPECT_EQ(scope->pushJSON(), (json{{"uuid", "U1"}, {"name", "Team"}, {"timestamp", 1.0}, {"status", "active"}}));
}

TEST_F(ScopeJSONTest, KitListsOfASpace) {
    auto scope = space("S1", "create_kit");
    kit(scope, "A", "view,edit_content", {{"name", "apple"}});
    kit(scope, "B", "edit_content", {{"name", "Banana"}});
    kit(scope, "C", "view", {{"name", "cherry"}});
    // D, E and F each fail for one reason: deleted, revoked, or in another space. C is active but
    // lacks edit_content, so it is missing from the editable list only.
    kit(scope, "D", "edit_content", {{"name", "deleted"}, {"status", "deleted"}});
    kit(scope, "E", "edit_content", {{"name", "revoked"}, {"accessStatus", "revoked"}});
    kit(space("S2"), "F", "edit_content", {{"name", "elsewhere"}});

    EXPECT_EQ(names(scope->activeKits()), "apple, Banana, cherry");
    const auto [canCreate, editable] = scope->kitsWithEditContentPermission();
    EXPECT_TRUE(canCreate);
    // The two lists sort differently: activeKits ignores case, while here the capital B comes
    // before the small a.
    EXPECT_EQ(names(editable), "Banana, apple");
    // One letter more than create_kit makes it a different word, so the right is gone.
    scope->setPermissions("create_kits");
    EXPECT_FALSE(scope->kitsWithEditContentPermission().first);
}

TEST_F(ScopeJSONTest, AMembersJoinedKits) {
    auto scope = space("S1");
    auto person = account("7", "Pat");
    // The member row is tied to the space and the account, while the memberships below are tied to
    // a kit and the same account. joinedKits has to bring them together through those two links.
    auto member = main().insertNewObject<ScopeMember>(ScopeMember::entityName);
    member->setScope(scope);
    member->setAccount(person);
    const auto join = [&](const std::shared_ptr<ScopeKit>& row, const std::string& status) {
        auto membership = main().insertNewObject<KitMember>(KitMember::entityName);
        membership->setKit(row);
        membership->setAccount(person);
        membership->setStatus(status);
    };
    // Joined out of alphabetical order and with one capital letter, so the expected result proves
    // a sort that ignores case.
    join(kit(scope, "G", "", {{"name", "gamma"}}), "active");
    join(kit(scope, "A", "", {{"name", "alpha"}}), "active");
    join(kit(scope, "B", "", {{"name", "Beta"}}), "active");
    // From here each row is left out for a single reason: a revoked membership, a deleted kit,
    // revoked access to the kit, another space, or no membership at all.
    join(kit(scope, "R", "", {{"name", "revoked membership"}}), "revoked");
    join(kit(scope, "D", "", {{"name", "deleted kit"}, {"status", "deleted"}}), "active");
    join(kit(scope, "X", "", {{"name", "no access"}, {"accessStatus", "revoked"}}), "active");
    join(kit(space("S2"), "O", "", {{"name", "other space"}}), "active");
    kit(scope, "N", "", {{"name", "not joined"}});

    std::vector<std::string> joinedNames;
    for (const auto& membership : member->joinedKits()) {
        joinedNames.push_back(membership->kit()->name());
    }
    EXPECT_EQ(joinedNames, (std::vector<std::string>{"alpha", "Beta", "gamma"}));
}

}  // namespace
}  // namespace plimo::test
