/*
 * Tests how items are read from server records and written back for a push. A record goes through
 * Item::insertOrUpdate, which finds or creates the item by id and version, or straight to update()
 * on an item at hand. Both can refuse data: the first when the record names no usable item, the
 * second when local changes are newer. The fixture supplies kit K1 with its draft, version 0, and
 * at(n), which is n seconds after 2020-09-13 12:26:40 UTC.
 */
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"

#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

using json = nlohmann::json;

// The records are complete and valid as built, so a test changes or erases just the field it is
// about.
class ItemJSONTest : public KitFixture {
protected:
    // A record of asset item `id` in the draft of K1, changed at `updated` (at(0)).
    static json record(const json& id, const std::string& updated = "2020-09-13 12:26:40.000000") {
        return {{"uuid", id},
                {"version", 0},
                {"kit_uuid", "K1"},
                {"type", "asset"},
                {"status", "active"},
                {"section_uuid", "G1"},
                {"display_order", 20},
                {"date_added", "2020-09-13 12:00:00.000000"},
                {"date_updated", updated},
                {"data",
                 {{"content", "  A note\n"},
                  {"display_size", 2},
                  {"display_style", "fit"},
                  {"background_color", "#ffffff"}}}};
    }

    static json assetRecord(const std::string& id) {
        return {{"uuid", id},
                {"type", "PNG"},
                {"space_id", "S1"},
                {"name", "Logo"},
                {"file_id", "F-" + id},
                {"file_hash", "hash-" + id},
                {"date_updated", "2020-09-13 12:26:40.000000"}};
    }

    // An item saved once and then changed locally at at(100).
    std::shared_ptr<Item> locallyChanged() {
        auto item = Item::insertOrUpdate(record("I1"), &main(), false);
        main().save();
        item->setDisplayOrder(99);
        // at(100) is 12:28:20, later than the record's 12:26:40. Together with the hasUpdates flag
        // this makes the local state the newer one.
        item->setUpdatedAt(at(100));
        item->setHasUpdates(true);
        return item;
    }
};

// The section is made first because the link is set while the record is read. The blanks around
// the content are trimmed, and an item that comes from the server has nothing to push, so
// hasUpdates() is false.
TEST_F(ItemJSONTest, ReadsANewItem) {
    auto section = makeSection(*draft, "G1");
    const auto item = Item::insertOrUpdate(record("I1"), &main(), false);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id(), "I1");
    EXPECT_EQ(item->version(), draft);
    EXPECT_EQ(item->kitID(), "K1");
    EXPECT_EQ(item->itemType(), ItemType::asset);
    EXPECT_EQ(item->section(), section);
    EXPECT_EQ(item->sectionID(), "G1");
    EXPECT_EQ(item->displayOrder(), 20);
    EXPECT_EQ(item->content(), "A note");
    EXPECT_EQ(item->displaySize(), 2);
    EXPECT_EQ(item->displayStyle(), "fit");
    EXPECT_EQ(item->backgroundColor(), "#ffffff");
    // The record's 12:00:00 is 26 minutes and 40 seconds, or 1600 seconds, before at(0).
    EXPECT_EQ(item->createdAt(), at(-1600));
    EXPECT_EQ(item->updatedAt(), at(0));
    EXPECT_FALSE(item->hasUpdates());
    EXPECT_TRUE(item->lastSync().has_value());
    // The version number is part of the key: the same id may exist in another version.
    EXPECT_EQ(Item::fetch("I1", 0, &main()), item);
}

