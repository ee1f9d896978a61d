/*
 * Checks the step into model 20 and, in the last test, the inferred steps into 18, 19 and 16. For
 * step 20 it follows three decisions: which assets and items are dropped, whether a meta value is
 * stored as text or as binary data, and which of several Meta rows with the same identity wins.
 * Each test builds its own graph, migrates it and compares the rows read back from the destination
 * store. The last one relies on step() in the fixture, which falls back to the inferrer when the
 * registry has no step for the pair.
 */
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"

#include "PlimoCore/Models/ModelDefinition.hpp"

#include "tests/PlimoCore/Models/Migrations/StepFixture.hpp"

namespace plimo::test {
namespace {

using Step20 = StepFixture;

// An asset goes when its type is null, or when it is COLOR and no colour belongs to it. The asset
// typed "color" stays, so the comparison respects case.
TEST_F(Step20, DropsUntypedAndColourlessAssetsWithTheirItems) {
    const json fixture = json::parse(R"([
        {"ref": "color", "entity": "Asset", "attrs": {"id": "color", "type": "COLOR"}},
        {"ref": "lower", "entity": "Asset", "attrs": {"id": "lower", "type": "color"}},
        {"ref": "png", "entity": "Asset", "attrs": {"id": "png", "type": "PNG"}},
        {"ref": "untyped", "entity": "Asset", "attrs": {"id": "untyped", "type": null}},
        {"entity": "Item", "attrs": {"id": "i-color"}, "rels": {"asset": "color"}},
        {"entity": "Item", "attrs": {"id": "i-untyped"}, "rels": {"asset": "untyped"}},
        {"entity": "Item", "attrs": {"id": "i-png"}, "rels": {"asset": "png"}},
        {"entity": "Item", "attrs": {"id": "i-heading", "type": "heading"}}
    ])");
    const auto graph = migrate(20, fixture);
    std::set<std::string> assets;
    for (const GraphObject* asset : all(*graph, "Asset")) {
        assets.insert(text(asset, "id"));
    }
    EXPECT_EQ(assets, (std::set<std::string>{"lower", "png"}));
    std::set<std::string> items;
    for (const GraphObject* item : all(*graph, "Item")) {
        items.insert(text(item, "id"));
    }
    // An item falls only with an asset it points to: i-heading never had one and stays, while
    // i-color and i-untyped account for the two log lines.
    EXPECT_EQ(items, (std::set<std::string>{"i-png", "i-heading"}));
    EXPECT_EQ(loggedCount("Skipping item because it's asset was not migrated"), 2u);
    EXPECT_TRUE(logged("Not migrating color asset becuase it has no colors"));
    EXPECT_EQ(text(byID(*graph, "Item", "i-png")->object("asset"), "id"), "png");
}

// Text that parses as a JSON object or array moves to "data" as bytes, and stringValue is then
// null; other text stays in stringValue, and data is null.
TEST_F(Step20, MetaValuesKeepObjectsArraysAndNumbersWhole) {
    struct Case {
        const char* value;
        const char* data;  // nullptr: the entry keeps its text
    };
    // Numbers pass through double precision: 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, and comes out ending in 992, while 16777217, too fine for a float, is unchanged. Keys
    // come out sorted, so d precedes n. 42 and "quoted" are valid JSON too, but neither object nor
    // array, so they remain text.
    const std::vector<Case> cases = {
        {R"({"a":1})", R"({"a":1})"},
        {"[1,2]", "[1,2]"},
        {R"({"big":9007199254740993,"n":16777217,"d":0.1})", R"({"big":9007199254740992,"d":0.1,"n":16777217})"},
        {R"([["x"],{"b":[true,null]}])", R"([["x"],{"b":[true,null]}])"},
        {"plain text", nullptr},
        {"42", nullptr},
        {R"("quoted")", nullptr},
    };
    json fixture = json::array({{{"ref", "a"}, {"entity", "Asset"}, {"attrs", {{"id", "a"}, {"type", "PNG"}}}}});
    for (const Case& c : cases) {
        // The input text doubles as the key, so each result can be found by its case; this needs
        // the inputs to be distinct.
        fixture.push_back(
            {{"entity", "AssetMeta"}, {"attrs", {{"key", c.value}, {"value", c.value}}}, {"rels", {{"asset", "a"}}}});
    }
    fixture.push_back({{"entity", "AssetMeta"}, {"attrs", {{"key", "absent"}}}, {"rels", {{"asset", "a"}}}});
    const auto graph = migrate(20, fixture);

    std::map<std::string, const GraphObject*> entries;
    for (const GraphObject* entry : all(*graph, "AssetMeta")) {
        entries[text(entry, "key")] = entry;
    }
    EXPECT_EQ(entries.size(), cases.size()) << "an entry without a value is dropped";
    for (const Case& c : cases) {
        // at() throws when the key is missing, so a lost entry ends the test here instead of
        // adding an empty one to the map.
        const GraphObject* entry = entries.at(c.value);
        if (c.data == nullptr) {
            EXPECT_EQ(text(entry, "stringValue"), c.value);
            EXPECT_TRUE(entry->value("data").isNull()) << c.value;
        } else {
            // binary() gives a null pointer when the value holds no bytes, hence the assertion
            // before the dereference.
            const Binary* data = entry->value("data").binary();
            ASSERT_NE(data, nullptr) << c.value;
            EXPECT_EQ(std::string(data->begin(), data->end()), c.data);
            EXPECT_TRUE(entry->value("stringValue").isNull()) << c.value;
        }
        EXPECT_EQ(text(entry->object("asset"), "id"), "a");
    }
}

// Group and key together identify a row: "second" repeats AppState/k and is dropped, while "third"
// shares only the key and stays.
TEST_F(Step20, KeepsTheFirstMetaRowOfAGroupAndKey) {
    const json fixture = json::parse(R"([
        {"entity": "Meta", "attrs": {"group": "AppState", "key": "k", "value": "first"}},
        {"entity": "Meta", "attrs": {"group": "AppState", "key": "k", "value": "second"}},
        {"entity": "Meta", "attrs": {"group": "Other", "key": "k", "value": "third"}}
    ])");
    const auto graph = migrate(20, fixture);
    std::vector<std::string> values;
    for (const GraphObject* entry : all(*graph, "Meta")) {
        values.push_back(text(entry, "value"));
    }
    EXPECT_EQ(values, (std::vector<std::string>{"first", "third"}));
}

