/*
 * Runs the migration to model 14 and checks that projects become kits, teams and accounts become
 * scopes, collections become groups, and store kits become resource kits. Most tests migrate the
 * one shared catalog and each looks at a different part of the result, so a change to one of its
 * entries can shift counts and orders in several tests. The parts depend on each other: a kit
 * needs its scope, while members, groups and assets need the object they belong to, and a dropped
 * parent affects what hangs from it. The permission conversions are also tested alone, and the
 * last test covers the inputs that make the whole migration fail.
 */
#include <chrono>

#include "PlimoCore/Models/Migrations/V14_Operations.hpp"

#include "tests/PlimoCore/Models/Migrations/StepFixture.hpp"

namespace plimo::test {
namespace {

using Step14 = StepFixture;

// One old text is converted for a scope and for a kit, with different word lists. For the scope,
// "create_project" becomes "create_kit", "manage_billing" also brings "manage_resources", and the
// unknown "foo" is dropped. The kit list knows none of these, so just the added
// "change_own_status" is left.
TEST(Step14Permissions, ConvertsOldWordsToThoseOfModel14) {
    struct Case {
        const char* old;
        const char* scope;
        std::set<std::string> kit;
    };
    for (const Case& c : {
             Case{"create_project,manage_billing,foo",
                  "create_kit,manage_billing,manage_resources",
                  {"change_own_status"}},
             Case{"edit,edit", "edit,edit", {"edit", "change_own_status"}},
             Case{"", "", {"change_own_status"}},
             Case{"edit_collection,view", "", {"edit_group", "view", "change_own_status"}},
             Case{"view, edit", "", {"view", "change_own_status"}},
         }) {
        // Compared as exact text, so order and repeats count: "edit,edit" stays doubled. Words are
        // not trimmed either, so in "view, edit" the second word is " edit" with its blank and is
        // dropped.
        EXPECT_EQ(convertScopePermissions(c.old), c.scope) << c.old;
        // Compared as a set, because the order of the converted words is not part of what is
        // promised here.
        EXPECT_EQ(words(convertKitPermissions(c.old)), c.kit) << c.old;
    }
}

// The store user "u1" with a personal project, another user's project, projects of
// a live team and of a deleted one, and one of each kind that is skipped.
const json kCatalog = json::parse(R"([
    {"ref": "me", "entity": "Account", "attrs": {"id": "u1", "name": "Me"}},
    {"ref": "bob", "entity": "Account", "attrs": {"id": "u2", "name": "Bob"}},
    {"ref": "team", "entity": "Team", "attrs": {"id": "t1", "name": "Alpha", "status": "archived", "joinStatus": "active", "role": "admin", "sub_createdAt": {"$date": 500}}},
    {"ref": "gone", "entity": "Team", "attrs": {"id": "t2", "name": "Gone", "status": "deleted", "joinStatus": "active", "role": "owner"}},
    {"ref": "guestTeam", "entity": "Team", "attrs": {"id": "t3", "name": "Beta", "joinStatus": "inactive", "role": "Admin", "permissions": "edit"}},
    {"ref": "emptyTeam", "entity": "Team", "attrs": {"id": "t4", "name": "Empty", "joinStatus": "inactive"}},
    {"ref": "p1", "entity": "Project", "attrs": {"id": "p1", "status": "active", "joinStatus": "active", "membership": "personal", "permissions": "  ", "role": "collaborator", "assetCount": 5}},
    {"ref": "p2", "entity": "Project", "attrs": {"id": "p2", "status": "archived", "joinStatus": "inactive", "membership": "personal", "role": "owner"}},
    {"ref": "p3", "entity": "Project", "attrs": {"id": "p3", "status": "active", "joinStatus": "active", "permissions": "create_collection,view"}, "rels": {"owner": "bob"}},
    {"ref": "p4", "entity": "Project", "attrs": {"id": "p4", "status": "active", "joinStatus": "active"}, "rels": {"team": "team"}},
    {"ref": "p5", "entity": "Project", "attrs": {"id": "p5", "status": "active", "joinStatus": "active"}, "rels": {"team": "gone"}},
    {"ref": "p6", "entity": "Project", "attrs": {"id": "p6", "status": "active", "joinStatus": "active"}, "rels": {"team": "guestTeam"}},
    {"ref": "example", "entity": "Project", "attrs": {"id": "EXAMPLE_KIT", "status": "active", "joinStatus": "active", "membership": "personal"}},
    {"entity": "Project", "attrs": {"id": "p-deleted", "status": "deleted", "joinStatus": "active", "membership": "personal"}},
    {"entity": "Project", "attrs": {"id": "p-left", "status": "active", "joinStatus": "left", "membership": "personal"}},
    {"entity": "Project", "attrs": {"id": "p-orphan", "status": "active", "joinStatus": "active"}},
    {"ref": "c1", "entity": "Collection", "attrs": {"id": "c1", "status": "active", "projectID": "p1"}, "rels": {"project": "p1"}},
    {"ref": "c2", "entity": "Collection", "attrs": {"id": "c2", "status": "active", "projectID": "p2"}, "rels": {"project": "p2"}},
    {"entity": "Collection", "attrs": {"id": "c-deleted", "status": "deleted"}, "rels": {"project": "p1"}},
    {"ref": "c3", "entity": "Collection", "attrs": {"id": "c3", "status": "active"}},
    {"ref": "a1", "entity": "Asset", "attrs": {"id": "a1", "status": "active", "type": "public.png", "collectionID": "c2", "syncError": 4200, "lastSync": {"$date": 9}}, "rels": {"collection": "c2"}},
    {"ref": "a2", "entity": "Asset", "attrs": {"id": "a2", "status": "active", "type": "public.png", "collectionID": "c2", "syncError": 3100}, "rels": {"collection": "c2"}},
    {"ref": "a3", "entity": "Asset", "attrs": {"id": "a3", "status": "active", "type": "COLOR", "collectionID": "c2"}, "rels": {"collection": "c2"}},
    {"ref": "a4", "entity": "Asset", "attrs": {"id": "a4", "status": "active", "type": "public.png"}, "rels": {"collection": "c3"}},
    {"entity": "Color", "attrs": {"name": "of a skipped asset"}, "rels": {"asset": "a4"}},
    {"entity": "Color", "attrs": {"name": "red"}, "rels": {"asset": "a1"}},
    {"ref": "tm1", "entity": "TeamMember", "attrs": {"status": "active", "teamID": "t1", "permissions": "create_project"}, "rels": {"team": "team", "account": "me"}},
    {"entity": "TeamMember", "attrs": {"status": "active", "teamID": "t1"}, "rels": {"team": "team", "account": "bob"}},
    {"entity": "TeamMember", "attrs": {"status": "inactive", "teamID": "t1"}, "rels": {"team": "team", "account": "bob"}},
    {"entity": "TeamMember", "attrs": {"status": "active", "teamID": "t2"}, "rels": {"team": "gone", "account": "bob"}},
    {"entity": "ProjectMember", "attrs": {"status": "active", "projectID": "p1", "permissions": "edit_collection"}, "rels": {"project": "p1", "account": "bob"}},
    {"entity": "ProjectMember", "attrs": {"status": "revoked", "projectID": "p1"}, "rels": {"project": "p1", "account": "bob"}},
    {"entity": "ProjectMember", "attrs": {"status": "active", "projectID": "EXAMPLE_KIT"}, "rels": {"project": "example", "account": "bob"}},
    {"ref": "store", "entity": "Kit", "attrs": {"id": "k1", "name": "Store kit"}},
    {"ref": "kv", "entity": "KitVersion", "attrs": {"version": 3}, "rels": {"mpKit": "store"}},
    {"ref": "kc", "entity": "KitCollection", "attrs": {"id": "kc1"}, "rels": {"kitVersion": "kv"}},
    {"entity": "KitCollection", "attrs": {"id": "kc-loose"}},
    {"entity": "KitAsset", "attrs": {"id": "ka1", "type": "public.png"}, "rels": {"collection": "kc"}},
    {"entity": "KitAsset", "attrs": {"id": "ka-loose", "type": "public.png"}},
    {"entity": "Meta", "attrs": {"key": "team_sync_token", "value": "x"}},
    {"entity": "Meta", "attrs": {"key": "sync_new_kits", "value": "x"}},
    {"entity": "Meta", "attrs": {"key": "grid_column_count", "value": "4"}},
    {"entity": "Meta", "attrs": {"value": "no key"}}
])");

TEST_F(Step14, ProjectsBecomeKitsInTheirSpaces) {
    const auto graph = migrate(14, kCatalog);

    std::map<std::string, std::string> kitScopes;
    // "Kit" here means the migrated projects. The catalog's own "Kit" entry is a store kit and
    // comes out as a ResourceKit, so "k1" must not show up in this map.
    for (const GraphObject* kit : all(*graph, "Kit")) {
        kitScopes[text(kit, "id")] = text(kit->object("scope"), "id");
    }
    EXPECT_EQ(
        kitScopes,
        (std::map<std::string, std::string>{
            {"p1", "account_u1"}, {"p2", "account_u1"}, {"p3", "account_u2"}, {"p4", "team_t1"}, {"p6", "team_t3"}}))
        << "the kit of the deleted team has no space and is deleted";
    // The four are the spaces of u1 and u2 and those of teams t1 and t3. Projects p1 and p2 share
    // the first, so making one for each project would give five.
    EXPECT_EQ(all(*graph, "Scope").size(), 4u) << "the personal space is made once";
    EXPECT_TRUE(logged("Skipped kit for migration for p-deleted, status: deleted"));
    EXPECT_TRUE(logged("Skipped kit for migration for p-left, joinStatus: left"));
    EXPECT_EQ(loggedCount("Skipping kit migration for kit: p-orphan"), 1u);
    // The example project is left out without a message, unlike the deleted, left and ownerless
    // ones.
    EXPECT_EQ(loggedCount("Skipped kit for migration for EXAMPLE_KIT"), 0u);

    // The permissions of p1 are two blanks, which count as none, so a default list is filled in.
    // Converting the blanks would have left just "change_own_status". The kit p2, inactive and
    // without permissions, gets a shorter default even though its role is "owner".
    EXPECT_EQ(text(byID(*graph, "Kit", "p1"), "permissions"), "view,view_all_content,change_own_status,edit_content");
    EXPECT_EQ(text(byID(*graph, "Kit", "p2"), "permissions"), "view,change_own_status");
    // This kit carries permissions, so they are converted and not replaced: "create_collection"
    // becomes "create_group", "view" stays, and "change_own_status" is added.
    EXPECT_EQ(words(text(byID(*graph, "Kit", "p3"), "permissions")),
              (std::set<std::string>{"create_group", "view", "change_own_status"}));
    EXPECT_EQ(byID(*graph, "Kit", "p1")->value("count_assets"), Value(5)) << "a carried count above 0 stays";
    // p2 carried no count, so it is worked out from group c2. That group holds a1, a2 and a3, but
    // a3 is a colour asset without colours and is dropped, which leaves 2.
    EXPECT_EQ(byID(*graph, "Kit", "p2")->value("count_assets"), Value(2)) << "counted: active assets of active groups";
    EXPECT_EQ(byID(*graph, "Kit", "p2")->value("shouldSync"), Value(true));

    // The store user's own space gets the owner role with the full list of rights, and takes its
    // name from the account.
    const GraphObject* mine = byID(*graph, "Scope", "account_u1");
    EXPECT_EQ(text(mine, "role"), "owner");
    EXPECT_EQ(text(mine, "permissions"),
              "create_kit,edit,delete,invite_user,revoke_invitation,change_user_role,remove_user,manage_billing,"
              "manage_resources");
    EXPECT_EQ(text(mine, "name"), "Me");
    // Bob's space exists just to hold the kit p3 that he owns. The store user is a guest there,
    // hence the limited role and the single right to leave.
    const GraphObject* bobs = byID(*graph, "Scope", "account_u2");
    EXPECT_EQ(text(bobs, "role"), "limited_member");
    EXPECT_EQ(text(bobs, "permissions"), "remove_self");
}

TEST_F(Step14, TeamsBecomeOrderedSpacesWithConvertedPermissions) {
    // Cut to whole microseconds, the precision of a stored Date, so that the comparison with
    // lastUsed cannot fail on a finer clock reading.
    const auto before = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const auto graph = migrate(14, kCatalog);

    EXPECT_EQ(byID(*graph, "Scope", "team_t2"), nullptr);
    EXPECT_TRUE(logged("Skipping team migration ID: t2, team has been deleted."));
    // Team t3 is inactive as well but survives, because the migrated kit p6 belongs to it; t4 has
    // no such kit.
    EXPECT_EQ(byID(*graph, "Scope", "team_t4"), nullptr) << "an inactive team without migrated kits";
    const GraphObject* alpha = byID(*graph, "Scope", "team_t1");
    ASSERT_NE(alpha, nullptr) << "an archived team is migrated";
    EXPECT_EQ(text(alpha, "uuid"), "team_t1");
    EXPECT_EQ(text(alpha, "role"), "admin");
    EXPECT_EQ(text(alpha, "permissions"), "invite_user,revoke_invitation,change_user_role,remove_user,remove_self");
    // The team's creation date comes from the old attribute "sub_createdAt".
    EXPECT_EQ(alpha->value("createdAt"), dateValue(500));
    const GraphObject* beta = byID(*graph, "Scope", "team_t3");
    // An inactive team that is kept for its kits turns into an active space with guest rights. Its
    // old role "Admin" and its old permission "edit" are both replaced, not converted.
    EXPECT_EQ(text(beta, "joinStatus"), "active");
    EXPECT_EQ(text(beta, "role"), "limited_member");
    EXPECT_EQ(text(beta, "permissions"), "remove_self");

    // Personal space first, then by name: Alpha, Beta, Bob.
    std::vector<std::string> order(4);
    // Puts each id in the slot given by its displayOrder. An order outside 0 to 3 throws, and two
    // equal orders would leave a slot empty, so the comparison below also proves that the orders
    // are distinct and without gaps.
    for (const GraphObject* scope : all(*graph, "Scope")) {
        order.at(static_cast<std::size_t>(scope->value("displayOrder").toInt64())) = text(scope, "id");
    }
    // The personal space is named "Me" and would come last by name, so its first place shows that
    // it is set ahead of the sort.
    EXPECT_EQ(order, (std::vector<std::string>{"account_u1", "team_t1", "team_t3", "account_u2"}));
    const GraphObject* personal = byID(*graph, "Scope", "account_u1");
    const Date first = *personal->value("lastUsed").date();
    EXPECT_GE(first, before);
    // The space in second place is stamped one second earlier than the first, so that sorting by
    // last use agrees with the display order here.
    EXPECT_EQ(first - *alpha->value("lastUsed").date(), std::chrono::seconds(1));
    EXPECT_EQ(personal->value("count_kits"), Value(2));
    // Both a1 and a2 count for the kit p2, but a1 alone has a lastSync date, so the space counts
    // 1.
    EXPECT_EQ(personal->value("count_assets"), Value(1)) << "only the synced asset counts";

    std::vector<std::string> members;
    for (const GraphObject* member : all(*graph, "ScopeMember")) {
        members.push_back(text(member, "scopeID") + ":" + text(member->object("account"), "id") + ":" +
                          text(member, "permissions"));
    }
    // The first member's "create_project" was converted to "create_kit", while the second had no
    // permissions and stays empty. Of the other two in the catalog, the inactive one is skipped at
    // once and the one of the deleted team is removed afterwards, which accounts for the two
    // messages below.
    EXPECT_EQ(members, (std::vector<std::string>{"team_t1:u1:create_kit", "team_t1:u2:"}))
        << "members of the deleted team lose their space and are removed";
    EXPECT_TRUE(logged("Removing 1 scope members missing scope or account "));
    EXPECT_TRUE(logged("Skipping scope revoked scope member"));
}

TEST_F(Step14, MembersGroupsAssetsAndStoreKitsFollowTheirKits) {
    const auto graph = migrate(14, kCatalog);

    // Three project members go in and one comes out: one is revoked and one belongs to the example
    // project, which has no kit to attach to.
    const std::vector<GraphObject*> kitMembers = all(*graph, "KitMember");
    ASSERT_EQ(kitMembers.size(), 1u);
    EXPECT_EQ(text(kitMembers.front(), "kitID"), "p1");
    EXPECT_EQ(text(kitMembers.front()->object("kit"), "id"), "p1");
    EXPECT_EQ(text(kitMembers.front()->object("account"), "id"), "u2");
    EXPECT_EQ(words(text(kitMembers.front(), "permissions")),
              (std::set<std::string>{"edit_group", "change_own_status"}));
    EXPECT_TRUE(logged("Skipping project member, status was not active or inactive"));
    EXPECT_TRUE(logged("Skipping project member, project was not migrated"));

    EXPECT_EQ(text(byID(*graph, "Group", "c2"), "kitID"), "p2");
    // The group's count still includes the colour asset a3, so it is 3 where the kit p2 above has
    // 2.
    EXPECT_EQ(byID(*graph, "Group", "c2")->value("count_assets"), Value(3));
    EXPECT_EQ(text(byID(*graph, "Group", "c2")->object("kit"), "id"), "p2");
    EXPECT_EQ(byID(*graph, "Group", "c-deleted"), nullptr);
    EXPECT_EQ(byID(*graph, "Group", "c3")->value("kitID"), Value()) << "a collection without project goes on";
    // The error 4200 is reset to 0 while 3100 on the next asset is carried over, so the migration
    // treats the codes differently.
    EXPECT_EQ(byID(*graph, "Asset", "a1")->value("syncError"), Value(0));
    EXPECT_EQ(byID(*graph, "Asset", "a2")->value("syncError"), Value(3100));
    EXPECT_EQ(text(byID(*graph, "Asset", "a1"), "groupID"), "c2");
    EXPECT_EQ(byID(*graph, "Asset", "a3"), nullptr) << "a colour asset without colours";
    // This asset is linked to collection c3 but has no collectionID text, and the missing text is
    // enough to drop it, together with its colour.
    EXPECT_EQ(byID(*graph, "Asset", "a4"), nullptr);
    EXPECT_TRUE(logged("Asset missing collectionID"));
    EXPECT_EQ(all(*graph, "Color").size(), 1u);
    // The same asset is found under "CatalogAsset" as well as "Asset", and the colour "red" is
    // still linked to it.
    EXPECT_EQ(byID(*graph, "CatalogAsset", "a1")->objects("colors").size(), 1u);

    const GraphObject* resourceKit = byID(*graph, "ResourceKit", "k1");
    ASSERT_NE(resourceKit, nullptr);
    const GraphObject* group = byID(*graph, "ResourceGroup", "kc1");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->object("kit"), resourceKit);
    // The number comes from the old KitVersion that stood between the store kit and its
    // collection. The group now points at the kit directly and holds the version itself, as does
    // the asset below.
    EXPECT_EQ(group->value("version"), Value(3));
    EXPECT_EQ(byID(*graph, "ResourceGroup", "kc-loose"), nullptr);
    EXPECT_TRUE(logged("Unable to find ResourceKit for destination group: kc-loose"));
    const GraphObject* asset = byID(*graph, "ResourceAsset", "ka1");
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->object("kit"), resourceKit);
    EXPECT_EQ(asset->value("version"), Value(3));
    // Dropped because it has no collection. A loose asset is logged and skipped, and the rest of
    // the migration goes on.
    EXPECT_EQ(byID(*graph, "ResourceAsset", "ka-loose"), nullptr);
    EXPECT_TRUE(logged("KitAsset missing resource group or was not migrated to V14"));
    // The id joins the scope's id and the kit's id, "account_u1" and "k1". The store kit is
    // thereby recorded as belonging to the user's personal space.
    const GraphObject* purchase = byID(*graph, "ResourcePurchase", "account_u1_k1");
    ASSERT_NE(purchase, nullptr);
    EXPECT_EQ(text(purchase->object("scope"), "id"), "account_u1");
    EXPECT_EQ(purchase->object("kit"), resourceKit);

    std::set<std::string> keys;
    for (const GraphObject* entry : all(*graph, "Meta")) {
        keys.insert(text(entry, "key"));
    }
    // The display setting survives. The sync token and the "sync_new_kits" entry are dropped, as
    // is the entry without a key.
    EXPECT_EQ(keys, (std::set<std::string>{"grid_column_count"}));
}

