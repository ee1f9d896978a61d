/*
 * Migrates a catalog graph of model 14 to model 15 and reads the destination store back to see
 * what became of each row. Three tests run the step on the same constant graph, each in a fresh
 * fixture with its own stores, and look at one part of the result: kits and groups, catalog assets
 * with their items, or resource assets with theirs. The rows depend on each other through their
 * relations, so changing a kit or group can move the expected values of the assets below it. The
 * last test uses small graphs of its own, for input that makes the step fail and for a graph
 * without the grid entry.
 */
#include "tests/PlimoCore/Models/Migrations/StepFixture.hpp"

namespace plimo::test {
namespace {

using Step15 = StepFixture;

// A "ref" names a row so that the "rels" of other rows can point to it; rows that nothing points
// to have none. Group gB stands before gA on purpose of the order check: the expected displayOrder
// is 0 for gA and 1 for gB, so it cannot be the order of the rows here.
const json kCatalog15 = json::parse(R"([
    {"ref": "s", "entity": "Scope", "attrs": {"id": "team_t1"}},
    {"ref": "k1", "entity": "CatalogKit", "attrs": {"id": "k1", "status": "archived", "permissions": "view, edit,create_assets", "syncError": 900}, "rels": {"scope": "s"}},
    {"ref": "k2", "entity": "CatalogKit", "attrs": {"id": "k2", "status": "deleted", "permissions": "create_collection,edit_assets"}, "rels": {"scope": "s"}},
    {"ref": "k3", "entity": "CatalogKit", "attrs": {"id": "k3", "status": "active", "permissions": " ", "role": "collaborator"}, "rels": {"scope": "s"}},
    {"ref": "k4", "entity": "CatalogKit", "attrs": {"id": "k4", "status": "active", "role": "owner"}, "rels": {"scope": "s"}},
    {"ref": "gB", "entity": "CatalogGroup", "attrs": {"id": "gB", "name": "B", "kitID": "k1", "status": "inactive", "hasUpdates": false}, "rels": {"kit": "k1"}},
    {"ref": "gA", "entity": "CatalogGroup", "attrs": {"id": "gA", "name": "A", "kitID": "k1", "status": "active", "hasUpdates": false, "syncError": 901}, "rels": {"kit": "k1"}},
    {"entity": "CatalogGroup", "attrs": {"id": "g-kept", "name": "C", "kitID": "k1", "status": "archived", "hasUpdates": true, "lastSync": {"$date": 5}}, "rels": {"kit": "k1"}},
    {"entity": "CatalogGroup", "attrs": {"id": "g-unsynced", "kitID": "k1", "status": "archived", "hasUpdates": true}, "rels": {"kit": "k1"}},
    {"entity": "CatalogGroup", "attrs": {"id": "g-clean", "kitID": "k1", "status": "deleted", "hasUpdates": false, "lastSync": {"$date": 5}}, "rels": {"kit": "k1"}},
    {"ref": "jpeg", "entity": "CatalogAsset", "attrs": {"id": "a-jpeg", "status": "active", "type": "public.jpeg", "groupID": "gA", "hasUpdates": false, "createdAt": {"$date": 100}, "lastSync": {"$date": 150}, "createdBy": "u1"}, "rels": {"group": "gA"}},
    {"entity": "CatalogAsset", "attrs": {"id": "a-new", "status": "active", "type": "public.png", "groupID": "gA", "hasUpdates": true, "createdAt": {"$date": 200}, "syncError": 900}, "rels": {"group": "gA"}},
    {"entity": "CatalogAsset", "attrs": {"id": "a-archived", "status": "archived", "type": "public.png", "groupID": "gA", "hasUpdates": false}, "rels": {"group": "gA"}},
    {"entity": "CatalogAsset", "attrs": {"id": "a-inactive-group", "status": "active", "type": "public.png", "groupID": "gB", "hasUpdates": false}, "rels": {"group": "gB"}},
    {"entity": "CatalogAsset", "attrs": {"id": "a-mime", "status": "active", "type": "image/png", "hasUpdates": false}, "rels": {"group": "gA"}},
    {"entity": "CatalogAsset", "attrs": {"id": "a-deleted", "status": "deleted", "type": "public.png", "hasUpdates": true}, "rels": {"group": "gA"}},
    {"entity": "CatalogAsset", "attrs": {"id": "a-nogroup", "status": "active", "type": "public.png", "hasUpdates": false}},
    {"ref": "rk", "entity": "ResourceKit", "attrs": {"id": "rk"}},
    {"ref": "rg", "entity": "ResourceGroup", "attrs": {"id": "rg", "version": 2}, "rels": {"kit": "rk"}},
    {"ref": "ra", "entity": "ResourceAsset", "attrs": {"id": "ra", "type": "com.plimo.color", "displayOrder": 4}, "rels": {"group": "rg", "kit": "rk"}},
    {"entity": "ResourceAsset", "attrs": {"id": "ra-bad", "type": "color"}, "rels": {"group": "rg"}},
    {"entity": "Color", "attrs": {"name": "catalog"}, "rels": {"asset": "jpeg"}},
    {"entity": "Color", "attrs": {"name": "resource"}, "rels": {"asset": "ra"}},
    {"entity": "Meta", "attrs": {"key": "grid_column_count", "value": "5"}}
])");

// Kits are compared field by field, groups as one map, so a group that should have been dropped
// also fails the test.
TEST_F(Step15, KitsAndGroupsTakeTheirStatusPermissionsAndOrder) {
    const auto graph = migrate(15, kCatalog15);

    struct KitCase {
        const char* id;
        const char* status;
        std::set<std::string> permissions;
    };
    // k1 shows that the blank after a comma is tolerated: "view, edit,create_assets" ends as view,
    // edit_content and change_own_status. k2 has no view in its text and gains none. k3 has a
    // blank text and the role collaborator, and gets four words; k4 has no text at all and gets
    // two, although its role is owner.
    for (const KitCase& c : {KitCase{"k1", "active", {"view", "edit_content", "change_own_status"}},
                             KitCase{"k2", "deleted", {"edit_content", "change_own_status"}},
                             KitCase{"k3", "active", {"view", "view_all_content", "change_own_status", "edit_content"}},
                             KitCase{"k4", "active", {"view", "change_own_status"}}}) {
        const GraphObject* kit = byID(*graph, "CatalogKit", c.id);
        ASSERT_NE(kit, nullptr) << c.id;
        EXPECT_EQ(text(kit, "status"), c.status) << c.id;
        // words() splits at commas without trimming and returns a set, so order and repeats in the
        // stored text do not matter, but a blank left beside a word does.
        EXPECT_EQ(words(text(kit, "permissions")), c.permissions) << c.id;
    }
    // A syncError of 900 is reset to 0, while the 901 of group gA, checked further down, stays.
    EXPECT_EQ(byID(*graph, "CatalogKit", "k1")->value("syncError"), Value(0));

    // Maps each id to "status@displayOrder". Of the three groups that are archived or deleted in
    // the source, only g-kept arrives, as deleted: it has both updates and a lastSync. g-unsynced
    // lacks the lastSync and g-clean has no updates.
    std::map<std::string, std::string> groups;
    for (const GraphObject* group : all(*graph, "CatalogGroup")) {
        groups[text(group, "id")] = text(group, "status") + "@" + group->value("displayOrder").description();
    }
    EXPECT_EQ(groups,
              (std::map<std::string, std::string>{{"gA", "active@0"}, {"gB", "active@1"}, {"g-kept", "deleted@2"}}));
    EXPECT_EQ(byID(*graph, "CatalogGroup", "gA")->value("syncError"), Value(901));
    // The graph has a single Meta row, so front() is the grid_column_count entry, which goes in as
    // "5".
    EXPECT_EQ(text(all(*graph, "Meta").front(), "value"), "1");
}

// Four of the seven catalog assets arrive, and each must have a CatalogItem with the same id.
TEST_F(Step15, AssetsGetTypeWordsAndCatalogItems) {
    const auto graph = migrate(15, kCatalog15);

    std::set<std::string> ids;
    for (const GraphObject* asset : all(*graph, "CatalogAsset")) {
        ids.insert(text(asset, "id"));
    }
    EXPECT_EQ(ids, (std::set<std::string>{"a-jpeg", "a-new", "a-archived", "a-inactive-group"}));
    // loggedCount() matches the start of a line, so 1 means that one asset, and no other, was
    // turned away for this reason. a-mime fails on "image/png", where the others carry names like
    // "public.png"; a-nogroup has no group relation.
    EXPECT_EQ(loggedCount("Found invalid type during Asset migration type conversion: a-mime"), 1u);
    EXPECT_EQ(loggedCount("Skipping asset migration because the asset group is not available"), 1u);

    const GraphObject* jpeg = byID(*graph, "CatalogAsset", "a-jpeg");
    EXPECT_EQ(text(jpeg, "type"), "JPG");
    // The source asset names neither kit nor scope. Both values agree with what its group leads
    // to: gA belongs to k1, and k1 to team_t1.
    EXPECT_EQ(text(jpeg, "sourceKitID"), "k1");
    EXPECT_EQ(text(jpeg, "fileHash"), "");
    // a-jpeg has a lastSync and no updates; a-new, checked below, has updates and no lastSync, and
    // counts as new.
    EXPECT_EQ(jpeg->value("isFileNew"), Value(false));
    EXPECT_EQ(text(jpeg->object("scope"), "id"), "team_t1");
    EXPECT_EQ(byID(*graph, "CatalogAsset", "a-new")->value("isFileNew"), Value(true));
    EXPECT_EQ(byID(*graph, "CatalogAsset", "a-new")->value("syncError"), Value(0));
    EXPECT_EQ(jpeg->objects("colors").size(), 1u);

    struct ItemCase {
        const char* id;
        const char* status;
        Value groupID;
        const char* group;
        bool hasUpdates;
        Value order;
    };
    // a-new was created at 200 and a-jpeg at 100, so they take orders 0 and 1 in gA. a-archived
    // becomes trashed and loses its groupID but keeps the group relation. a-inactive-group loses
    // both, because gB is inactive. These last two go from hasUpdates false to true.
    for (const ItemCase& c : {
             ItemCase{"a-jpeg", "<none>", "gA", "gA", false, 1},
             ItemCase{"a-new", "<none>", "gA", "gA", true, 0},
             ItemCase{"a-archived", "trashed", Value(), "gA", true, 0},
             ItemCase{"a-inactive-group", "<none>", Value(), "<none>", true, 0},
         }) {
        const GraphObject* item = byID(*graph, "CatalogItem", c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(text(item, "status"), c.status) << c.id;
        EXPECT_EQ(item->value("groupID"), c.groupID) << c.id;
        EXPECT_EQ(text(item->object("group"), "id"), c.group) << c.id;
        EXPECT_EQ(item->value("hasUpdates"), Value(c.hasUpdates)) << c.id;
        EXPECT_EQ(text(item->object("kit"), "id"), "k1") << c.id;
        EXPECT_EQ(text(item, "type"), "asset") << c.id;
        // Order is compared only for items that kept a groupID; for the other two rows the order
        // in the table has no effect.
        if (!c.groupID.isNull()) {
            EXPECT_EQ(item->value("displayOrder"), c.order) << c.id << ": the newer item first";
        }
    }
    EXPECT_EQ(byID(*graph, "CatalogItem", "a-jpeg")->value("lastSync"), dateValue(150));
    EXPECT_TRUE(byID(*graph, "CatalogItem", "a-new")->value("lastSync").isNull());
}

// "com.plimo.color" is a type the step can convert, while the bare "color" of ra-bad is not, so
// that asset is logged and left out.
TEST_F(Step15, ResourceAssetsGetResourceItems) {
    const auto graph = migrate(15, kCatalog15);
    const GraphObject* asset = byID(*graph, "ResourceAsset", "ra");
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(text(asset, "type"), "COLOR");
    EXPECT_EQ(byID(*graph, "ResourceAsset", "ra-bad"), nullptr);
    EXPECT_TRUE(logged("Found invalid type during RA migration type conversion: ra-bad"));
    const GraphObject* item = byID(*graph, "ResourceItem", "ra");
    ASSERT_NE(item, nullptr);
    // Both pointers come from the same graph, so equality shows that the item is tied to this very
    // asset and not to a copy.
    EXPECT_EQ(item->object("asset"), asset);
    EXPECT_EQ(item->value("displayOrder"), Value(4));
    EXPECT_EQ(text(item->object("group"), "id"), "rg");
    EXPECT_EQ(text(item->object("kit"), "id"), "rk");
    // One colour hangs on a catalog asset and one on a resource asset; both come through this
    // step.
    EXPECT_EQ(all(*graph, "Color").size(), 2u);
}

TEST_F(Step15, FailsOnAKitOrGroupItCannotRead) {
    // Each graph is a single row: a kit with nothing but an id, a group without a status, and a
    // group whose hasUpdates is an explicit null.
    for (const char* fixture : {
             R"([{"entity": "CatalogKit", "attrs": {"id": "k"}}])",
             R"([{"entity": "CatalogGroup", "attrs": {"id": "g", "hasUpdates": true}}])",
             R"([{"entity": "CatalogGroup", "attrs": {"id": "g", "status": "active", "hasUpdates": null}}])",
         }) {
        EXPECT_TRUE(failsWithMigrationFailed(15, json::parse(fixture))) << fixture;
    }
    const auto graph = migrate(15, json::parse(R"([{"entity": "Meta", "attrs": {"key": "other", "value": "2"}}])"));
    EXPECT_EQ(all(*graph, "Meta").size(), 1u) << "no grid_column_count entry is made";
}

}  // namespace
}  // namespace plimo::test
