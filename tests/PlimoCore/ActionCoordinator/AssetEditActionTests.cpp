/*
 * Runs the actions that rename an asset, edit its note and change its text style, then undoes and
 * redoes them through the shared coordinator. Each action is made from an item and works on that
 * item's asset. Refusals come at two moments: an edit that changes nothing is refused by the
 * constructor, which errorOf() catches, while missing rights mostly show when the action is run,
 * which runError() catches. Push requests and usage events are counted beside the values, as the
 * actions differ in which of them they cause.
 */
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "PlimoCore/ActionCoordinator/ActionRenameAsset.hpp"
#include "PlimoCore/ActionCoordinator/ActionUpdateAssetNote.hpp"
#include "PlimoCore/ActionCoordinator/ActionUpdateTextStyle.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"

#include "tests/PlimoCore/ActionCoordinator/ActionFixture.hpp"

namespace plimo::test {
namespace {

using Key = TextStyle::Key;
using Update = ActionUpdateTextStyle::Update;

class AssetEditActionTest : public ActionFixture {
protected:
    std::shared_ptr<Item> item = placeAsset(*draft, "I1", "Logo");
    // Read from `item`, so it has to stay declared after it: members are initialised in the order
    // of declaration.
    std::shared_ptr<Asset> asset = item->asset();
};

TEST_F(AssetEditActionTest, RenameRunsUndoesAndRedoes) {
    coordinator.run(std::make_shared<ActionRenameAsset>(*item, "Brand mark"));
    EXPECT_EQ(asset->name(), "Brand mark");
    EXPECT_TRUE(asset->hasUpdates());
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(state(), "U- | Undo Rename Asset | Redo");

    coordinator.undo();
    EXPECT_EQ(asset->name(), "Logo");
    coordinator.redo();
    EXPECT_EQ(asset->name(), "Brand mark");
    // One push each for the run, the undo and the redo.
    EXPECT_EQ(pushes, 3);
    EXPECT_TRUE(metrics.events().empty());
}

TEST_F(AssetEditActionTest, RenameToTheSameNameCannotBeMadeButAnEmptyNameCan) {
    // The object is made just for the error its constructor throws; the coordinator takes no part.
    EXPECT_EQ(errorOf([&] { ActionRenameAsset(*item, "Logo"); }), "unknown");
    auto note = makeItem(*draft, "N1", ItemType::inlineNote);
    EXPECT_EQ(errorOf([&] { ActionRenameAsset(*note, "Other"); }), "unknown");  // no asset

    coordinator.run(std::make_shared<ActionRenameAsset>(*item, ""));
    EXPECT_EQ(asset->name(), "");
}

TEST_F(AssetEditActionTest, EditsOutsideAnEditableDraftAreRefusedWhenRun) {
    auto released = makeVersion("K1", 2);
    auto releasedItem = placeAsset(*released, "R1", "Old");
    auto readOnlyKit = makeKit("K2", space, "view");
    auto readOnlyItem = placeAsset(*makeVersion("K2", 0), "R2", "Locked");
    // One target sits in a released version, the other in a kit with the "view" permission alone.
    // Either is enough to refuse the edit.
    for (const auto& target : {releasedItem, readOnlyItem}) {
        SCOPED_TRACE(target->id());
        auto rename = std::make_shared<ActionRenameAsset>(*target, "New");  // made without a rights check
        // The action is already made when runError() starts to catch, so this error comes from the
        // run. An error from the constructor would escape and fail the test.
        EXPECT_EQ(runError(rename), "permissionDenied");
        EXPECT_EQ(runError(std::make_shared<ActionUpdateAssetNote>(*target, "note")), "permissionDenied");
        // The text-style edit checks rights when it is made.
        EXPECT_EQ(errorOf([&] { ActionUpdateTextStyle(*target, {{Key::size, nlohmann::json("12")}}); }), "unknown");
        EXPECT_NE(target->asset()->name(), "New");
    }
    EXPECT_EQ(state(), "-- | Undo | Redo");
    EXPECT_EQ(pushes, 0);
}

TEST_F(AssetEditActionTest, NoteIsTrimmedAndUndoRestoresTheStoredTextExactly) {
    // Stored with its outer blanks on purpose. The action trims the new text but has to keep the
    // old one as it was, or the undo would not give back the same string.
    asset->setNotes("  first draft \n");
    coordinator.run(std::make_shared<ActionUpdateAssetNote>(*item, "\n final  "));
    EXPECT_EQ(asset->notes(), "final");
    coordinator.undo();
    EXPECT_EQ(asset->notes(), "  first draft \n");

    // A blank note on an asset with notes stores an empty text.
    coordinator.run(std::make_shared<ActionUpdateAssetNote>(*item, " \n "));
    EXPECT_EQ(asset->notes(), "");
    // The new run discarded the undone first edit, so there is nothing to redo.
    EXPECT_EQ(state(), "U- | Undo Edit Asset Note | Redo");
}

TEST_F(AssetEditActionTest, NoteThatChangesNothingCannotBeMade) {
    EXPECT_EQ(errorOf([&] { ActionUpdateAssetNote(*item, "  \n"); }), "unknown");  // blank on no notes
    asset->setNotes(" same ");
    // " same " and "same\n" count as equal, so outer blanks on either side do not make a change.
    EXPECT_EQ(errorOf([&] { ActionUpdateAssetNote(*item, "same\n"); }), "unknown");
}

TEST_F(AssetEditActionTest, UndoingTheFirstNoteClearsTheNotes) {
    coordinator.run(std::make_shared<ActionUpdateAssetNote>(*item, "hello"));
    EXPECT_EQ(asset->notes(), "hello");
    coordinator.undo();
    // Absent notes come back as absent, not as an empty text. The action has to remember the
    // difference.
    EXPECT_EQ(asset->notes(), std::nullopt);
}

TEST_F(AssetEditActionTest, TextStyleStoresConvertedValuesAndUndoRestoresEachKey) {
    asset->setType(rawValue(AssetType::textStyle));
    // Gives the style one key that the updates change, `size`, and one that they leave out,
    // `alignment`, which has to stay "left" through run, undo and redo.
    asset->setMetaValue(nlohmann::json{{"size", "12px"}, {"alignment", "left"}}, AssetMeta::Key::textStyle);
    StyleAttributes::Border border;
    border.width = 1;
    border.style = "solid";
    // An update holds a JSON value, a colour, a border or nothing. The last three entries are
    // different ways to say "empty", and they are stored alike.
    const std::map<Key, Update> updates = {
        {Key::size, nlohmann::json("14px")},
        {Key::color, ColorValue(1.0, 0.5, 0.0, 1.0)},
        {Key::decoration, border},
        {Key::transform, nlohmann::json("")},        // empty text: null
        {Key::letterSpacing, std::monostate{}},      // no value: null
        {Key::lineHeight, nlohmann::json::array()},  // empty list: null
    };
    coordinator.run(std::make_shared<ActionUpdateTextStyle>(*item, updates));
    // A copy of its own, so that the result of the redo can be compared with it after the undo has
    // changed the asset.
    const nlohmann::json written = asset->metaValue(AssetMeta::Key::textStyle);
    // The updates are merged into the stored style instead of replacing it: "12px" becomes "14px",
    // the colour and the border are stored in their serialised forms, and the three empty values
    // are kept as null keys.
    EXPECT_EQ(written, (nlohmann::json{{"size", "14px"},
                                       {"alignment", "left"},
                                       {"color", rgbaString(ColorValue(1.0, 0.5, 0.0, 1.0))},
                                       {"decoration", border.serializedValue()},
                                       {"transform", nullptr},
                                       {"letter_spacing", nullptr},
                                       {"line_height", nullptr}}));
    EXPECT_TRUE(asset->hasUpdates());
    EXPECT_EQ(pushes, 0);  // the caller asks for the push

    coordinator.undo();
    // Keys the style did not have come back as null, not as absent.
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::textStyle), (nlohmann::json{{"size", "12px"},
                                                                           {"alignment", "left"},
                                                                           {"color", nullptr},
                                                                           {"decoration", nullptr},
                                                                           {"transform", nullptr},
                                                                           {"letter_spacing", nullptr},
                                                                           {"line_height", nullptr}}));
    coordinator.redo();
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::textStyle), written);
}

