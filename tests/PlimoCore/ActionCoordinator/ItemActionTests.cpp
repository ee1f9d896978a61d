/*
 * Covers two actions on groups of items: one moves a set of items to the trash and can be undone,
 * the other moves a section into another version and is not recorded. Results are read as short
 * strings, item statuses for the first and names in display order for the second. The deletion
 * looks at permissions, session and items when a step is carried out, so several tests change
 * these after the action was made. An action that finds none of its items fails with "unknown",
 * which is kept apart from "permissionDenied".
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/ActionCoordinator/ActionDeleteItems.hpp"
#include "PlimoCore/ActionCoordinator/ActionMoveSection.hpp"
#include "PlimoCore/ActionCoordinator/ActionRenameAsset.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"

#include "tests/PlimoCore/ActionCoordinator/ActionFixture.hpp"

namespace plimo::test {
namespace {

class ActionDeleteItemsTest : public ActionFixture {
protected:
    std::shared_ptr<Item> a = placeAsset(*draft, "A", "a");
    std::shared_ptr<Item> b = placeAsset(*draft, "B", "b");
    // Not part of any deletion that is run, so it shows that items outside the set keep their
    // status.
    std::shared_ptr<Item> c = placeAsset(*draft, "C", "c");

    // Joins the statuses with single spaces in the order given, such as "trashed trashed active",
    // so one comparison covers the whole set.
    static std::string statuses(const std::vector<std::shared_ptr<Item>>& items) {
        std::string text;
        for (const auto& item : items) {
            text += (text.empty() ? "" : " ") + item->status();
        }
        return text;
    }
};

TEST_F(ActionDeleteItemsTest, NameCountsTheItemsAlwaysInThePlural) {
    EXPECT_EQ(ActionDeleteItems(*kit, {a}).name(), "Delete 1 Items");
    EXPECT_EQ(ActionDeleteItems(*kit, {a, b, c}).name(), "Delete 3 Items");
}

TEST_F(ActionDeleteItemsTest, TrashesAndRestores) {
    coordinator.run(std::make_shared<ActionDeleteItems>(*kit, std::vector{a, b}));
    EXPECT_EQ(statuses({a, b, c}), "trashed trashed active");
    EXPECT_EQ(state(), "U- | Undo Delete 2 Items | Redo");
    coordinator.undo();
    EXPECT_EQ(statuses({a, b, c}), "active active active");
    coordinator.redo();
    EXPECT_EQ(statuses({a, b, c}), "trashed trashed active");
    // The run, the undo and the redo ask for one push each, however many items they touch.
    EXPECT_EQ(pushes, 3);
}

TEST_F(ActionDeleteItemsTest, PartlyTrashedSetTrashesTheRestAndUndoRestoresAllOfIt) {
    // Makes a set of one trashed and one active item. The undo does not return to that mix: it
    // restores `b` too, although the action was not what trashed it.
    ASSERT_TRUE(b->moveToTrash());
    coordinator.run(std::make_shared<ActionDeleteItems>(*kit, std::vector{a, b}));
    EXPECT_EQ(statuses({a, b}), "trashed trashed");
    coordinator.undo();
    EXPECT_EQ(statuses({a, b}), "active active");
}

TEST_F(ActionDeleteItemsTest, ItemsOfAReleasedVersionAreNotFound) {
    auto released = placeAsset(*makeVersion("K1", 2), "R", "r");
    // The kit itself may be edited, so this is not a refusal for lack of rights: no item is found
    // to delete, and nothing is recorded.
    EXPECT_EQ(runError(std::make_shared<ActionDeleteItems>(*kit, std::vector{released})), "unknown");
    EXPECT_EQ(released->status(), "active");
    EXPECT_EQ(state(), "-- | Undo | Redo");
}

TEST_F(ActionDeleteItemsTest, KitWithoutEditContentRefusesEveryStep) {
    auto deletion = std::make_shared<ActionDeleteItems>(*kit, std::vector{a});
    // Changed after the action was made, and it still counts. "edit" alone is not enough; the step
    // needs "edit_content".
    kit->setPermissions("view,edit");
    EXPECT_EQ(runError(deletion), "permissionDenied");
    kit->setPermissions("view,edit_content");
    coordinator.run(deletion);
    kit->setPermissions("view");
    // Called on the action directly. Through the coordinator the failed undo would be swallowed
    // and the action dropped, and the redo could not be tried.
    EXPECT_EQ(errorOf([&] { deletion->undo(); }), "permissionDenied");
    EXPECT_EQ(errorOf([&] { deletion->redo(); }), "permissionDenied");
    EXPECT_EQ(a->status(), "trashed");
}

TEST_F(ActionDeleteItemsTest, UndoAfterTheItemsCameBackOtherwiseIsDropped) {
    coordinator.run(std::make_shared<ActionDeleteItems>(*kit, std::vector{a, b}));
    a->restore();
    b->restore();
    // Both items are active again, so the undo finds nothing to restore and fails, and the
    // coordinator takes the action off the stack.
    coordinator.undo();
    EXPECT_EQ(state(), "-- | Undo | Redo");
}

TEST_F(ActionDeleteItemsTest, OnlyItemsOfTheCheckedKitAreTouched) {
    makeKit("K2", space, "view");
    auto foreign = placeAsset(*makeVersion("K2", 0), "F", "f");
    EXPECT_EQ(runError(std::make_shared<ActionDeleteItems>(*kit, std::vector{foreign})), "unknown");
    // With at least one item of its own kit the action succeeds and passes over the foreign one
    // without an error.
    coordinator.run(std::make_shared<ActionDeleteItems>(*kit, std::vector{a, foreign}));
    EXPECT_EQ(statuses({a, foreign}), "trashed active");
}

TEST_F(ActionDeleteItemsTest, WithoutSessionNothingIsFound) {
    auto deletion = std::make_shared<ActionDeleteItems>(*kit, std::vector{a});
    // The action was made while a session was current, so the failure comes from the lookup at run
    // time. The session is put back before the status is read.
    Session::setCurrent(nullptr);
    EXPECT_EQ(runError(deletion), "unknown");
    Session::setCurrent(session);
    EXPECT_EQ(a->status(), "active");
}

// Sets up a source section with three active items and one trashed item, and a target version in a
// second kit, so that a move crosses both version and kit.
class ActionMoveSectionTest : public ActionFixture {
protected:
    ActionMoveSectionTest() {
        makeKit("K2", space);
        target = makeVersion("K2", 0);
        makeSection(*target, "T1", 0);
        source = makeSection(*draft, "G1", 0);
        // Display order, then the newer first for equal orders: second, first, third.
        first = placeAsset(*draft, "first", "first", AssetType::png, source);
        first->setDisplayOrder(10);
        first->setCreatedAt(at(1));
        second = placeAsset(*draft, "second", "second", AssetType::png, source);
        second->setDisplayOrder(10);
        second->setCreatedAt(at(2));
        third = placeAsset(*draft, "third", "third", AssetType::png, source);
        third->setDisplayOrder(20);
        trashed = placeAsset(*draft, "trashed", "trashed", AssetType::png, source);
        // Order 15 lies between first (10) and third (20), so the trashed item has to be skipped
        // in the middle of the list, not just at its end.
        trashed->setDisplayOrder(15);
        EXPECT_TRUE(trashed->moveToTrash());
    }

    // The asset names of the active items of `section`, in display order.
    static std::string activeNames(const Section& section) {
        std::string names;
        for (const auto& item : section.activeItems()) {
            names += (names.empty() ? "" : " ") + item->name();
        }
        return names;
    }

    std::shared_ptr<KitVersion> target;
    std::shared_ptr<Section> source;
    std::shared_ptr<Item> first, second, third, trashed;
};

TEST_F(ActionMoveSectionTest, MovesTheActiveItemsInOrderAndDeletesTheOldSection) {
    source->setName("Icons");
    auto move = std::make_shared<ActionMoveSection>(source, target);
    coordinator.run(move);

    // Available once the move has succeeded; after a refused run it is null.
    const std::shared_ptr<Section> moved = move->newSection();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->version(), target);
    EXPECT_EQ(moved->name(), "Icons");
    EXPECT_EQ(moved->status(), "active");
    // The order survives the move, including the tie at 10 between second and first, which the
    // newer creation date decides.
    EXPECT_EQ(activeNames(*moved), "second first third");
    EXPECT_EQ(source->status(), "deleted");
    EXPECT_EQ(trashed->section(), source);  // what was not active stays behind
    for (const auto& old : {first, second, third}) {
        EXPECT_EQ(old->status(), "deleted") << "another version gets items of its own";
    }
    // The new items belong to the target's kit and are marked as having updates, which the old
    // ones could not show for them.
    for (const auto& item : moved->activeItems()) {
        SCOPED_TRACE(item->name());
        EXPECT_EQ(item->kitID(), "K2");
        EXPECT_EQ(item->version(), target);
        EXPECT_TRUE(item->hasUpdates());
    }
    EXPECT_EQ(metrics.events(), (std::vector<RecordingMetrics::Event>{{"Moved Section", {}}}));
    EXPECT_EQ(pushes, 1);
}

TEST_F(ActionMoveSectionTest, IsNeverRecorded) {
    auto item = placeAsset(*draft, "other", "other");
    // Puts a recorded action on the stack first. If the move were recorded, the undo title would
    // name it instead of the rename.
    coordinator.run(std::make_shared<ActionRenameAsset>(*item, "renamed"));
    coordinator.run(std::make_shared<ActionMoveSection>(source, target));
    EXPECT_EQ(state(), "U- | Undo Rename Asset | Redo");
}

TEST_F(ActionMoveSectionTest, NeedsEditRightsOnBothSides) {
    makeKit("K3", space, "view");
    auto readOnlyDraft = makeVersion("K3", 0);
    auto released = makeVersion("K2", 3);
    struct Case {
        const char* name;
        std::shared_ptr<Section> section;
        std::shared_ptr<KitVersion> destination;
    };
    // Each case breaks the rule on one side and leaves the other side editable, so a check of just
    // the source or just the destination would let two of them through.
    const Case cases[] = {
        {"into a released version", source, released},
        {"into a kit without edit_content", source, readOnlyDraft},
        {"out of a kit without edit_content", makeSection(*readOnlyDraft, "RO"), target},
        {"out of a released version", makeSection(*released, "REL"), target},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Making the action succeeds even here; the refusal comes from the run, before a new
        // section exists or the old one is touched.
        auto move = std::make_shared<ActionMoveSection>(c.section, c.destination);
        EXPECT_EQ(runError(move), "permissionDenied");
        EXPECT_EQ(move->newSection(), nullptr);
        EXPECT_EQ(c.section->status(), "active");
    }
    // The first two cases tried to move this section, and its items are still in place and in
    // order.
    EXPECT_EQ(activeNames(*source), "second first third");
    EXPECT_TRUE(metrics.events().empty());
    EXPECT_EQ(pushes, 0);
}

}  // namespace
}  // namespace plimo::test
