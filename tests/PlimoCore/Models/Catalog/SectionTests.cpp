/*
 * Checks how a section takes in service records, what it sends back, and how its changes carry
 * over to its items and its kit version. Records go through insertOrUpdate, which creates a
 * section or updates an existing one, or straight to update, where change times decide how much is
 * applied. Section ids repeat across kit versions, so several tests set up the same id in two
 * versions and expect the other one to stay as it was. The shared clock has at(0) at 2020-09-13
 * 12:26:40, or 1600000000 seconds, which is also a record's default change time.
 */
#include "PlimoCore/Models/Catalog/Section.hpp"

#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

using json = nlohmann::json;

class SectionTest : public KitFixture {
protected:
    // A record of section `id` of the draft of K1, changed at `updated`.
    static json record(const json& id, const std::string& updated = "2020-09-13 12:26:40.000000") {
        return {{"uuid", id},
                {"version", 0},
                {"kit_uuid", "K1"},
                {"status", "active"},
                {"name", "Icons"},
                {"display_order", 3},
                {"date_added", "2020-09-13 12:00:00.000000"},
                {"date_updated", updated}};
    }

    // Saves the main context, as a sync would before the next record arrives.
    void saveMain() { main().save(); }
};

TEST_F(SectionTest, ReadsANewSectionFromItsRecord) {
    const auto section = Section::insertOrUpdate(record("G1"), &main(), false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->id(), "G1");
    EXPECT_EQ(section->kitID(), "K1");
    EXPECT_EQ(section->version(), draft);
    EXPECT_EQ(section->name(), "Icons");
    EXPECT_EQ(section->displayOrder(), 3);
    EXPECT_EQ(section->status(), "active");
    EXPECT_FALSE(section->hasUpdates());
    EXPECT_TRUE(section->lastSync().has_value());
    // 12:00:00 is 26 minutes and 40 seconds before at(0), hence -1600.
    EXPECT_EQ(section->createdAt(), at(-1600));
    EXPECT_EQ(Section::fetch("G1", 0, &main()), section);
    EXPECT_EQ(Section::kitIDFor("G1"), "K1");
}

TEST_F(SectionTest, ReadsIdentifiersAndVersionsLeniently) {
    // Version 2 must exist before the record arrives: a record for a kit version that is not in
    // the store is refused, and the text "2" has to lead to this object.
    auto released = makeVersion("K1", 2);
    json numeric = record(7);
    numeric["version"] = "2";
    numeric["uuid"] = 7;
    const auto seven = Section::insertOrUpdate(numeric, &main(), false);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->id(), "7");
    EXPECT_EQ(seven->versionNumber(), 2);
    EXPECT_EQ(seven->version(), released);
    const auto padded = Section::insertOrUpdate(record(" G9\n"), &main(), false);
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->id(), "G9");
}