TEST_F(AssetEditActionTest, TextStyleSendsOneEventPerKeyOnExecuteOnly) {
    coordinator.run(std::make_shared<ActionUpdateTextStyle>(
        *item, std::map<Key, Update>{{Key::size, nlohmann::json("1em")},
                                     {Key::alignment, nlohmann::json("center")},
                                     {Key::color, ColorValue(0.0, 0.0, 0.0, 1.0)}}));
    coordinator.undo();
    coordinator.redo();
    using Event = RecordingMetrics::Event;
    // Three keys give three events, and the undo and redo add none. The map sorts by Key, so the
    // order in which the updates are written above has no influence on the order here.
    EXPECT_EQ(metrics.events(), (std::vector<Event>{{"Updated Text Style", {{"key", "size"}}},
                                                    {"Updated Text Style", {{"key", "alignment"}}},
                                                    {"Updated Text Style", {{"key", "color"}}}}));
}

TEST_F(AssetEditActionTest, TextStyleNeedsChangesAndALiveItem) {
    EXPECT_EQ(errorOf([&] { ActionUpdateTextStyle(*item, {}); }), "unknown");

    // Unlike the empty set of changes, a deleted item does not stop the action from being made;
    // the refusal comes when it is run.
    item->setTrashStatus(TrashStatus::deleted);
    EXPECT_EQ(runError(std::make_shared<ActionUpdateTextStyle>(
                  *item, std::map<Key, Update>{{Key::size, nlohmann::json("9px")}})),
              "unknown");
    // A rename of the same deleted item is not refused on that account.
    EXPECT_EQ(runError(std::make_shared<ActionRenameAsset>(*item, "Still named")), "none");
}

