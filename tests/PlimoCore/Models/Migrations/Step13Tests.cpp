/*
 * Runs the migration to model 13 on small JSON object graphs and checks the resulting graph. In a
 * fixture "ref" names an object, "rels" links to those names, and "$date" marks a date value. The
 * tests follow two flows: owner, team and user ID decide the membership of projects, which their
 * members then take over; palettes and colours are carried to the assets they point at. An asset
 * that is dropped takes its colours with it, so the second flow depends on which assets survive.
 */
#include <chrono>

#include "tests/PlimoCore/Models/Migrations/StepFixture.hpp"

namespace plimo::test {
namespace {

using Step13 = StepFixture;

// Membership is settled in steps: the example project is personal whatever it carried, a carried
// word is kept, the store user's own project is personal, a project of an active team is "team",
// and the rest are "guest". So "p-kept" stays "guest" although its owner is the user, and
// "p-guest" gains nothing from its inactive team.
TEST_F(Step13, ProjectsAndMembersLearnTheirMembershipFromTheStoreOwner) {
    const json fixture = json::parse(R"([
        {"ref": "me", "entity": "Account", "attrs": {"id": "u1"}},
        {"ref": "other", "entity": "Account", "attrs": {"id": "u2"}},
        {"ref": "noid", "entity": "Account", "attrs": {}},
        {"ref": "activeTeam", "entity": "Team", "attrs": {"id": "t1", "joinStatus": "active"}},
        {"ref": "oldTeam", "entity": "Team", "attrs": {"id": "t2", "joinStatus": "inactive"}},
        {"ref": "example", "entity": "Project", "attrs": {"id": "EXAMPLE_KIT", "membership": "team"}, "rels": {"owner": "other"}},
        {"ref": "mine", "entity": "Project", "attrs": {"id": "p-mine", "updatedAt": {"$date": 1000}}, "rels": {"owner": "me"}},
        {"ref": "kept", "entity": "Project", "attrs": {"id": "p-kept", "membership": "guest"}, "rels": {"owner": "me"}},
        {"ref": "team", "entity": "Project", "attrs": {"id": "p-team", "contentUpdated": {"$date": 50}, "updatedAt": {"$date": 60}}, "rels": {"owner": "other", "team": "activeTeam"}},
        {"ref": "ownerless", "entity": "Project", "attrs": {"id": "p-guest"}, "rels": {"team": "oldTeam"}},
        {"ref": "anonymous", "entity": "Project", "attrs": {"id": "p-anon"}, "rels": {"owner": "noid"}},
        {"entity": "Project", "attrs": {"name": "no id"}},
        {"entity": "ProjectMember", "attrs": {"projectID": "p-mine"}, "rels": {"project": "mine"}},
        {"entity": "ProjectMember", "attrs": {"projectID": "p-team"}, "rels": {"project": "team"}},
        {"entity": "ProjectMember", "attrs": {"projectID": "p-kept", "membership": "team"}, "rels": {"project": "kept"}},
        {"entity": "ProjectMember", "attrs": {"projectID": "none"}}
    ])");
    // Taken before the migration, as the lower bound for the time that the migration stamps
    // itself.
    const auto before = std::chrono::system_clock::now();
    const auto graph = migrate(13, fixture);

    EXPECT_EQ(all(*graph, "Project").size(), 6u) << "the project without an id text is skipped";
    struct Case {
        const char* id;
        const char* membership;
        Value permissions;
    };
    // Only "p-mine", which becomes personal through its owner, gets an empty permissions text; the
    // others have the attribute unset. The example project is also the one that is not to be
    // synced.
    for (const Case& c : {Case{"EXAMPLE_KIT", "personal", Value()}, Case{"p-mine", "personal", Value("")},
                          Case{"p-kept", "guest", Value()}, Case{"p-team", "team", Value()},
                          Case{"p-guest", "guest", Value()}, Case{"p-anon", "guest", Value()}}) {
        const GraphObject* project = byID(*graph, "Project", c.id);
        ASSERT_NE(project, nullptr) << c.id;
        EXPECT_EQ(text(project, "membership"), c.membership) << c.id;
        EXPECT_EQ(project->value("permissions"), c.permissions) << c.id;
        EXPECT_EQ(project->value("syncError"), Value(0)) << c.id;
        EXPECT_EQ(project->value("shouldSync"), Value(std::string(c.id) != "EXAMPLE_KIT")) << c.id;
    }
    // The content date falls back in steps: "p-mine" has none and takes its updatedAt of 1000,
    // "p-team" keeps its own 50 over an updatedAt of 60, and "p-guest" has neither and is stamped
    // with the time of the migration.
    EXPECT_EQ(byID(*graph, "Project", "p-mine")->value("contentUpdated"), dateValue(1000));
    EXPECT_EQ(byID(*graph, "Project", "p-team")->value("contentUpdated"), dateValue(50));
    const Date* stamped = byID(*graph, "Project", "p-guest")->value("contentUpdated").date();
    ASSERT_NE(stamped, nullptr);
    // Cuts the bound down to the microseconds that a Date holds; a finer clock reading could
    // otherwise lie just after a stamp made later.
    EXPECT_GE(*stamped, std::chrono::time_point_cast<std::chrono::microseconds>(before));