TEST_F(Step14, FailsWithoutItsUserOrWithAPurchaseItCannotPlace) {
    // The migration needs the user to tell which space is personal, so it fails both with no user
    // ID and with one that matches no account. The second case also names the ID in the log.
    EXPECT_TRUE(failsWithMigrationFailed(14, kCatalog, std::nullopt));
    EXPECT_TRUE(failsWithMigrationFailed(14, kCatalog, std::string("nobody")));
    EXPECT_TRUE(logged("Failed to find current user nobody in source context"));
    // A user without a personal project keeps no purchase record.
    const json noPersonal = json::parse(R"([
        {"entity": "Account", "attrs": {"id": "u1"}},
        {"entity": "Kit", "attrs": {"id": "k1"}}
    ])");
    // Without a personal project no personal space is made, so there is nothing to attach a
    // purchase to. The migration still succeeds and leaves the purchase out.
    EXPECT_TRUE(all(*migrate(14, noPersonal), "ResourcePurchase").empty());
    // A store kit without an id is an error and not a skip: the purchase record cannot be formed
    // from it, and the whole migration fails.
    EXPECT_TRUE(failsWithMigrationFailed(14, json::parse(R"([{"entity": "Kit", "attrs": {}}])")));
    EXPECT_TRUE(logged("Missing kit details when creating purchase"));
}

}  // namespace
}  // namespace plimo::test
