/*
 * Drives the lists in which a user chooses what to do with each found object: containers split
 * into a "New" and a "Previously skipped" section, and the manager that sorts a session's diff
 * into such containers by kit section or by type. Objects made by hand go into a container
 * directly, or into the diff before the session's manager is asked for. Selection and expansion
 * run through the manager, which keeps the objects' resolutions, the container's counter and the
 * list view in step.
 */
#include <gtest/gtest.h>

#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "SKPlimoPlugin/Sync/SKPResolutionManager.hpp"
#include "tests/SKPlimoPlugin/Sync/MemoryDocument.hpp"

namespace skp {
namespace {

using nlohmann::json;

// Keeps the paths of all calls together, in order, so a test can compare what the manager told the
// view.
struct RecordingList : ResolutionListView {
    std::vector<IndexPath> inserted;
    std::vector<IndexPath> deleted;
    void insertItems(const std::vector<IndexPath>& paths) override {
        inserted.insert(inserted.end(), paths.begin(), paths.end());
    }
    void deleteItems(const std::vector<IndexPath>& paths) override {
        deleted.insert(deleted.end(), paths.begin(), paths.end());
    }
};

// Builds an object known to the kit, to the document or to both. Without a document side the kit
// data is used whatever kitSide says, and the resolution is set last, on the finished object.
std::shared_ptr<SKPSyncObject> makeObject(int n, bool kitSide, bool documentSide, int resolution,
                                          const char* section = "S1", const char* type = "SKETCH_SYMBOL") {
    std::shared_ptr<SKPSyncObject> object;
    const json plimo = {
        {"sync_id", test::syncIDNumber(n)}, {"type", type}, {"section_uuid", section}, {"display_order", n}};
    if (documentSide) {
        object = std::make_shared<SKPSyncObject>(SKPSyncObject::withSketchObject(
            "D" + std::to_string(n), {{"sync_id", test::syncIDNumber(n)}, {"type", type}}, {}));
        if (kitSide) {
            object->setPlimoJSON(plimo);
        }
    } else {
        object = std::make_shared<SKPSyncObject>(SKPSyncObject::withPlimoData(plimo));
    }
    object->setResolutionType(resolution);
    return object;
}

TEST(SKPResolutionContainer, OnlySkippedObjects) {
    SKPResolutionContainer group("Symbol");
    group.addObject(makeObject(1, true, false, 0), true);
    group.addObject(makeObject(2, true, false, 0), true);
    ASSERT_EQ(group.numberOfSections(), 1);
    EXPECT_EQ(group.titleForSection(0), "Previously skipped");
    EXPECT_TRUE(group.isSectionExpanded(0));
    // With nothing new beside it, the skipped section is open and stays open; otherwise the
    // container could show no rows at all.
    EXPECT_FALSE(group.canExpandSection(0));
    EXPECT_EQ(group.counter().total, 2u);
    EXPECT_EQ(group.selectionState(), 0);
    // An index past the end gives the title "Error" and does not throw.
    EXPECT_EQ(group.titleForSection(5), "Error");
}

TEST(SKPResolutionContainer, NewWithSkippedCollapsedLastAndToggling) {
    test::MemoryDocument document;
    auto session = std::make_shared<SKPPushSession>("pull", document.storage());
    SKPResolutionManager manager(*session);
    SKPResolutionContainer group("Symbol");
    const auto fresh = makeObject(1, true, false, 0);
    const auto old1 = makeObject(2, true, false, 0);
    const auto old2 = makeObject(3, true, false, 0);
    group.addObject(fresh, false);
    group.addObject(old1, true);
    group.addObject(old2, true);
    ASSERT_EQ(group.numberOfSections(), 2);
    EXPECT_EQ(group.titleForSection(0), "New");
    EXPECT_EQ(group.titleForSection(1), "Previously skipped");
    EXPECT_FALSE(group.isSectionExpanded(1));
    // This counts the rows on show, none while collapsed; the next call counts what the section
    // holds.
    EXPECT_EQ(group.numberOfObjectsInSection(1), 0);
    EXPECT_EQ(group.countOfObjectsInSection(1), 2);

    EXPECT_EQ(manager.toggleSelectionForContainer(group), 1);  // selects only the new one
    EXPECT_EQ(fresh->resolutionType(), 1);
    EXPECT_EQ(old1->resolutionType(), 0);

    RecordingList list;
    manager.toggleExpansionForSection(1, group, list);
    EXPECT_EQ(list.inserted, (std::vector<IndexPath>{{1, 0}, {1, 1}}));
    // Opening the section takes its two objects into the total, 1 + 2 = 3.
    EXPECT_EQ(group.counter().total, 3u);
    // Paths are section and row. The first two calls raise the selected count from 1 to 3; the
    // third only changes the kind of selection.
    manager.setResolutionType(1, {1, 0}, group);
    manager.setResolutionType(1, {1, 1}, group);
    manager.setResolutionType(2, {1, 1}, group);  // 1 to 2 leaves the counter alone
    EXPECT_EQ(group.counter().selected, 3u);
    EXPECT_EQ(group.selectionState(), 1);

    manager.toggleExpansionForSection(1, group, list);  // collapsing deselects what it hides
    EXPECT_EQ(list.deleted.size(), 2u);
    EXPECT_EQ(old1->resolutionType(), 0);
    EXPECT_EQ(old2->resolutionType(), 2);  // only resolution 1 goes to 0
    // Three were selected and only old1 was cleared, 3 - 1 = 2, while the total goes back to the
    // single object of "New".
    EXPECT_EQ(group.counter().selected, 2u);
    EXPECT_EQ(group.counter().total, 1u);

    manager.toggleExpansionForSection(0, group, list);  // "New" cannot collapse
    EXPECT_TRUE(group.isSectionExpanded(0));
}

TEST(SKPResolutionManager, GroupsBySectionAndByType) {
    test::MemoryDocument document;
    auto storage = document.storage();
    storage->updateKit(SKPKit::withData({{"kit_uuid", "K"}, {"space_id", 1}, {"name", "Brand Kit"}}));
    auto session = std::make_shared<SKPPushSession>("sync", storage);
    // Sections arrive out of order, and display_order puts Buttons before Icons.
    session->diff().addSection({{"uuid", "S2"}, {"name", "Icons"}, {"display_order", 2}});
    session->diff().addSection({{"uuid", "S1"}, {"name", "Buttons"}, {"display_order", 1}});
    session->diff().addSection({{"uuid", "S3"}, {"name", "Empty"}, {"display_order", 3}});
    session->diff().updated = {makeObject(1, true, true, 1, "S2"), makeObject(2, true, true, 0, "S2", "COLOR")};
    // These exist only in the document and have no kit section, so they go under "Found in
    // Document".
    session->diff().inserted = {makeObject(3, false, true, 1, "", "SKETCH_LAYER"),
                                makeObject(4, false, true, 1, "", "COLOR")};
    SKPResolutionManager& manager = session->resolutionManager();

    ASSERT_EQ(manager.numberOfSections(), 2);
    EXPECT_EQ(manager.titleForSection(0), "Brand Kit");
    EXPECT_EQ(manager.titleForSection(1), "Found in Document");
    // Sections without objects still get a container, hence three.
    ASSERT_EQ(manager.numberOfContainersInSection(0), 3);
    EXPECT_EQ(manager.containerAtIndexPath({0, 0})->title(), "Buttons");
    EXPECT_TRUE(manager.containerAtIndexPath({0, 0})->isEmpty());
    EXPECT_EQ(manager.containerAtIndexPath({0, 1})->title(), "Icons");
    EXPECT_EQ(manager.containerAtIndexPath({1, 0})->title(), "All");
    EXPECT_EQ(manager.containerAtIndexPath({1, 0})->inserted().size(), 2u);
    // The first section is empty, the second has updates.
    EXPECT_EQ(manager.indexPathForFirstContainer(), (IndexPath{0, 1}));

    auto icons = manager.containerAtIndexPath({0, 1});
    // Object 1 has resolution 1 and object 2 has 0, so one of the two counts as selected.
    EXPECT_EQ(icons->counter().selected, 1u);
    // Switching the grouping changes what a path points to: {1, 0} was "All" and is "Layer"
    // afterwards, so a path kept from before must not be used.
    manager.setGroupByType(true);
    ASSERT_EQ(manager.numberOfSections(), 2);
    EXPECT_EQ(manager.titleForSection(1), "Found in Document");
    ASSERT_EQ(manager.numberOfContainersInSection(1), 2);
    EXPECT_EQ(manager.containerAtIndexPath({1, 0})->title(), "Layer");
    EXPECT_EQ(manager.containerAtIndexPath({1, 1})->title(), "Color");
    // Recounted: every object of the expanded parts, selected unless resolution 0.
    const auto kitTypes = manager.containerAtIndexPath({0, 0});
    // The kit's updates are one symbol and one color, so the first type's container has a single
    // object.
    EXPECT_EQ(kitTypes->counter().total, 1u);
    EXPECT_EQ(manager.titleForSection(9), "Error");
}

TEST(SKPResolutionManager, KitObjectsOfNoListedSectionShowInTheirOwnGroup) {
    test::MemoryDocument document;
    auto storage = document.storage();
    storage->updateKit(SKPKit::withData({{"kit_uuid", "K"}, {"space_id", 1}, {"name", "Brand Kit"}}));
    auto session = std::make_shared<SKPPushSession>("sync", storage);
    session->diff().addSection({{"uuid", "S1"}, {"name", "Buttons"}, {"display_order", 1}});
    // One in a listed section, one in a section the reply left out, one with none.
    session->diff().inserted = {makeObject(1, true, false, 1, "S1"), makeObject(2, true, false, 1, "S9"),
                                makeObject(3, true, false, 1, "")};
    SKPResolutionManager& manager = session->resolutionManager();

    // No object comes from the document alone, so the document section is left out.
    ASSERT_EQ(manager.numberOfSections(), 1);
    ASSERT_EQ(manager.numberOfContainersInSection(0), 2);
    EXPECT_EQ(manager.containerAtIndexPath({0, 0})->inserted().size(), 1u);
    const auto other = manager.containerAtIndexPath({0, 1});
    EXPECT_EQ(other->title(), "Other");
    EXPECT_EQ(other->inserted().size(), 2u);
    // The user can leave them out like any other group.
    EXPECT_EQ(manager.toggleSelectionForContainer(*other), 0);
    // Both objects were selected, so one toggle clears the whole group and returns 0.
    EXPECT_EQ(session->diff().inserted[1]->resolutionType(), resolutionSkip);
}

TEST(SKPResolutionManager, FirstContainerWhenAllEmpty) {
    test::MemoryDocument document;
    auto session = std::make_shared<SKPPushSession>("sync", document.storage());
    session->diff().addSection({{"uuid", "S1"}, {"name", "Buttons"}});
    // With no filled container to find, the path falls back to the first one.
    EXPECT_EQ(session->resolutionManager().indexPathForFirstContainer(), (IndexPath{0, 0}));
}

}  // namespace
}  // namespace skp
