/*
 * Checks how contexts over one store save, collide and follow each other. Most tests save rows
 * through the fixture's `context`, act on the same rows through a second context, then read the
 * result through a fresh one, so that what is checked comes from the store and not from objects
 * already in memory. Collisions are found by row version: a context that saves with an older
 * version than the row has gets a conflict list, passes it to `overwriteConflicts` and saves
 * again. The last two tests look at the notification a save sends and at merging it into another
 * context, which brings that context's versions up to date without a conflict.
 */
#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "tests/Platform/Store/StoreTestModel.hpp"

namespace plimo::test {
namespace {

class SaveTest : public StoreTest {
protected:
    // Saves `target`, expecting a conflict; returns its conflict list.
    std::vector<SaveConflict> conflictsOfSave(ObjectContext& target) {
        // A wrong error code or a save that succeeds is recorded without stopping the test here.
        // In the second case the list comes back empty, so callers assert its size before they use
        // `front()`.
        try {
            target.save();
        } catch (const StoreError& error) {
            EXPECT_EQ(error.code(), StoreError::Code::conflict) << error.what();
            return error.conflicts();
        }
        ADD_FAILURE() << "the save met no conflict";
        return {};
    }
};

TEST_F(SaveTest, TwoContextsSavingOneRowConflictAndTheOverwriteWinsWithoutLosingAnythingElse) {
    auto original = item("shared");
    auto bystander = item("bystander");
    context->save();
    auto other = makeContext();
    // The second context has to read the row after the first save and write it before `context`
    // saves again; that order is what leaves `context` with an outdated version.
    auto theirs = other->existingObject(original->objectID());

    theirs->setValue("count", 7);        // only they change the count
    theirs->setValue("name", "theirs");  // both change the name
    other->save();

    original->setValue("name", "ours");
    original->setValue("score", 2.5);
    bystander->setValue("count", 1);  // an unrelated change in the same save
    auto conflicts = conflictsOfSave(*context);
    ASSERT_EQ(conflicts.size(), 1U);
    const SaveConflict& conflict = conflicts.front();
    EXPECT_EQ(conflict.object, original);
    // The insert gave the row version 1, which `context` still holds; the other context's update
    // raised it to 2.
    EXPECT_EQ(conflict.cachedVersion, 1);
    EXPECT_EQ(conflict.storeVersion, 2);
    ASSERT_TRUE(conflict.storeValues);
    const std::size_t name = original->entity().slot("name");
    // The store's values are those the other context wrote, while the cached snapshot is the row
    // as `context` last knew it, before its own pending "ours".
    EXPECT_EQ((*conflict.storeValues)[name], Value("theirs"));
    EXPECT_EQ(conflict.cachedSnapshot[name], Value("shared"));
    // Nothing was written and every change is still pending.
    EXPECT_TRUE(original->isUpdated());
    EXPECT_TRUE(bystander->isUpdated());
    // The bystander had no conflict of its own, yet its count is still 0 in the store: one
    // conflicting row holds back the whole save.
    EXPECT_EQ(makeContext()->existingObject(bystander->objectID())->integer("count"), 0);

    // Overwriting only settles the conflicts in memory; the second save is what writes the rows.
    context->overwriteConflicts(conflicts);
    context->save();
    auto reader = makeContext();
    auto stored = reader->existingObject(original->objectID());
    EXPECT_EQ(stored->string("name"), "ours");  // our change wins
    EXPECT_EQ(stored->real("score"), 2.5);
    EXPECT_EQ(stored->integer("count"), 7);    // their other change stays
    EXPECT_EQ(original->integer("count"), 7);  // and our object shows it
    EXPECT_EQ(reader->existingObject(bystander->objectID())->integer("count"), 1);
}

TEST_F(SaveTest, ADeleteOfARowChangedElsewhereConflictsAndTheOverwriteDeletes) {
    auto object = item("doomed");
    context->save();
    auto other = makeContext();
    other->existingObject(object->objectID())->setValue("count", 1);
    other->save();
    // The delete is based on version 1 while the row is already at 2, so it conflicts just as an
    // update would.
    context->deleteObject(*object);
    auto conflicts = conflictsOfSave(*context);
    ASSERT_EQ(conflicts.size(), 1U);
    context->overwriteConflicts(conflicts);
    context->save();
    EXPECT_EQ(makeContext()->count(FetchRequest("Item")), 0U);
}

TEST_F(SaveTest, AnUpdateOfARowDeletedElsewhereLeavesTheDeletionStanding) {
    auto object = item("doomed");
    context->save();
    auto other = makeContext();
    other->deleteObject(*other->existingObject(object->objectID()));
    other->save();
    object->setValue("count", 3);
    auto conflicts = conflictsOfSave(*context);
    ASSERT_EQ(conflicts.size(), 1U);
    // With the row gone there are no store values to report, which tells this conflict from one
    // with a changed row.
    EXPECT_FALSE(conflicts.front().storeValues);
    context->overwriteConflicts(conflicts);
    // Here overwriting does not bring the row back: the object becomes invalid and its pending
    // count is dropped, so the save that follows has nothing to write.
    EXPECT_FALSE(object->isValid());
    EXPECT_FALSE(context->hasChanges());
    context->save();
    EXPECT_EQ(makeContext()->count(FetchRequest("Item")), 0U);
}

TEST_F(SaveTest, AUniqueIndexRefusesASecondRowAndKeepsTheChanges) {
    insert(*context, "Tag", {{"group", "Preferences"}, {"key", "smart_drag"}, {"value", "true"}});
    context->save();
    auto other = makeContext();
    // Group and key match the saved tag and only the value differs, so the index does not take the
    // value into account.
    auto duplicate = insert(*other, "Tag", {{"group", "Preferences"}, {"key", "smart_drag"}, {"value", "false"}});
    try {
        other->save();
        FAIL() << "a duplicate row was saved";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.code(), StoreError::Code::constraint);
    }
    // After the refusal the object is still a pending insert with its temporary ID, which is why
    // changing its group and saving again is enough.
    EXPECT_TRUE(duplicate->isInserted());
    EXPECT_TRUE(duplicate->hasTemporaryID());
    EXPECT_EQ(makeContext()->count(FetchRequest("Tag")), 1U);
    // The same key in another group is another row.
    duplicate->setValue("group", "AppState");
    other->save();
    EXPECT_EQ(makeContext()->count(FetchRequest("Tag")), 2U);
}

TEST_F(SaveTest, KeysOfDeletedRowsAreNeverHandedOutAgain) {
    auto first = item("first");
    auto second = item("second");
    context->save();
    // Copied before the delete, so that the ID can still be compared and looked up once the row is
    // gone.
    const ObjectID secondID = second->objectID();
    context->deleteObject(*second);
    context->save();
    auto third = item("third");
    context->save();
    EXPECT_NE(third->objectID(), secondID);
    EXPECT_THROW((void)makeContext()->existingObject(secondID), StoreError);
}

TEST_F(SaveTest, NewObjectsThatPointAtEachOtherSaveTogether) {
    auto moved = item("saved item");
    auto untouched = item("untouched item");
    context->save();
    auto owner = section("new section");
    auto member = item("new item", owner);
    moved->setObject("section", owner);  // a saved object pointing at a new one
    context->save();
    // Every slot that named the new section by its temporary ID names its row now.
    EXPECT_EQ(moved->value("section"), Value(owner->objectID()));
    EXPECT_EQ(member->value("section"), Value(owner->objectID()));
    EXPECT_FALSE(untouched->object("section"));
    auto reader = makeContext();
    auto readMember = reader->existingObject(member->objectID());
    ASSERT_TRUE(readMember->object("section"));
    EXPECT_EQ(readMember->object("section")->string("name"), "new section");
    EXPECT_EQ(names(reader->existingObject(owner->objectID())->objects("items")), "saved item, new item");
}

TEST_F(SaveTest, DidSaveCarriesPermanentIDsAndChangedValues) {
    auto kept = item("kept");
    auto gone = item("gone");
    context->save();
    std::vector<SaveNotification> saves;
    // Registered after the first save, so the list holds only what the second one sends. The
    // notification is copied, to be examined once `save` has returned.
    auto token = context->onDidSave([&](const SaveNotification& saved) { saves.push_back(saved); });
    auto added = item("added");
    kept->setValue("count", 4);
    context->deleteObject(*gone);
    context->save();
    ASSERT_EQ(saves.size(), 1U);
    const SaveNotification& saved = saves.front();
    // `added` is asked for its ID only after the save, so the match shows that the notification
    // carries the permanent ID and not the temporary one.
    EXPECT_EQ(saved.inserted, std::vector<ObjectID>{added->objectID()});
    ASSERT_EQ(saved.updated.size(), 1U);
    EXPECT_EQ(saved.updated[0].objectID, kept->objectID());
    // Only the changed slot is listed, not the unchanged name; the version goes from 1 at the
    // insert to 2 at this update.
    EXPECT_EQ(saved.updated[0].changes, (ChangedValues{{"count", Value(4)}}));
    EXPECT_EQ(saved.updated[0].rowVersion, 2);
    EXPECT_EQ(saved.deleted, std::vector<ObjectID>{gone->objectID()});
    context->save();  // no changes: no save, no notification
    EXPECT_EQ(saves.size(), 1U);
}

TEST_F(SaveTest, MergingASaveUpdatesRegisteredObjectsWithoutMakingChanges) {
    auto owner = section("owner");
    auto changed = item("changed", owner);
    auto edited = item("edited", owner);
    auto deleted = item("deleted", owner);
    context->save();
    auto other = makeContext();
    auto otherOwner = other->existingObject(owner->objectID());
    // Loads the to-many before the merge, so the later count shows that a list already in memory
    // follows it: 3 members, less the deleted one, plus the added one, is 3 again.
    EXPECT_EQ(otherOwner->objects("items").size(), 3U);
    auto otherChanged = other->existingObject(changed->objectID());
    auto otherEdited = other->existingObject(edited->objectID());
    auto otherDeleted = other->existingObject(deleted->objectID());
    otherEdited->setValue("name", "edited here");  // a pending change of the other context

    std::vector<SaveNotification> saves;
    auto token = context->onDidSave([&](const SaveNotification& saved) { saves.push_back(saved); });
    changed->setValue("count", 9);
    edited->setValue("count", 8);
    edited->setValue("name", "edited there");
    context->deleteObject(*deleted);
    auto added = item("added", owner);
    context->save();

    std::size_t refreshed = 0;
    auto changeToken = other->onObjectsDidChange(
        [&](const ObjectsChangedNotification& change) { refreshed += change.refreshed.size(); });
    other->mergeChanges(saves.at(0));
    // The changed and the edited item count as refreshed; the deleted and the added one do not.
    EXPECT_EQ(refreshed, 2U);
    EXPECT_EQ(otherChanged->integer("count"), 9);
    EXPECT_FALSE(otherChanged->hasChanges());  // merged values are not changes
    EXPECT_TRUE(otherChanged->changedValues().empty());
    EXPECT_EQ(otherEdited->integer("count"), 8);
    EXPECT_EQ(otherEdited->string("name"), "edited here");  // the pending change stays on top
    EXPECT_EQ(otherEdited->changedValues(), (ChangedValues{{"name", Value("edited here")}}));
    EXPECT_FALSE(otherDeleted->isValid());
    EXPECT_EQ(names(other->fetch(FetchRequest("Item", equal("name", "added")))), "added");
    EXPECT_EQ(otherOwner->objects("items").size(), 3U);  // changed, edited, added
    // The pending name is written on top of the merged version 2. With the version read before the
    // merge, this save would conflict.
    other->save();                                       // the merged row versions are current: no conflict
    EXPECT_EQ(makeContext()->existingObject(edited->objectID())->string("name"), "edited here");
}

}  // namespace
}  // namespace plimo::test