TEST_F(AssetEditActionTest, ActionOfAnItemDeletedSinceIsDroppedOnUndo) {
    auto other = placeAsset(*draft, "I2", "Other");
    coordinator.run(std::make_shared<ActionRenameAsset>(*other, "First"));
    coordinator.run(std::make_shared<ActionRenameAsset>(*item, "Second"));
    // The rename of this item is on top of the stack, with the rename of `other` below it, so the
    // first undo meets the missing item.
    main().deleteObject(*item);
    main().save();

    coordinator.undo();  // the item is gone: the action leaves the stack
    EXPECT_EQ(state(), "U- | Undo Rename Asset | Redo");
    // The dropped action did not block the one below it: this undo reaches the rename of `other`.
    coordinator.undo();
    EXPECT_EQ(other->asset()->name(), "Other");
    EXPECT_EQ(state(), "-R | Undo | Redo Rename Asset");
}

TEST_F(AssetEditActionTest, ActionDoesNotReachIntoAnotherUsersStore) {
    main().save();  // permanent IDs, as the store of another user could also hold them
    auto rename = std::make_shared<ActionRenameAsset>(*item, "Mine");
    // `rename` keeps the action alive after the coordinator has let go of it, which the direct
    // undo below needs.
    coordinator.run(rename);

    auto otherStack =
        ManagedObjectContext::make(folder / "user_7.sqlite", ManagedObjectContext::StoreType::sqlite, currentModel());
    // A session with a store file of its own, so objects of the first store are not in it.
    auto otherSession = std::make_shared<Session>("7", std::nullopt, otherStack);
    Session::setCurrent(otherSession);
    EXPECT_EQ(state(), "-- | Undo | Redo");  // the stack went with the session

    // Even held elsewhere, the action finds nothing in the other store.
    EXPECT_EQ(errorOf([&] { rename->undo(); }), "unknown");
    // The session of the fixture is made current again first, so that the store is not invalidated
    // under the current session.
    Session::setCurrent(session);
    otherStack->invalidate();
}

}  // namespace
}  // namespace plimo::test