TEST_F(SectionTest, RefusesRecordsItCannotUse) {
    struct Case {
        const char* name;
        json record;
        std::vector<std::string> logged;
    };
    json noVersion = record("G1");
    noVersion.erase("version");
    json fractional = record("G1");
    fractional["version"] = 0.5;
    json deleted = record("G1");
    deleted["status"] = "deleted";
    json noStatus = record("G1");
    noStatus.erase("status");
    json otherKit = record("G1");
    otherKit["kit_uuid"] = "K2";
    json blankKit = record("G1");
    blankKit["kit_uuid"] = "  ";
    // There are two kinds of refusal. Records that are malformed or have no kit version to belong
    // to leave a log message, while a new section that is deleted or has no status is passed over
    // silently.
    const Case cases[] = {
        {"blank uuid", record("  "), {"Section record without a usable uuid or version"}},
        {"no version", noVersion, {"Section record without a usable uuid or version"}},
        {"a version that is no whole number", fractional, {"Section record without a usable uuid or version"}},
        {"a new deleted section", deleted, {}},
        {"a new section without status", noStatus, {}},
        {"a kit version not in the store", otherKit, {"Attempt to insert section but the version is not available"}},
        {"a blank kit id", blankKit, {"Attempt to insert section but the version is not available"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t mark = loggedCount();
        EXPECT_EQ(Section::insertOrUpdate(c.record, &main(), false), nullptr);
        EXPECT_EQ(loggedSince(mark), c.logged);
    }
    // A refused record must not leave a half-filled section behind in the context.
    EXPECT_EQ(PMObject::count<Section>(std::nullopt, &main()), 0U);
}

TEST_F(SectionTest, ADeletedRecordStillReachesAnExistingSection) {
    auto section = makeSection(*draft, "G1");
    auto item = makeItem(*draft, "I1", ItemType::asset, section);
    auto trashed = makeItem(*draft, "I2", ItemType::heading, section);
    trashed->setStatus("trashed");
    section->markModified();  // a local change newer than the record
    // The record is dated 2000, far older than the local change, yet its deletion must still be
    // applied. The same status on an unknown id creates nothing, as the refusals above show.
    json gone = record("G1", "2000-01-01 00:00:00.000000");
    gone["status"] = "deleted";
    EXPECT_EQ(Section::insertOrUpdate(gone, &main(), false), section);
    EXPECT_EQ(section->status(), "deleted");
    // Both the relation and the id are cleared. An item left with the id alone could attach again
    // when a section of that id is inserted, as the waiting items below do.
    for (const auto& detached : {item, trashed}) {
        EXPECT_EQ(detached->section(), nullptr);
        EXPECT_EQ(detached->sectionID(), std::nullopt);
        EXPECT_EQ(detached->status(), "trashed");
        EXPECT_FALSE(detached->hasUpdates());  // written directly, not through the trash
    }
}

TEST_F(SectionTest, AnOlderRecordGivesOnlyCreatorAndCount) {
    auto section = makeSection(*draft, "G1", 1);
    section->setName("Mine");
    section->setCreatedBy("someone");
    section->setCount_assets(2);
    saveMain();  // a section never saved always takes the record
    // The local change is later than the record's, so the unforced update keeps the name, the
    // order and the pending flag. Creator and asset count are taken all the same, and the numeric
    // creator 12 becomes text.
    section->setUpdatedAt(at(100));
    section->setHasUpdates(true);
    json older = record("G1", "2020-09-13 12:26:39.000000");  // at(99)
    older["counts"] = json::object({{"assets", 6}});
    older["creator_id"] = 12;
    section->update(older, false);
    EXPECT_EQ(section->name(), "Mine");
    EXPECT_EQ(section->displayOrder(), 1);
    EXPECT_TRUE(section->hasUpdates());
    EXPECT_EQ(section->createdBy(), "12");
    EXPECT_EQ(section->count_assets(), 6);

    section->update(older, true);  // forced, the record wins
    EXPECT_EQ(section->name(), "Icons");
    EXPECT_FALSE(section->hasUpdates());
}

TEST_F(SectionTest, AppliedRecordFieldsAndTheirFallbacks) {
    auto section = makeSection(*draft, "G1", 1);
    section->setName("Mine");
    section->setCreatedBy("someone");
    section->setCount_assets(4);
    // Missing fields differ in effect: name and order fall back to empty and 0, the creator is
    // cleared, but a missing counts object leaves the 4 in place.
    json bare = {{"uuid", "G1"}, {"version", 0}, {"date_updated", "2020-09-13 12:26:40.000000"}};
    section->update(bare, false);
    EXPECT_EQ(section->name(), "");
    EXPECT_EQ(section->displayName(), "Untitled Section");
    EXPECT_EQ(section->displayOrder(), 0);
    EXPECT_EQ(section->status(), "active");
    EXPECT_EQ(section->createdBy(), std::nullopt);  // no creator_id clears it
    EXPECT_EQ(section->count_assets(), 4);          // no counts leaves it

    json odd = bare;
    // An order sent as text is parsed: "2.5" is stored as 2.5 and pushed as the whole number 2,
    // while "nan" falls back to 0. A counts object without assets sets the count to 0, unlike a
    // missing one.
    odd["display_order"] = "2.5";
    odd["counts"] = json::object();
    odd["name"] = "  Brand  ";
    section->update(odd, false);
    EXPECT_EQ(section->displayOrder(), 2.5);
    EXPECT_EQ(section->pushPayload()["display_order"], 2);
    EXPECT_EQ(section->count_assets(), 0);
    EXPECT_EQ(section->displayName(), "Brand");
    odd["display_order"] = "nan";
    section->update(odd, false);
    EXPECT_EQ(section->displayOrder(), 0);
}

TEST_F(SectionTest, ASavedSectionAddsItsUnsyncedAssetItemsToTheServerCount) {
    auto released = makeVersion("K1", 1);
    auto section = makeSection(*draft, "G1");
    auto sameIDElsewhere = makeSection(*released, "G1");
    // Of these four items only "new" may be added to the service's count. The note is no asset,
    // "synced" has a sync time and so is taken as counted already, and "released" belongs to
    // version 1 despite the same section id.
    makeItem(*draft, "new", ItemType::asset, section);
    makeItem(*draft, "note", ItemType::inlineNote, section);
    auto synced = makeItem(*draft, "synced", ItemType::asset, section);
    synced->setLastSync(at(1));
    makeItem(*released, "released", ItemType::asset, sameIDElsewhere);
    saveMain();
    json counted = record("G1");
    counted["counts"] = json::object({{"assets", 3}});
    section->update(counted, false);
    EXPECT_EQ(section->count_assets(), 4);  // 3 from the service and "new", not the released one
    // The held 4 already includes "new"; adding it again would give 5.
    counted["counts"]["assets"] = 4;
    section->update(counted, false);
    EXPECT_EQ(section->count_assets(), 4);  // the count it already holds: nothing to add
}

TEST_F(SectionTest, AClearedSyncErrorReleasesTheItemsOfThatVersionOnly) {
    auto released = makeVersion("K1", 1);
    auto section = makeSection(*draft, "G1");
    auto other = makeSection(*released, "G1");
    auto mine = makeItem(*draft, "mine", ItemType::asset, section);
    auto theirs = makeItem(*released, "theirs", ItemType::asset, other);
    // The three errors are alike, so it is the version that decides which item is released when
    // the record clears the section's own error.
    mine->setSyncError(403);
    theirs->setSyncError(403);
    section->setSyncError(403);
    saveMain();
    section->update(record("G1"), false);
    EXPECT_EQ(section->syncError(), 0);
    EXPECT_EQ(mine->syncError(), 0);
    EXPECT_EQ(theirs->syncError(), 403);
}

TEST_F(SectionTest, WaitingItemsAttachOnlyWithinTheirVersion) {
    auto released = makeVersion("K1", 1);
    auto waiting = makeItem(*draft, "waiting");
    // An item can hold the id of a section that is not there yet. Inserting the section sets the
    // relation of such items, and both id and version have to match: "elsewhere" fails on the
    // version, "other" on the id.
    waiting->setSectionID("G1");
    auto elsewhere = makeItem(*released, "elsewhere");
    elsewhere->setSectionID("G1");
    auto otherSection = makeItem(*draft, "other");
    otherSection->setSectionID("G2");
    const auto section = Section::insertOrUpdate(record("G1"), &main(), false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(waiting->section(), section);
    EXPECT_EQ(elsewhere->section(), nullptr);
    EXPECT_EQ(otherSection->section(), nullptr);
}

TEST_F(SectionTest, PushPayload) {
    auto section = makeSection(*draft, "G1", 4.75);
    section->setName("  Raw  ");
    section->setCreatedAt(at(0));
    section->setUpdatedAt(at(1.5));
    const json payload = section->pushPayload();
    // The order is cut from 4.75 to 4, the name keeps its blanks, and the dates go out as seconds
    // with their fraction. The comparison covers the whole object, so an added key would fail it
    // too.
    EXPECT_EQ(payload, json({{"uuid", "G1"},
                             {"kit_uuid", "K1"},
                             {"name", "  Raw  "},
                             {"status", "active"},
                             {"display_order", 4},
                             {"date_updated", 1600000001.5},
                             {"date_added", 1600000000.0}}));
    EXPECT_FALSE(payload.contains("version"));
}

TEST_F(SectionTest, AdjustAssetCountMovesTheVersionToo) {
    auto section = makeSection(*draft, "G1");
    section->setCount_assets(3);
    draft->setCount_assets(10);
    // The section stops at 0 instead of reaching 3 - 5 = -2, but the version still loses the full
    // 5 and goes from 10 to 5.
    section->adjustAssetCount(-5);
    EXPECT_EQ(section->count_assets(), 0);
    EXPECT_EQ(draft->count_assets(), 5);
    EXPECT_FALSE(section->hasUpdates());
}

TEST_F(SectionTest, DeletePermanently) {
    auto active = makeSection(*draft, "G1");
    auto trashed = makeSection(*draft, "G2");
    trashed->setStatus("trashed");
    draft->setCount_groups(2);
    EXPECT_TRUE(active->deletePermanently());
    EXPECT_TRUE(trashed->deletePermanently());
    EXPECT_EQ(draft->count_groups(), 1);  // only the active one counted
    EXPECT_EQ(active->status(), "deleted");
    EXPECT_TRUE(active->hasUpdates());
    // The flag is cleared by hand so that a repeated delete can be seen to change nothing: it
    // returns true, but neither sets the flag nor lowers the group count again.
    active->setHasUpdates(false);
    EXPECT_TRUE(active->deletePermanently());
    EXPECT_FALSE(active->hasUpdates());
    EXPECT_EQ(draft->count_groups(), 1);
}

TEST_F(SectionTest, DuplicatePlacesTheCopyAfterTheLastActiveSection) {
    auto source = makeSection(*draft, "G1");
    source->setName("Logos");
    auto target = makeVersion("K2", 0);
    struct Case {
        const char* name;
        std::int64_t groups;
        std::optional<double> lastActive;
        double expected;
    };
    // An active section takes precedence: the copy gets the next whole number after its order, so
    // 4 and 4.9 both give 5, not 5.9. Without one the group count matters, with 3 giving 8 and 0
    // giving 0.
    const Case cases[] = {
        {"no active section, three counted", 3, std::nullopt, 8},
        {"nothing at all", 0, std::nullopt, 0},
        {"an active section at 4", 3, 4, 5},
        {"an active section at 4.9", 3, 4.9, 5},
    };
    std::shared_ptr<Section> last;
    // The cases share one target, so leftovers matter. A first copy left active at 8 would put the
    // second case at 9 instead of 0. The section placed at 4 is kept and moved to 4.9 for the last
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target->setCount_groups(c.groups);
        if (c.lastActive) {
            if (!last) {
                last = makeSection(*target, "last");
            }
            last->setDisplayOrder(*c.lastActive);
        }
        const auto copy = source->duplicate(*target);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->displayOrder(), c.expected);
        EXPECT_EQ(copy->name(), "Logos");
        EXPECT_EQ(copy->version(), target);
        EXPECT_EQ(copy->kitID(), "K2");
        EXPECT_TRUE(copy->hasUpdates());
        EXPECT_EQ(copy->createdBy(), "42");
        EXPECT_TRUE(copy->items().empty());
        copy->setStatus("trashed");  // out of the way of the next case
    }
}

TEST_F(SectionTest, OrphanItemsAfterARefusal) {
    for (const std::int64_t refusal : {403, 2102}) {
        SCOPED_TRACE(refusal);
        auto section = makeSection(*draft, "G" + std::to_string(refusal));
        section->setSyncError(refusal);
        // The sync time decides. The fresh item stays with the refused section and takes over the
        // error for 403 but not for 2102. The synced ones are detached: the asset stays active,
        // the note is trashed without a pending change.
        auto fresh = makeItem(*draft, "fresh", ItemType::asset, section);
        auto syncedAsset = makeItem(*draft, "asset", ItemType::asset, section);
        auto syncedNote = makeItem(*draft, "note", ItemType::inlineNote, section);
        syncedAsset->setLastSync(at(1));
        syncedNote->setLastSync(at(1));
        section->orphanItems();
        EXPECT_EQ(fresh->section(), section);
        EXPECT_EQ(fresh->syncError(), refusal == 403 ? 403 : 0);
        EXPECT_EQ(syncedAsset->section(), nullptr);
        EXPECT_EQ(syncedAsset->sectionID(), std::nullopt);
        EXPECT_EQ(syncedAsset->status(), "active");
        EXPECT_EQ(syncedNote->section(), nullptr);
        EXPECT_EQ(syncedNote->status(), "trashed");
        EXPECT_FALSE(syncedNote->hasUpdates());
    }
}

TEST_F(SectionTest, DeleteRecoveredDetachesItemsAndLeaves) {
    auto section = makeSection(*draft, "G1");
    auto fresh = placeAsset(*draft, "fresh", "Logo", AssetType::png, section);
    auto synced = placeAsset(*draft, "synced", "Mark", AssetType::png, section);
    synced->setLastSync(at(1));
    // Trashing the fresh asset lowers this count from 2 to 1; the synced one stays active without
    // a section and still counts.
    draft->setCount_assets(2);
    section->deleteRecovered();
    EXPECT_TRUE(section->isDeleted());
    EXPECT_EQ(fresh->section(), nullptr);
    EXPECT_EQ(fresh->status(), "trashed");
    EXPECT_EQ(synced->sectionID(), std::nullopt);
    EXPECT_EQ(synced->status(), "active");
    EXPECT_EQ(draft->count_assets(), 1);
}

TEST_F(SectionTest, ActiveItemsAndTheLastOne) {
    auto section = makeSection(*draft, "G1");
    // Items sort by order, and of the two at 10 the one with the higher last argument comes first.
    // The trashed item at 99 would end the list if status were ignored, so it tests both
    // activeItems() and lastActiveItem().
    makeItem(*draft, "old", ItemType::asset, section, 10, 1);
    makeItem(*draft, "new", ItemType::asset, section, 10, 2);
    makeItem(*draft, "first", ItemType::heading, section, 0);
    auto gone = makeItem(*draft, "gone", ItemType::asset, section, 99);
    gone->setStatus("trashed");
    std::string order;
    for (const auto& item : section->activeItems()) {
        order += item->id() + " ";
    }
    EXPECT_EQ(order, "first new old ");
    ASSERT_NE(section->lastActiveItem(), nullptr);
    EXPECT_EQ(section->lastActiveItem()->displayOrder(), 10);
    EXPECT_EQ(section->scopeID(), "S1");
}

}  // namespace
}  // namespace plimo::test
