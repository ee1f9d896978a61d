/*
 * Checks the JSON objects that the local API builds from spaces, kits, versions, sections and
 * assets. The fixture supplies a space, a kit and its draft; each test changes model fields and
 * compares the whole object or chosen keys. The last tests cover sketchObjectJSON(), which gives
 * an object for design-tool assets and for colours that have their values, and nothing for the
 * others tried. For a colour that call also writes: it stores a sync ID, so those tests look at
 * the saved state as well.
 */
#include "PlimoCore/LocalAPI/APIJSON.hpp"

#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

class APIJSON : public KitFixture {
protected:
    // A design-tool asset of `type` named `name` in the draft, with `meta` entries.
    std::shared_ptr<Item> designItem(const std::string& id, AssetType type, const std::string& name,
                                     const nlohmann::json::object_t& meta = {}) {
        auto item = placeAsset(*draft, id, name, type);
        // setMetaValue() takes the value first and the key second, the reverse of the map's order.
        for (const auto& [key, value] : meta) {
            item->asset()->setMetaValue(value, key);
        }
        return item;
    }
    std::shared_ptr<Item> colorItem(const std::string& id, bool withColor = true) {
        auto item = placeAsset(*draft, id, "Red", AssetType::color);
        item->asset()->setFileHash("c0ffee");
        // Without this part the asset has the colour type but no Color object, the case in which
        // sketchObjectJSON() gives nothing.
        if (withColor) {
            auto color = main().insertNewObject<Color>(Color::entityName);
            color->setHue(12.5f);
            color->setSaturation(0.1f);
            color->setBrightness(100);
            color->setAlpha(50);
            // Ties the colour to the asset; the values are reached through this relation.
            color->setAsset(item->asset());
        }
        return item;
    }
};

TEST_F(APIJSON, SpacesKitsVersionsAndSections) {
    space->setName("Team");
    space->setPermissions("edit,create_kit");
    EXPECT_EQ(apiJSON(*space), (nlohmann::json{{"id", "S1"}, {"name", "Team"}, {"can_edit", true}}))
        << "no avatar, no key";
    space->setPermissions("create_kits");
    space->setAvatarURL("https://example.com/a.png");
    EXPECT_EQ(
        apiJSON(*space),
        (nlohmann::json{{"id", "S1"}, {"name", "Team"}, {"can_edit", false}, {"avatar", "https://example.com/a.png"}}))
        << "whole words of the permission list";

    // The kit answers can_edit true while its space has just answered false, so neither answer can
    // stand in for the other.
    kit->setName("Icons");
    kit->setUseVersion(3);
    EXPECT_EQ(apiJSON(*kit), (nlohmann::json{{"kit_uuid", "K1"},
                                             {"space_id", "S1"},
                                             {"is_resource", false},
                                             {"name", "Icons"},
                                             {"use_version", 3},
                                             {"can_edit", true}}));

    // The draft is version 0 and is labelled "Shared Draft"; the released version below shows the
    // identifier set on it.
    EXPECT_EQ(apiJSON(*draft), (nlohmann::json{{"kit_uuid", "K1"},
                                               {"version", 0},
                                               {"notes", ""},
                                               {"is_synced", false},
                                               {"version_identifier", "Shared Draft"}}));
    auto released = makeVersion("K1", 2);
    released->setVersionIdentifier("2.0");
    released->setNotes("Fixes");
    released->setItemsToken("t");
    EXPECT_EQ(apiJSON(*released), (nlohmann::json{{"kit_uuid", "K1"},
                                                  {"version", 2},
                                                  {"notes", "Fixes"},
                                                  {"is_synced", true},
                                                  {"version_identifier", "2.0"}}));

    auto section = makeSection(*draft, "SEC", 20);
    // A name of blanks counts as no name and is replaced by the placeholder.
    section->setName("  ");
    EXPECT_EQ(
        apiJSON(*section),
        (nlohmann::json{
            {"uuid", "SEC"}, {"kit_uuid", "K1"}, {"version", 0}, {"name", "Untitled Section"}, {"display_order", 20}}));
    // The order may be a fraction and must not be rounded. nlohmann::json compares integers and
    // reals by value, so the 20 above does not pin which number type is written.
    section->setDisplayOrder(2.5);
    EXPECT_EQ(apiJSON(*section)["display_order"], 2.5);
}

// The object mixes fields of the asset and of the item that places it: the uuid is the asset's,
// "asset-I1", while display_order 30 is the item's and 7 belongs to its section.
TEST_F(APIJSON, TheBaseObjectOfAnAsset) {
    auto section = makeSection(*draft, "SEC", 7);
    auto placed = placeAsset(*draft, "I1", "Logo", AssetType::png, section);
    placed->setDisplayOrder(30);
    // Stored as text and handed out as text under hashing_version.
    placed->asset()->setMetaValue("3", AssetMeta::Key::sketchFormatVersion);
    EXPECT_EQ(apiJSON(*placed->asset(), *placed), (nlohmann::json{{"uuid", "asset-I1"},
                                                                  {"name", "Logo"},
                                                                  {"display_order", 30},
                                                                  {"can_edit", true},
                                                                  {"type", "PNG"},
                                                                  {"hashing_version", "3"},
                                                                  {"kit_uuid", "K1"},
                                                                  {"section_uuid", "SEC"},
                                                                  {"section_display_order", 7}}));

    auto released = makeVersion("K1", 1);
    // Placed without a section, so both section keys must be left out, not written as null.
    auto loose = placeAsset(*released, "I2", "Old", AssetType::png);
    loose->asset()->setType("WEBP");
    const nlohmann::json object = apiJSON(*loose->asset(), *loose);
    EXPECT_EQ(object["can_edit"], false) << "a released version is never edited";
    EXPECT_EQ(object["type"], "") << "a word that names no type";
    // Absence is checked with contains(), because [] on a const object requires the key to exist.
    EXPECT_FALSE(object.contains("section_uuid"));
    EXPECT_FALSE(object.contains("section_display_order"));
    EXPECT_FALSE(object.contains("hashing_version"));
}

