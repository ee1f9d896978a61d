/*
 * Checks how tag edits are parsed, applied, undone and redone, for one item and for several at
 * once. The tests place items in a draft, run actions through a coordinator, then compare the
 * keyword lists, the push count, the metrics and the undo state. Single-item actions apply their
 * change to the list the asset has at that moment, whereas undo of a multi-item action writes back
 * a recorded list. An action with no usable target or nothing to change fails on construction, and
 * errorOf() turns that failure into a short text.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/ActionCoordinator/ActionAddTags.hpp"
#include "PlimoCore/ActionCoordinator/ActionMultiAssetAddTags.hpp"
#include "PlimoCore/ActionCoordinator/ActionMultiAssetRemoveTag.hpp"
#include "PlimoCore/ActionCoordinator/ActionRemoveTag.hpp"
#include "PlimoCore/ActionCoordinator/TagEdits.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Utilities/CollectionExtensions.hpp"

#include "tests/PlimoCore/ActionCoordinator/ActionFixture.hpp"

namespace plimo::test {
namespace {

using Tags = std::vector<std::string>;
using Event = RecordingMetrics::Event;

class TagActionTest : public ActionFixture {
protected:
    // An editable item whose asset carries `keywords`.
    std::shared_ptr<Item> tagged(const std::string& id, const std::string& keywords) {
        auto item = placeAsset(*draft, id, id);
        item->asset()->setKeywords(keywords);
        return item;
    }
    // Dereferences the asset unchecked, so an item without one must not be passed.
    static Tags tagsOf(const Item& item) { return item.asset()->keywordArray(); }
};

TEST(ParseTags, SplitsAtCommasTrimsAndDropsBlanks) {
    // Four pieces come out of the split; the second is blank after trimming and goes. Repeats and
    // letter case stay, so weeding out duplicates is left to the actions.
    EXPECT_EQ(parseTags(" red ,  , Blue,red"), (Tags{"red", "Blue", "red"}));
    EXPECT_EQ(parseTags(" \n, ,"), Tags{});
    // A tab inside a tag is neither a separator nor trimmed.
    EXPECT_EQ(parseTags("one\ttwo"), Tags{"one\ttwo"});
}

TEST_F(TagActionTest, AddKeepsOnlyMissingTagsAndAppendsThemAgainOnRedo) {
    auto item = tagged("I1", "red,blue");
    // "Red" matches the existing "red" regardless of case, so only "green" remains and the name
    // counts one tag, not two.
    auto add = std::make_shared<ActionAddTags>(*item, "Red, green");
    EXPECT_EQ(add->name(), "Add 1 tag");
    coordinator.run(add);
    EXPECT_EQ(tagsOf(*item), (Tags{"red", "blue", "green"}));
    EXPECT_TRUE(item->asset()->hasUpdates());
    coordinator.undo();
    EXPECT_EQ(tagsOf(*item), (Tags{"red", "blue"}));
    coordinator.redo();
    EXPECT_EQ(tagsOf(*item), (Tags{"red", "blue", "green"}));
    // One push each for the run, the undo and the redo, but the metrics below hold one event: undo
    // and redo record none.
    EXPECT_EQ(pushes, 3);
    EXPECT_EQ(metrics.events(), (std::vector<Event>{{"Edit tags", {{"action", "added"}}}}));
    EXPECT_EQ(ActionAddTags(*item, "x, y, z").name(), "Add 3 tags");
}

TEST_F(TagActionTest, AddThatAddsNothingCannotBeMade) {
    auto item = tagged("I1", "red,blue");
    for (const char* text : {"RED, Blue", " , ,", ""}) {
        SCOPED_TRACE(text);
        // The lambda only constructs a temporary, so the error must come from the constructor and
        // not from running the action.
        EXPECT_EQ(errorOf([&] { ActionAddTags(*item, text); }), "unknown");
    }
}

TEST_F(TagActionTest, RemoveTakesEveryCaseAndUndoAppendsTheTagAsGiven) {
    auto item = tagged("I1", "red,RED,blue");
    item->asset()->setKeywords("red,RED,blue");  // as the service may send it
    auto remove = std::make_shared<ActionRemoveTag>(*item, "Red");
    EXPECT_EQ(remove->name(), "Remove tag 'Red'");
    coordinator.run(remove);
    EXPECT_EQ(tagsOf(*item), (Tags{"blue"}));
    coordinator.undo();
    // The two entries "red" and "RED" come back as a single "Red" at the end: neither the old
    // spelling nor the old position is restored.
    EXPECT_EQ(tagsOf(*item), (Tags{"blue", "Red"}));
    EXPECT_EQ(metrics.events(), (std::vector<Event>{{"Edit tags", {{"action", "removed"}}}}));
    EXPECT_EQ(errorOf([&] { ActionRemoveTag(*item, "green"); }), "unknown");
}

TEST_F(TagActionTest, UndoOfARemovalAppendsTheTagUnlessItIsBackAlready) {
    struct Case {
        const char* keywords;
        const char* tag;
        const char* changedMeanwhile;  // the list after the removal, as a pull may leave it; null: untouched
        // The list expected after the undo.
        Tags undone;
    };
    // In the fourth case the removal leaves a,b,d and the pull replaces that with d. Undo appends
    // to the current list, giving d,c, and does not bring a and b back.
    const Case cases[] = {
        {"a,b,c", "b", nullptr, {"a", "c", "b"}}, {"a,b,c", "A", nullptr, {"b", "c", "A"}},
        {"a,b,c", "c", nullptr, {"a", "b", "c"}}, {"a,b,c,d", "c", "d", {"d", "c"}},
        {"a,b,c", "b", "a,B,c", {"a", "B", "c"}},  // back meanwhile: left alone
    };
    int number = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.keywords) + " - " + test.tag);
        // The counter gives each case its own item, I1 to I5.
        auto item = tagged("I" + std::to_string(++number), test.keywords);
        coordinator.run(std::make_shared<ActionRemoveTag>(*item, test.tag));
        if (test.changedMeanwhile != nullptr) {
            item->asset()->setKeywords(test.changedMeanwhile);
        }
        coordinator.undo();
        EXPECT_EQ(tagsOf(*item), test.undone);
        coordinator.redo();
        // Compared without case, because in the last case the redo has to take out "B" although
        // the action was given "b".
        EXPECT_FALSE(caseInsensitiveContains(tagsOf(*item), test.tag));
        coordinator.clear();
    }
}

TEST_F(TagActionTest, SingleItemActionsNeedAnEditableItemWithAnAsset) {
    auto released = placeAsset(*makeVersion("K1", 4), "R1", "R1");
    // With "red" present, the removal below can fail only because of the item, not because the tag
    // is missing.
    released->asset()->setKeywords("red");
    auto note = makeItem(*draft, "N1", ItemType::inlineNote);
    for (const auto& target : {released, note}) {
        SCOPED_TRACE(target->id());
        EXPECT_EQ(errorOf([&] { ActionAddTags(*target, "green"); }), "unknown");
        EXPECT_EQ(errorOf([&] { ActionRemoveTag(*target, "red"); }), "unknown");
    }
}

TEST_F(TagActionTest, SingleItemActionOfADeletedItemIsDroppedOnUndo) {
    auto item = tagged("I1", "red");
    coordinator.run(std::make_shared<ActionAddTags>(*item, "green"));
    item->setTrashStatus(TrashStatus::deleted);
    coordinator.undo();
    // The step is gone from both sides: it can be neither undone again nor redone, and the tag it
    // added stays.
    EXPECT_EQ(state(), "-- | Undo | Redo");
    EXPECT_EQ(tagsOf(*item), (Tags{"red", "green"}));
}

TEST_F(TagActionTest, SingleItemStepRefusedWhenTheKitNoLongerGrantsEdits) {
    auto item = tagged("I1", "red");
    auto add = std::make_shared<ActionAddTags>(*item, "green");
    coordinator.run(add);
    kit->setPermissions("view");
    // Called on the action itself, so the error reaches the test directly. Permission is checked
    // again at each undo, not just when the action is made.
    EXPECT_EQ(errorOf([&] { add->undo(); }), "permissionDenied");
    EXPECT_EQ(tagsOf(*item), (Tags{"red", "green"}));
}

TEST_F(TagActionTest, MultiAddWorksFromTheRecordedLists) {
    auto first = tagged("A", "a");
    auto second = tagged("B", "c");
    auto add = std::make_shared<ActionMultiAssetAddTags>(std::vector{first, second}, "c");
    // The name counts tags, not items. That the second item already has "c" does not stop the
    // action, since the first still lacks it.
    EXPECT_EQ(add->name(), "Add 1 tag");
    coordinator.run(add);
    EXPECT_EQ(tagsOf(*first), (Tags{"a", "c"}));
    EXPECT_EQ(tagsOf(*second), (Tags{"c"}));
    EXPECT_FALSE(second->asset()->hasUpdates());  // nothing written there

    first->asset()->setKeywords("a,c,later");
    coordinator.undo();
    EXPECT_EQ(tagsOf(*first), (Tags{"a"}));  // the recorded list wins over the change in between
    EXPECT_EQ(pushes, 2);
    EXPECT_EQ(metrics.events(), (std::vector<Event>{{"Edit tags", {{"action", "added"}}}}));
}

TEST_F(TagActionTest, MultiRemoveWritesTheRestAndUndoTheRecordedList) {
    auto item = tagged("A", "a,b,c");
    auto remove = std::make_shared<ActionMultiAssetRemoveTag>(std::vector{item}, "A, b");
    EXPECT_EQ(remove->name(), "Remove 2 tags");
    coordinator.run(remove);
    EXPECT_EQ(tagsOf(*item), (Tags{"c"}));
    coordinator.undo();
    // Unlike the single-item removal, this restores the order and the spelling: "a" returns in
    // first place, not as the "A" that was typed.
    EXPECT_EQ(tagsOf(*item), (Tags{"a", "b", "c"}));
    EXPECT_EQ(metrics.events(), (std::vector<Event>{{"Edit tags", {{"action", "removed"}}}}));
}

TEST_F(TagActionTest, MultiActionsKeepOnlyEditableItems) {
    auto editable = tagged("A", "a");
    auto released = placeAsset(*makeVersion("K1", 2), "R", "R");
    auto readOnly = placeAsset(*makeVersion("K2", 0), "L", "L");
    makeKit("K2", space, "view");
    auto note = makeItem(*draft, "N", ItemType::inlineNote);

    // Only the first item qualifies: one belongs to a version other than the draft, one to a kit
    // that grants only viewing, and one is a note. The others are dropped silently as long as one
    // item remains.
    auto add = std::make_shared<ActionMultiAssetAddTags>(std::vector{editable, released, readOnly, note}, "x");
    EXPECT_EQ(add->items().size(), 1U);
    coordinator.run(add);
    EXPECT_EQ(tagsOf(*released), Tags{});
    EXPECT_EQ(tagsOf(*readOnly), Tags{});

    // The error depends on what is left: items with assets but no right to edit give
    // "permissionDenied", while a lone note or a text without tags gives "unknown".
    EXPECT_EQ(errorOf([&] { ActionMultiAssetAddTags({released, readOnly}, "x"); }), "permissionDenied");
    EXPECT_EQ(errorOf([&] { ActionMultiAssetRemoveTag({note}, "x"); }), "unknown");
    EXPECT_EQ(errorOf([&] { ActionMultiAssetRemoveTag({editable}, " , "); }), "unknown");
}

TEST_F(TagActionTest, MultiStepsSkipWhatVanishedAndNeverThrow) {
    auto kept = tagged("A", "a");
    auto deleted = tagged("B", "b");
    auto lockedOut = tagged("C", "c");
    auto add = std::make_shared<ActionMultiAssetAddTags>(std::vector{kept, deleted, lockedOut}, "x");
    coordinator.run(add);
    deleted->setTrashStatus(TrashStatus::deleted);
    lockedOut->setVersionNumber(1);  // no longer in the draft
    coordinator.undo();
    EXPECT_EQ(tagsOf(*kept), (Tags{"a"}));
    EXPECT_EQ(tagsOf(*deleted), (Tags{"b", "x"}));
    EXPECT_EQ(tagsOf(*lockedOut), (Tags{"c", "x"}));
    // One item could still be undone, so the step moves on to redo instead of being dropped as in
    // the single-item case.
    EXPECT_EQ(state(), "-R | Undo | Redo Add 1 tag");

    // Without a session nothing changes and nothing fails.
    Session::setCurrent(nullptr);
    const int pushesBefore = pushes;
    // errorOf() gives "none" when nothing is thrown.
    EXPECT_EQ(errorOf([&] { add->redo(); }), "none");
    EXPECT_EQ(tagsOf(*kept), (Tags{"a"}));
    EXPECT_EQ(pushes, pushesBefore);
    // The current session is static state, so it is put back before the test ends.
    Session::setCurrent(session);
}

}  // namespace
}  // namespace plimo::test
