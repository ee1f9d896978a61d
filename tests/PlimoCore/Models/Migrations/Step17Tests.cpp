/*
 * Migrates catalog kits of model 16 to model 17, where a kit turns into a KitVersion and a
 * ScopeKit, groups into sections, and catalog assets and items into assets and items. Two tests
 * run the step on one shared graph: the first follows the kits and their members, the second what
 * lies inside a kit. The third feeds it small graphs in which a needed value or relation is absent
 * or does not match, and expects migrationFailed. Together they mark the line between rows that
 * are skipped with a log line and rows that stop the migration.
 */
#include "tests/PlimoCore/Models/Migrations/StepFixture.hpp"

namespace plimo::test {
namespace {

using Step17 = StepFixture;

// Catalog kits of model 16, each with the values one ScopeKit case needs.
const json kKits = json::parse(R"([
    {"ref": "s", "entity": "Scope", "attrs": {"id": "team_t1"}},
    {"ref": "u", "entity": "Account", "attrs": {"id": "u1"}},
    {"ref": "local", "entity": "CatalogKit", "attrs": {"id": "local", "name": "Local", "status": "active", "joinStatus": "active", "role": "admin", "permissions": "view", "shouldSync": false, "syncError": 7, "permissions_updatedAt": {"$date": 40}}, "rels": {"scope": "s"}},
    {"ref": "err900", "entity": "CatalogKit", "attrs": {"id": "err900", "name": "", "status": "archived", "joinStatus": "active", "role": "guest", "permissions": "", "shouldSync": true, "syncError": 900}, "rels": {"scope": "s"}},
    {"ref": "err7", "entity": "CatalogKit", "attrs": {"id": "err7", "status": null, "joinStatus": "inactive", "role": "guest", "permissions": "", "shouldSync": true, "syncError": 7}, "rels": {"scope": "s"}},
    {"ref": "g1", "entity": "CatalogGroup", "attrs": {"id": "g1", "kitID": "local", "syncError": 900}, "rels": {"kit": "local"}},
    {"ref": "g2", "entity": "CatalogGroup", "attrs": {"id": "g2", "kitID": "local", "syncError": 901}, "rels": {"kit": "local"}},
    {"ref": "a", "entity": "CatalogAsset", "attrs": {"id": "a", "type": "PNG", "syncError": 900}},
    {"ref": "r", "entity": "ResourceAsset", "attrs": {"id": "r", "type": "PNG"}},
    {"entity": "CatalogItem", "attrs": {"id": "i1", "groupID": "g1", "displayStyle": "heading", "syncError": 900}, "rels": {"asset": "a", "group": "g1", "kit": "local"}},
    {"entity": "CatalogItem", "attrs": {"id": "i2", "groupID": "g1", "displayStyle": "Heading", "type": "asset"}, "rels": {"asset": "a", "group": "g1", "kit": "local"}},
    {"entity": "KitMember", "attrs": {"kitID": "local"}, "rels": {"kit": "local", "account": "u"}},
    {"entity": "KitMember", "attrs": {"kitID": "local"}, "rels": {"kit": "local", "account": "u"}},
    {"entity": "KitMember", "attrs": {"kitID": "none"}, "rels": {"account": "u"}},
    {"entity": "Color", "attrs": {"name": "catalog"}, "rels": {"asset": "a"}},
    {"entity": "Color", "attrs": {"name": "resource"}, "rels": {"asset": "r"}},
    {"entity": "AssetMeta", "attrs": {"key": "k", "value": "v"}, "rels": {"asset": "a"}},
    {"entity": "AssetMeta", "attrs": {"key": "k", "value": "v"}, "rels": {"asset": "r"}}
])");

TEST_F(Step17, KitsBecomeVersionsWithAScopeKitEach) {
    const auto graph = migrate(17, kKits);

    struct Case {
        const char* kit;
        const char* name;
        const char* status;
        Value syncError;
        Value accessUpdatedAt;
    };
    // local is the kit with shouldSync false, and its 7 gives way to 1130. With shouldSync true,
    // the 900 of err900 becomes null and the 7 of err7 stays. An archived status ends as deleted,
    // as does the null status of err7, whose joinStatus is inactive. A kit without a name gets an
    // empty one, and accessUpdatedAt takes the date of permissions_updatedAt.
    for (const Case& c :
         {Case{"local", "Local", "active", Value(1130), dateValue(40)}, Case{"err900", "", "deleted", Value(), Value()},
          Case{"err7", "", "deleted", Value(7), Value()}}) {
        // ScopeKits are looked up by kitID, and exactly one per kit is required; the assertion
        // also keeps front() from reading an empty vector.
        const std::vector<GraphObject*> found = graph->fetchEqual("ScopeKit", "kitID", c.kit);
        ASSERT_EQ(found.size(), 1u) << c.kit;
        const GraphObject* scopeKit = found.front();
        EXPECT_EQ(text(scopeKit, "name"), c.name) << c.kit;
        EXPECT_EQ(text(scopeKit, "status"), c.status) << c.kit;
        EXPECT_EQ(scopeKit->value("syncError"), c.syncError) << c.kit;
        EXPECT_EQ(scopeKit->value("accessUpdatedAt"), c.accessUpdatedAt) << c.kit;
        EXPECT_EQ(scopeKit->value("useVersion"), Value(0)) << c.kit;
        EXPECT_EQ(text(scopeKit->object("scope"), "id"), "team_t1") << c.kit;
    }
    const std::vector<GraphObject*> versions = graph->fetchEqual("KitVersion", "kitID", "local");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(text(versions.front(), "scopeID"), "team_t1");
    // This identifier and the two statuses below have no source in the graph; the step supplies
    // them itself.
    EXPECT_EQ(text(versions.front(), "versionIdentifier"), "0.0");
    EXPECT_EQ(text(versions.front(), "installStatus"), "new");
    EXPECT_EQ(text(versions.front(), "storeStatus"), "inactive");
    // Groups g1 and g2 both belong to local, so its version must lead to two sections.
    EXPECT_EQ(versions.front()->objects("sections").size(), 2u);

    // Of three source members, the two on local are identical and both survive, so the step does
    // not merge duplicates. The third has a kitID but no kit relation, and is skipped with a log
    // line instead of failing the migration.
    const std::vector<GraphObject*> members = all(*graph, "KitMember");
    ASSERT_EQ(members.size(), 2u);
    // Comparing pointers shows that the members share one kit object and did not each get their
    // own.
    EXPECT_EQ(members[0]->object("kit"), members[1]->object("kit"));
    EXPECT_EQ(text(members[0]->object("kit"), "kitID"), "local");
    EXPECT_EQ(text(members[0]->object("account"), "id"), "u1");
    EXPECT_EQ(loggedCount("Skipping kit member with no kit: "), 1u);
}

// Here 900 becomes 0, not null as on a ScopeKit, and any test of this reset needs a neighbour such
// as g2, whose 901 must stay.
TEST_F(Step17, SectionsAssetsAndItemsClearError900) {
    const auto graph = migrate(17, kKits);
    EXPECT_EQ(byID(*graph, "Section", "g1")->value("syncError"), Value(0));
    EXPECT_EQ(byID(*graph, "Section", "g2")->value("syncError"), Value(901));
    EXPECT_EQ(byID(*graph, "Asset", "a")->value("syncError"), Value(0));
    EXPECT_EQ(byID(*graph, "Asset", "r"), nullptr) << "resource assets end here";
    // i1 has no type in the source and takes "heading" from its displayStyle. i2 spells the style
    // "Heading", which does not match, so it keeps its own type.
    const GraphObject* heading = byID(*graph, "Item", "i1");
    EXPECT_EQ(text(heading, "type"), "heading");
    EXPECT_EQ(heading->value("syncError"), Value(0));
    EXPECT_EQ(text(heading->object("section"), "id"), "g1");
    // The source attribute is groupID; its value now stands under sectionID, next to the relation.
    EXPECT_EQ(text(heading, "sectionID"), "g1");
    EXPECT_EQ(text(heading->object("asset"), "id"), "a");
    EXPECT_EQ(text(byID(*graph, "Item", "i2"), "type"), "asset") << "display styles match in case";

    // The graph has two colours and two meta values, one of each on asset a and on resource asset
    // r. Since r has no successor, its colour and meta value go with it, and each leaves its own
    // log line.
    EXPECT_EQ(all(*graph, "Color").size(), 1u);
    EXPECT_EQ(all(*graph, "AssetMeta").size(), 1u);
    EXPECT_EQ(byID(*graph, "Asset", "a")->objects("colors").size(), 1u);
    EXPECT_TRUE(logged("Skipping color, unable to find asset in destination context"));
    EXPECT_TRUE(logged("Skipping meta value for non CatalogAsset object"));
}

TEST_F(Step17, FailsOnWhatItCannotPlace) {
    // In the last graph the member's relation does lead to kit k, but its kitID says "other". That
    // it fails shows that the kitID text has to match as well, not just the relation.
    for (const char* fixture : {
             // A kit without a space.
             R"([{"entity": "CatalogKit", "attrs": {"id": "k", "joinStatus": "a", "role": "r", "permissions": ""}}])",
             // A kit without a role text.
             R"([{"ref": "s", "entity": "Scope", "attrs": {"id": "s"}},
                 {"entity": "CatalogKit", "attrs": {"id": "k", "joinStatus": "a", "permissions": ""}, "rels": {"scope": "s"}}])",
             // A group without a kit.
             R"([{"entity": "CatalogGroup", "attrs": {"id": "g"}}])",
             // A member of a kit that made no ScopeKit.
             R"([{"ref": "s", "entity": "Scope", "attrs": {"id": "s"}},
                 {"ref": "k", "entity": "CatalogKit", "attrs": {"id": "k", "joinStatus": "a", "role": "r", "permissions": ""}, "rels": {"scope": "s"}},
                 {"ref": "u", "entity": "Account", "attrs": {"id": "u"}},
                 {"entity": "KitMember", "attrs": {"kitID": "other"}, "rels": {"kit": "k", "account": "u"}}])",
         }) {
        EXPECT_TRUE(failsWithMigrationFailed(17, json::parse(fixture))) << fixture;
    }
    // Only the last graph has a member, so this line must come from it. The recorded log spans
    // every migration of a test, which is why it can be checked after the loop.
    EXPECT_TRUE(logged("Missing attributes for kit member"));
}

}  // namespace
}  // namespace plimo::test