// original_name is the stored path unchanged, and name is that path with its last part replaced by
// the item's current name. "Icons/Arrows/Left" for an item called "Right" gives
// "Icons/Arrows/Right". In "Icons/" the last part is empty, so the name is simply added after the
// slash, and empty parts in the middle are kept. Without a path both are the item's name.
TEST_F(APIJSON, DesignObjectsRebuildTheirNameOnTheirPath) {
    struct Case {
        std::optional<std::string> path;
        std::string originalName;
        std::string name;
    };
    const Case cases[] = {
        {"Icons/Arrows/Left", "Icons/Arrows/Left", "Icons/Arrows/Right"},
        {"Left", "Left", "Right"},
        {"/Left", "/Left", "/Right"},
        {"Icons/", "Icons/", "Icons/Right"},
        {"Icons//Left", "Icons//Left", "Icons//Right"},
        {std::nullopt, "Right", "Right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.value_or("no path"));
        nlohmann::json::object_t meta = {{"external_id", "SYNC"}, {"external_hash", "H"}};
        // Left out of the meta entries altogether for the row without a path, instead of being set
        // to an empty text.
        if (c.path) {
            meta["sketch_pathname"] = *c.path;
        }
        // The rows share one draft, so both names go into the id to keep it different for each
        // row.
        const auto item = designItem("I-" + c.name + c.originalName, AssetType::skSymbol, "Right", meta);
        const auto object = sketchObjectJSON(*item);
        ASSERT_TRUE(object);
        EXPECT_EQ((*object)["original_name"], c.originalName);
        EXPECT_EQ((*object)["name"], c.name);
        EXPECT_EQ((*object)["sync_id"], "SYNC");
        EXPECT_EQ((*object)["hash"], "H");
        EXPECT_EQ((*object)["type"], "SKETCH_SYMBOL");
    }
    // With no meta entries the object is still built, but the sync_id and hash keys are missing.
    const auto bare = sketchObjectJSON(*designItem("I-bare", AssetType::skLayerStyle, "Shadow"));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->contains("sync_id"));
    EXPECT_FALSE(bare->contains("hash"));
}

TEST_F(APIJSON, AColourGetsOneSyncIDSavedAtOnce) {
    const auto item = colorItem("C1");
    // Saves the fixture's own changes first, so that hasChanges() below can speak only for what
    // sketchObjectJSON() did.
    main().save();
    const auto first = sketchObjectJSON(*item);
    ASSERT_TRUE(first);
    const std::string syncID = (*first)["sync_id"];
    // 36 characters is the length of a UUID written with its hyphens, and the next check requires
    // upper case.
    EXPECT_EQ(syncID.size(), 36u);
    EXPECT_EQ(syncID, uppercased(syncID));
    // A colour's hash is the asset's file hash, set in colorItem(), whereas design objects take
    // theirs from the external_hash entry.
    EXPECT_EQ((*first)["hash"], "c0ffee");
    // The saturation was set as 0.1f, which widens to about 0.1000000015 and would not equal 0.1.
    // The number therefore has to be written in the float's short decimal form.
    EXPECT_EQ((*first)["color"],
              (nlohmann::json{{"hue", 12.5}, {"saturation", 0.1}, {"brightness", 100}, {"alpha", 50}}));
    EXPECT_FALSE(main().hasChanges()) << "saved at once";
    // A new id on each call would break the match with an object that was synced under the first
    // one.
    EXPECT_EQ((*sketchObjectJSON(*item))["sync_id"], syncID) << "the same id on every later call";
}

TEST_F(APIJSON, OnlyColoursAndDesignObjectsHaveAnObject) {
    EXPECT_FALSE(sketchObjectJSON(*colorItem("C-empty", false))) << "a colour without colours";
    EXPECT_FALSE(sketchObjectJSON(*placeAsset(*draft, "P", "Photo", AssetType::png)));
    EXPECT_FALSE(sketchObjectJSON(*placeAsset(*draft, "V", "Vector", AssetType::svg)));
    // The text style type tried here gives no object, although the list below has a name for
    // Sketch text styles; the two are different types.
    EXPECT_FALSE(sketchObjectJSON(*placeAsset(*draft, "T", "Body", AssetType::textStyle)));
    EXPECT_FALSE(sketchObjectJSON(*makeItem(*draft, "H", ItemType::heading)));
    // The comparison is of vectors, so the order of the names counts too.
    EXPECT_EQ(sketchObjectTypeNames(),
              (std::vector<std::string>{"SKETCH_TEXT_STYLE", "SKETCH_LAYER_STYLE", "SKETCH_SYMBOL", "COLOR"}));
}

}  // namespace
}  // namespace plimo::test