// There are three ways to end with no item. Records with a bad uuid, version or kit id are logged
// and counted as refused. An unknown version is logged but not counted. A new item that is already
// deleted, or that lacks a usable type or status, is passed over without a word.
TEST_F(ItemJSONTest, RefusesRecordsThatNameNoUsableItem) {
    struct Case {
        const char* name;
        json record;
        std::vector<std::string> logged;
        std::uint64_t refused;  // counted in the total a sync reports
    };
    json deleted = record("I1");
    deleted["status"] = "deleted";
    json noType = record("I1");
    noType["type"] = 3;
    json noStatus = record("I1");
    noStatus.erase("status");
    json noVersion = record("I1");
    noVersion["version"] = "one";
    json noKit = record("I1");
    noKit["kit_uuid"] = " ";
    // The kit id must be a plain name. One with path characters is treated like a missing id and
    // gives the same log line.
    const auto withKit = [](const char* kitID) {
        json changed = record("I1");
        changed["kit_uuid"] = kitID;
        return changed;
    };
    json otherVersion = record("I1");
    otherVersion["version"] = 4;
    const Case cases[] = {
        {"a blank uuid", record(" "), {"Refused an item record without a usable uuid or version"}, 1},
        {"a version that is no number", noVersion, {"Refused an item record without a usable uuid or version"}, 1},
        {"a new deleted item", deleted, {}, 0},
        {"a type that is no text", noType, {}, 0},
        {"no status", noStatus, {}, 0},
        {"a kit id that is no plain name (decoded)",
         withKit("../K1"),
         {"Unable to insert item I1 without a kit id"},
         1},
        {"no kit id", noKit, {"Unable to insert item I1 without a kit id"}, 1},
        {"a version not in the store", otherVersion, {"Attempt to insert item I1 but the version is not available"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the refused total keep growing over the rounds, so each round compares
        // against its own starting point.
        const std::size_t mark = loggedCount();
        const std::uint64_t before = refusedRecordCount();
        EXPECT_EQ(Item::insertOrUpdate(c.record, &main(), false), nullptr);
        EXPECT_EQ(loggedSince(mark), c.logged);
        EXPECT_EQ(refusedRecordCount() - before, c.refused);
    }
    // A refusal must not leave a half-filled item in the context.
    EXPECT_EQ(PMObject::count<Item>(std::nullopt, &main()), 0U);
}

// The version text "1" is read as the number 1 and finds the item in the released version. Getting
// the same object back shows that the record updated it and made no duplicate.
TEST_F(ItemJSONTest, FindsAnItemByIdAndNumericVersionText) {
    auto released = makeVersion("K1", 1);
    auto existing = makeItem(*released, "A");
    json text = record("A");
    text["version"] = "1";
    EXPECT_EQ(Item::insertOrUpdate(text, &main(), false), existing);
}

// A record older than the local change is ignored unless it is forced or says the item is deleted.
// Differences below a millisecond do not count as older: against a local time of 12:28:20,
// 19.999500 is applied and 19.998000 is not.
TEST_F(ItemJSONTest, LocalChangesWinOverOlderRecordsWithinAMillisecond) {
    struct Case {
        const char* name;
        std::string updated;
        bool force;
        std::string status;
        bool applied;
    };
    const Case cases[] = {
        {"half a millisecond older", "2020-09-13 12:28:19.999500", false, "active", true},
        {"two milliseconds older", "2020-09-13 12:28:19.998000", false, "active", false},
        {"older but forced", "2020-09-13 12:28:19.998000", true, "active", true},
        {"older but deleted", "2020-09-13 12:28:19.998000", false, "deleted", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = locallyChanged();
        json older = record("I1", c.updated);
        older["status"] = c.status;
        item->update(older, c.force);
        // 20 is the record's order and 99 the local one. Applying a record also clears hasUpdates,
        // so the local change is given up and no longer waits to be pushed.
        EXPECT_EQ(item->displayOrder(), c.applied ? 20 : 99);
        EXPECT_EQ(item->hasUpdates(), !c.applied);
        EXPECT_EQ(item->status(), c.applied ? c.status : "active");
        // The next round inserts "I1" again and would otherwise find this changed item.
        main().deleteObject(*item);
        main().save();
    }
}

// Without "date_updated" there is nothing to compare, so even a forced update leaves the item's
// own fields alone. It still clears the sync error, renews the sync time and reads the nested
// asset, which has a date of its own.
TEST_F(ItemJSONTest, WithoutADateOnlyTheBookkeepingAndTheAssetChange) {
    auto item = locallyChanged();
    item->setSyncError(3202);
    const std::optional<Date> synced = item->lastSync();
    json undated = record("I1");
    undated.erase("date_updated");
    undated["display_order"] = 5;
    undated["asset"] = assetRecord("A1");
    item->update(undated, true);
    EXPECT_EQ(item->displayOrder(), 99);
    EXPECT_EQ(item->syncError(), 0);
    // Not a strict comparison, as both syncs may fall on the same clock reading.
    EXPECT_GE(item->lastSync(), synced);
    ASSERT_NE(item->asset(), nullptr);
    EXPECT_EQ(item->assetID(), "A1");
    EXPECT_EQ(item->asset()->name(), "Logo");
}

// Missing fields are handled in two ways. At the top level a missing status becomes "active" and a
// missing order 0. The data fields are left alone when "data" is absent, but once it is present,
// each one it lacks or holds in the wrong type is cleared.
TEST_F(ItemJSONTest, AppliedFieldsAndTheirFallbacks) {
    auto section = makeSection(*draft, "G1");
    auto item = Item::insertOrUpdate(record("I1"), &main(), false);
    json bare = {{"uuid", "I1"},
                 {"version", 0},
                 {"date_updated", "2020-09-13 12:26:41.000000"},
                 {"section_uuid", "  "},
                 {"type", "heading"}};
    // Set by hand so that the fallback to "active" shows as a change.
    item->setStatus("trashed");
    item->update(bare, false);
    EXPECT_EQ(item->status(), "active");
    EXPECT_EQ(item->displayOrder(), 0);
    EXPECT_EQ(item->section(), nullptr);
    EXPECT_EQ(item->sectionID(), std::nullopt);
    EXPECT_EQ(item->itemType(), ItemType::heading);
    EXPECT_EQ(item->content(), "A note");  // no "data": the data fields stay
    EXPECT_EQ(item->displaySize(), 2);

    json emptied = bare;
    // "3" is accepted as a number, the blank content and the style that is no text are cleared,
    // and the background colour goes because the object does not name it.
    emptied["data"] = {{"content", " \n"}, {"display_size", "3"}, {"display_style", 7}};
    emptied["display_order"] = "nan";
    item->update(emptied, false);
    EXPECT_EQ(item->content(), std::nullopt);
    EXPECT_EQ(item->displaySize(), 3);
    EXPECT_EQ(item->displayStyle(), std::nullopt);
    EXPECT_EQ(item->backgroundColor(), std::nullopt);
    EXPECT_EQ(item->displayOrder(), 0);  // NaN reads as 0
}

// The section is looked up within the item's own version, so the G1 of version 1 is not linked to
// a draft item. The id is kept although the link is empty.
TEST_F(ItemJSONTest, ASectionThatHasNotArrivedLeavesOnlyItsID) {
    auto released = makeVersion("K1", 1);
    makeSection(*released, "G1");  // same id, another version
    const auto item = Item::insertOrUpdate(record("I1"), &main(), false);
    EXPECT_EQ(item->sectionID(), "G1");
    EXPECT_EQ(item->section(), nullptr);
}

TEST_F(ItemJSONTest, TheNestedAsset) {
    json withAsset = record("I1");
    withAsset["asset_uuid"] = "A1";
    withAsset["asset"] = assetRecord("A1");
    const auto item = Item::insertOrUpdate(withAsset, &main(), false);
    ASSERT_NE(item->asset(), nullptr);
    EXPECT_EQ(item->asset()->id(), "A1");
    EXPECT_EQ(item->asset()->fileID(), "F-A1");

    withAsset["asset"]["name"] = "Renamed";
    withAsset["date_updated"] = "2020-09-13 12:27:00.000000";
    withAsset["asset"]["date_updated"] = "2020-09-13 12:27:00.000000";
    item->update(withAsset, false);
    EXPECT_EQ(item->asset()->name(), "Renamed");  // the item's asset reads it itself

    // The asset is refused for its type, yet the item itself is still created. Unlike a missing
    // section, a refused asset leaves no id behind, even though "asset_uuid" names it.
    json rejected = record("I2");
    rejected["asset_uuid"] = "A2";
    rejected["asset"] = {{"uuid", "A2"}, {"type", 3}};
    const auto bare = Item::insertOrUpdate(rejected, &main(), false);
    EXPECT_EQ(bare->asset(), nullptr);
    EXPECT_EQ(bare->assetID(), std::nullopt);
}

// The payload is not a mirror of the record: dates go out as seconds since 1970 instead of text,
// and the display size goes out as text. The order loses its fraction, so 12.7 is sent as 12.
// Fields without a value, here section, asset and content, are left out and not sent as null.
TEST_F(ItemJSONTest, PushPayload) {
    auto item = makeItem(*draft, "I1", ItemType::heading, nullptr, 12.7);
    item->setDisplaySize(2);
    item->setCreatedAt(at(0));
    item->setUpdatedAt(at(2.25));
    EXPECT_EQ(item->pushPayload(), json({{"uuid", "I1"},
                                         {"kit_uuid", "K1"},
                                         {"status", "active"},
                                         {"type", "heading"},
                                         {"display_order", 12},
                                         {"date_updated", 1600000002.25},
                                         {"date_added", 1600000000.0},
                                         {"data", {{"display_size", "2"}}}}));
    auto section = makeSection(*draft, "G1");
    auto placed = placeAsset(*draft, "I2", "Logo", AssetType::png, section);
    placed->setContent("c");
    placed->setDisplayStyle("s");
    placed->setBackgroundColor("b");
    const json payload = placed->pushPayload();
    EXPECT_EQ(payload["section_uuid"], "G1");
    EXPECT_EQ(payload["asset_uuid"], "asset-I2");
    EXPECT_EQ(payload["data"],
              json({{"content", "c"}, {"display_size", "0"}, {"display_style", "s"}, {"background_color", "b"}}));
}

}  // namespace
}  // namespace plimo::test