TEST_F(Step20, InferredStepsCarrySameNamedValuesAndStartNewOnesAtDefaults) {
    const json fixture = json::parse(R"([
        {"ref": "a", "entity": "Asset", "attrs": {"id": "a", "name": "Logo", "type": "PNG", "createdAt": {"$date": 3}}},
        {"entity": "Item", "attrs": {"id": "i", "displayOrder": 2.5}, "rels": {"asset": "a"}},
        {"entity": "KitVersion", "attrs": {"kitID": "k", "versionNumber": 4}}
    ])");
    for (const int to : {18, 19}) {
        // A registered step would take precedence in step(), so this makes sure the inferred path
        // is the one being tested.
        EXPECT_EQ(steps_.step(to - 1, to), nullptr) << "step " << to << " has no policies of its own";
        const auto graph = migrate(to, fixture);
        const GraphObject* asset = byID(*graph, "Asset", "a");
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(text(asset, "name"), "Logo");
        EXPECT_EQ(asset->value("createdAt"), dateValue(3));
        EXPECT_EQ(byID(*graph, "Item", "i")->object("asset"), asset);
        EXPECT_EQ(byID(*graph, "Item", "i")->value("displayOrder"), Value(2.5));
        EXPECT_EQ(all(*graph, "KitVersion").front()->value("versionNumber"), Value(4));
        // The fixture sets no storeStatus, so "inactive" can only be a default.
        EXPECT_EQ(all(*graph, "KitVersion").front()->value("storeStatus"), Value("inactive"));
    }
    const auto graph16 = migrate(16, json::parse(R"([
        {"ref": "k", "entity": "CatalogKit", "attrs": {"id": "k"}},
        {"entity": "CatalogItem", "attrs": {"id": "i"}, "rels": {"kit": "k"}}
    ])"));
    // displayStyle is not set in the source graph and has no default text, so it reads as null,
    // while the kit relation is carried over.
    EXPECT_TRUE(byID(*graph16, "CatalogItem", "i")->value("displayStyle").isNull());
    EXPECT_EQ(text(byID(*graph16, "CatalogItem", "i")->object("kit"), "id"), "k");
}

}  // namespace
}  // namespace plimo::test