    std::map<std::string, std::string> memberships;
    for (const GraphObject* member : all(*graph, "ProjectMember")) {
        memberships[text(member, "projectID")] = text(member, "membership");
    }
    // A member without a membership takes its project's, a carried one stays ("p-kept" has "team"
    // in a "guest" project), and a member without a project becomes "guest".
    EXPECT_EQ(memberships, (std::map<std::string, std::string>{
                               {"p-mine", "personal"}, {"p-team", "team"}, {"p-kept", "team"}, {"none", "guest"}}));
}

TEST_F(Step13, WithoutAUserIDNoProjectIsPersonal) {
    const json fixture = json::parse(R"([
        {"ref": "me", "entity": "Account", "attrs": {"id": "u1"}},
        {"entity": "Project", "attrs": {"id": "p1"}, "rels": {"owner": "me"}},
        {"ref": "noid", "entity": "Account", "attrs": {}},
        {"entity": "Project", "attrs": {"id": "p2"}, "rels": {"owner": "noid"}}
    ])");
    // With no user ID the owner cannot be matched. The project whose owner has no id matters most:
    // two missing IDs must not count as equal and make it personal.
    const auto graph = migrate(13, fixture, std::nullopt);
    EXPECT_EQ(text(byID(*graph, "Project", "p1"), "membership"), "guest");
    EXPECT_EQ(text(byID(*graph, "Project", "p2"), "membership"), "guest");
}

// The palettes cover an asset, a kit asset and a missing date, and the colours cover one owner,
// two owners and an owner that is dropped.
TEST_F(Step13, AssetsTakeFavouritesAndColoursFollowTheirAsset) {
    const json fixture = json::parse(R"([
        {"ref": "color", "entity": "Asset", "attrs": {"id": "a-color", "type": "COLOR"}},
        {"ref": "bare", "entity": "Asset", "attrs": {"id": "a-bare", "type": "COLOR"}},
        {"ref": "png", "entity": "Asset", "attrs": {"id": "a-png", "type": "public.png"}},
        {"ref": "untyped", "entity": "Asset", "attrs": {"id": "a-untyped"}},
        {"ref": "kit", "entity": "KitAsset", "attrs": {"id": "k1"}},
        {"entity": "Palette", "attrs": {"addedAt": {"$date": 77}}, "rels": {"asset": "png"}},
        {"entity": "Palette", "attrs": {}, "rels": {"asset": "color"}},
        {"entity": "Palette", "attrs": {"addedAt": {"$date": 88}}, "rels": {"asset": "kit"}},
        {"entity": "Color", "attrs": {"name": "plain"}, "rels": {"asset": "color"}},
        {"entity": "Color", "attrs": {"name": "both"}, "rels": {"asset": "color", "kitAsset": "kit"}},
        {"entity": "Color", "attrs": {"name": "lost"}, "rels": {"asset": "untyped"}}
    ])");
    const auto graph = migrate(13, fixture);

    EXPECT_TRUE(logged("Not migrating color asset becuase it has no colors"));
    // Two assets are dropped for different reasons: "a-bare" is of type COLOR but has no colours,
    // and "a-untyped" has no type at all.
    EXPECT_EQ(byID(*graph, "Asset", "a-bare"), nullptr);
    EXPECT_EQ(byID(*graph, "Asset", "a-untyped"), nullptr);
    const GraphObject* color = byID(*graph, "Asset", "a-color");
    ASSERT_NE(color, nullptr);
    // A colour asset has no file to fetch and so counts as downloaded at once, while the PNG below
    // has the value left unset.
    EXPECT_EQ(color->value("isDownloaded"), Value(true));
    EXPECT_EQ(color->value("syncError"), Value(0));
    EXPECT_TRUE(color->value("favoritedAt").isNull()) << "a palette without addedAt leaves the default";
    EXPECT_EQ(byID(*graph, "Asset", "a-png")->value("favoritedAt"), dateValue(77));
    EXPECT_EQ(byID(*graph, "KitAsset", "k1")->value("favoritedAt"), dateValue(88));
    EXPECT_TRUE(byID(*graph, "Asset", "a-png")->value("isDownloaded").isNull());

    std::map<std::string, std::string> owners;
    for (const GraphObject* c : all(*graph, "Color")) {
        owners[text(c, "name")] = text(c->object("asset"), "id");
    }
    // The colour "both" points at an asset and a kit asset, and the kit asset wins. That leaves
    // "plain" as the single colour of "a-color", as the count below confirms.
    EXPECT_EQ(owners, (std::map<std::string, std::string>{{"plain", "a-color"}, {"both", "k1"}}))
        << "the colour of a dropped asset finds no AssetType";
    EXPECT_EQ(byID(*graph, "Asset", "a-color")->objects("colors").size(), 1u);
}

}  // namespace
}  // namespace plimo::test
