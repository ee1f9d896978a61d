/*
 * Checks an object context against an in-memory store: inserting, linking, changing, deleting,
 * saving, refreshing and resetting objects, and the hooks and notifications that go with it. Tests
 * act through the shared `context` and, where the stored result matters, look again through a
 * context from makeContext(), which has no instances of its own yet and so has to answer from the
 * store. What one context has not saved stays invisible to the other, so the order of save() and
 * the second look decides what a test proves. Object identity is compared by pointer within one
 * context and by ID between two.
 */
#include "Platform/Store/ObjectContext.hpp"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "tests/Platform/Store/StoreTestModel.hpp"

namespace plimo::test {
namespace {

using namespace std::chrono_literals;

using ObjectContextTest = StoreTest;

// Made before the store's own statics (this file is linked ahead of the library),
// so destroyed after them at exit.
std::shared_ptr<ObjectContext> heldUntilExit;

// The statement runs in a child process, so the global is filled only there and stays null in the
// test run itself. std::exit() destroys the statics, and with them the last reference to the
// context. A crash or abort during that teardown ends the child by something other than exit code
// 0 and fails the test.
TEST(ObjectContextExit, AContextDroppedLateAtExitIsHarmless) {
    EXPECT_EXIT(
        {
            heldUntilExit = ObjectContext::make(PersistentStore::openInMemory(storeTestModel()),
                                                ObjectContext::ConcurrencyType::mainQueue);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ObjectContextTest, EveryAttributeTypeSurvivesASaveAndAFreshRead) {
    const Date created = dateFromMicroseconds(1'700'000'000'123'456);
    // The values are picked to break under a lossy round trip. The count is 2^53 + 1, which a
    // double cannot hold: passing through one would give ...992. The score 0.1 has no exact binary
    // form, so it must come back as the very same double, and the date has digits down to the
    // single microsecond. The map has an empty key and a value with quotes in it, which the stored
    // form must keep apart from its own syntax.
    auto object = insert(*context, "Item",
                         {{"id", "A"},
                          {"name", "Ünïcode ✓"},
                          {"count", std::int64_t{9'007'199'254'740'993}},
                          {"optionalCount", 0},
                          {"score", 0.1},
                          {"flag", true},
                          {"createdAt", created},
                          {"data", Binary{}},
                          {"media", StringMap{{"cover", "https://x/y.png"}, {"", "\"quoted\""}}}});
    auto absent = insert(*context, "Item", {{"id", "B"}});
    context->save();

    // The new context never saw the insert, so every value below comes from the saved row and not
    // from the instance that was filled above.
    auto reader = makeContext();
    auto read = reader->existingObject(object->objectID());
    EXPECT_EQ(read->string("name"), "Ünïcode ✓");
    EXPECT_EQ(read->integer("count"), 9'007'199'254'740'993);
    EXPECT_EQ(read->optionalInteger("optionalCount"), std::optional<std::int64_t>(0));  // 0, not absent
    EXPECT_EQ(read->optionalReal("score"), std::optional<double>(0.1));
    EXPECT_TRUE(read->boolean("flag"));
    EXPECT_EQ(read->dateValue("createdAt"), created);
    EXPECT_EQ(read->binary("data"), std::optional<Binary>(Binary{}));  // empty bytes, not absent
    EXPECT_EQ(read->stringMap("media"), (StringMap{{"cover", "https://x/y.png"}, {"", "\"quoted\""}}));

    auto empty = reader->existingObject(absent->objectID());
    EXPECT_EQ(empty->optionalInteger("optionalCount"), std::nullopt);  // absent, not 0
    EXPECT_EQ(empty->integer("count"), 0);                             // the attribute's default
    EXPECT_EQ(empty->string("status"), "active");
    EXPECT_EQ(empty->optionalString("name"), std::nullopt);
    EXPECT_EQ(empty->binary("data"), std::nullopt);
    EXPECT_EQ(empty->stringMap("media"), std::nullopt);
}

TEST_F(ObjectContextTest, AnInsertedObjectKeepsItsInstanceWhenItsIDBecomesPermanent) {
    auto object = item("one");
    // Copied before the save, because objectID() reports the permanent ID afterwards and the
    // temporary one could no longer be asked for.
    const ObjectID temporary = object->objectID();
    EXPECT_TRUE(object->hasTemporaryID());
    EXPECT_TRUE(object->isInserted());
    context->save();

    EXPECT_FALSE(object->hasTemporaryID());
    EXPECT_FALSE(object->isInserted());
    EXPECT_NE(object->objectID(), temporary);
    // The temporary ID still finds the saved object, here and in another context.
    EXPECT_EQ(context->existingObject(temporary), object);
    auto other = makeContext();
    // Each context has its own instance of the row, so the IDs are compared here and not the
    // pointers as above.
    EXPECT_EQ(other->existingObject(temporary)->objectID(), object->objectID());
}

TEST_F(ObjectContextTest, OneInstancePerRowPerContext) {
    auto object = item("one");
    context->save();
    const auto fetched = context->fetch(FetchRequest("Item"));
    ASSERT_EQ(fetched.size(), 1U);
    EXPECT_EQ(fetched.front(), object);

    auto other = makeContext();
    const auto first = other->fetch(FetchRequest("Item")).front();
    EXPECT_NE(first, object);
    // Looking up by ID gives back the instance that the fetch had already made in this context, so
    // two ways to the same row never lead to two copies with separate changes.
    EXPECT_EQ(other->existingObject(object->objectID()), first);
}

// Objects set or read one after another with the same short texts and targets (the
// items of one section) hold one copy of each, and each still keeps its own value
// when another one's changes.
TEST_F(ObjectContextTest, RepeatedTextsAndTargetsAreHeldOnceAndStayEachObjectsOwn) {
    auto shelf = section("Shelf");
    auto first = insert(*context, "Item", {{"id", "A"}, {"status", "draft"}});
    auto second = insert(*context, "Item", {{"id", "B"}, {"status", "draft"}});
    first->setObject("section", shelf);
    second->setObject("section", shelf);
    const Value firstStatus = first->value("status");
    const Value firstSection = first->value("section");
    EXPECT_EQ(firstStatus.text(), second->valueAt(first->entity().slot("status")).text());
    // objectID() gives a pointer, so equality here means that both slots refer to the same held
    // ID, which is stricter than two equal IDs.
    EXPECT_EQ(firstSection.objectID(), second->valueAt(first->entity().slot("section")).objectID());

    second->setValue("status", "archived");
    EXPECT_EQ(first->string("status"), "draft");
    EXPECT_EQ(second->string("status"), "archived");
    context->save();

    auto reader = makeContext();
    FetchRequest request("Item", equal("section", shelf->objectID()));
    // Sorting by "id" puts A at index 0 and B at index 1. The checks below go by index and would
    // otherwise rest on whatever order the fetch happens to return.
    request.sortDescriptors = {{"id", true}};
    const auto read = reader->fetch(request);
    ASSERT_EQ(read.size(), 2U);
    EXPECT_EQ(read[0]->string("status"), "draft");
    EXPECT_EQ(read[1]->string("status"), "archived");
    EXPECT_EQ(read[0]->valueAt(read[0]->entity().slot("section")).objectID(),
              read[1]->valueAt(read[1]->entity().slot("section")).objectID());
    EXPECT_EQ(read[0]->object("section")->string("name"), "Shelf");
}

// Every slot of `object` as "name=value", in slot order, in one line.
std::string slots(const ManagedObject& object) {
    std::string all;
    for (std::size_t slot = 0; slot < object.entity().slotCount(); ++slot) {
        const Value& value = object.valueAt(slot);
        all += (all.empty() ? "" : " ") + object.entity().slotName(slot) + "=" +
               (value.objectID() != nullptr ? std::string("object") : value.description());
    }
    return all;
}

// An object holds only the slots that have a value: emptied, refilled and defaulted
// slots read, save, refresh and read back exactly as set, a defaulted attribute set
// to null stays null, and a cleared optional stays absent rather than 0.
TEST_F(ObjectContextTest, EmptiedAndRefilledSlotsReadAndSaveAsSet) {
    auto shelf = section("Shelf");
    // "media" is listed first although its slot comes after those of all the other values given
    // here, so values need not arrive in slot order.
    auto object = insert(*context, "Item",
                         {{"media", StringMap{{"k", "v"}}},
                          {"id", "A"},
                          {"name", "first"},
                          {"optionalCount", 3},
                          {"score", 0.5},
                          {"flag", true},
                          {"createdAt", dateFromMicroseconds(5)}});
    object->setObject("section", shelf);
    object->setValue("count", Value());   // the default 0 gone
    object->setValue("name", Value());    // set, then emptied
    object->setValue("score", Value());   // between two emptied neighbours
    object->setValue("name", "second");   // refilled
    object->setValue("status", Value());  // the default "active" gone
    // displayOrder was never touched and shows its default 0. count and status have defaults too,
    // but were set to null and must show null instead of falling back to 0 and "active".
    const std::string expected =
        "id=\"A\" name=\"second\" status=null displayOrder=0.000000 count=null optionalCount=3 score=null flag=true "
        "createdAt=date(5us) data=null media=map(1) section=object asset=null";
    EXPECT_EQ(slots(*object), expected);
    context->save();
    EXPECT_EQ(slots(*object), expected);

    object->setValue("optionalCount", Value());
    object->setValue("score", 1.5);
    object->setValue("asset", Value());  // already empty: no change
    EXPECT_EQ(object->changedValues(), (ChangedValues{{"optionalCount", Value()}, {"score", Value(1.5)}}));
    // With false the pending changes are thrown away: optionalCount goes from null back to 3 and
    // score from 1.5 back to null. Neither was saved, so the fresh context below reads the same
    // text.
    context->refresh(*object, false);
    EXPECT_EQ(slots(*object), expected);
    EXPECT_EQ(slots(*makeContext()->existingObject(object->objectID())), expected);
}

// Thousands of objects come and go in one context, before and after their save:
// each is found by its temporary and its permanent ID, and a deleted one by neither.
TEST_F(ObjectContextTest, ManyInsertedAndDeletedObjectsAreEachFoundByTheirIDs) {
    // The index modulo 3 decides each object's fate: 0 is deleted before the first save, 1 after
    // it, and 2 is kept, which makes 1'000 of each.
    constexpr int kCount = 3'000;
    // These strong references keep the deleted objects alive, so that they can still be asked for
    // their context at the end.
    std::vector<std::shared_ptr<ManagedObject>> objects;
    std::vector<ObjectID> temporary;
    for (int i = 0; i < kCount; ++i) {
        objects.push_back(item(std::to_string(i)));
        temporary.push_back(objects.back()->objectID());
    }
    for (int i = 0; i < kCount; i += 3) {
        context->deleteObject(*objects[static_cast<std::size_t>(i)]);  // unsaved: gone at once
    }
    context->save();
    for (int i = 1; i < kCount; i += 3) {
        context->deleteObject(*objects[static_cast<std::size_t>(i)]);  // saved: gone with the next save
    }
    context->save();
    std::size_t kept = 0;
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        const auto& object = objects[static_cast<std::size_t>(i)];
        if (i % 3 != 2) {
            EXPECT_EQ(context->registeredObject(temporary[static_cast<std::size_t>(i)]), nullptr);
            EXPECT_EQ(object->managedObjectContext(), nullptr);
            continue;
        }
        ++kept;
        EXPECT_EQ(context->registeredObject(temporary[static_cast<std::size_t>(i)]), object);
        EXPECT_EQ(context->existingObject(object->objectID()), object);
        EXPECT_EQ(object->string("name"), std::to_string(i));
    }
    // The context must hold the kept objects and nothing else. A deleted object that stayed
    // registered would raise this number above 1'000 even if the two fetches below were right.
    EXPECT_EQ(context->registeredObjects().size(), kept);
    EXPECT_EQ(context->count(FetchRequest("Item")), kept);
    EXPECT_EQ(makeContext()->fetch(FetchRequest("Item")).size(), kept);
}

TEST_F(ObjectContextTest, IDsOfAnotherStoreAreRefused) {
    auto object = item("one");
    context->save();
    auto otherStore = PersistentStore::openInMemory(storeTestModel());
    // Both stores have the same model, so the entity name in an ID fits here as well; the refusal
    // has to rest on which store the ID belongs to.
    auto stranger = ObjectContext::make(otherStore, ObjectContext::ConcurrencyType::mainQueue);
    try {
        (void)stranger->existingObject(object->objectID());
        FAIL() << "a foreign ID was accepted";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.code(), StoreError::Code::foreignObject);
    }
    // Asking for a registered object only looks at what the context holds, so a foreign ID gives
    // null here, while a lookup or a fetch that would need the store throws.
    EXPECT_EQ(stranger->registeredObject(object->objectID()), nullptr);
    EXPECT_THROW((void)stranger->fetch(FetchRequest("Item", equal("section", object->objectID()))), StoreError);
}

TEST_F(ObjectContextTest, AMissingRowIsObjectNotFound) {
    auto object = item("one");
    context->save();
    const ObjectID id = object->objectID();
    context->deleteObject(*object);
    context->save();
    try {
        (void)makeContext()->existingObject(id);
        FAIL() << "a deleted row was found";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.code(), StoreError::Code::objectNotFound);
    }
}

TEST_F(ObjectContextTest, InversesFollowAToOneBeforeAnySave) {
    auto left = section("left");
    auto right = section("right");
    context->save();
    EXPECT_TRUE(left->objects("items").empty());  // loads (and caches) the to-many

    auto moving = item("moving", left);
    EXPECT_EQ(names(left->objects("items")), "moving");
    // One assignment on the to-one side has three effects: the item points to right, left's loaded
    // list loses it, and right gains it. right's list is first asked for after this, so its load
    // has to add the unsaved link to what the store holds, which is nothing.
    moving->setObject("section", right);
    EXPECT_TRUE(left->objects("items").empty());
    EXPECT_EQ(names(right->objects("items")), "moving");

    // The same link made from the to-many side: a to-one has a single target, so adding the item
    // to left also replaces its link to right.
    left->addObject("items", moving);
    EXPECT_EQ(moving->object("section"), left);
    left->removeObject("items", moving);
    EXPECT_EQ(moving->object("section"), nullptr);
    EXPECT_TRUE(left->objects("items").empty());
}

TEST_F(ObjectContextTest, ToManyLoadsLazilyWithUnsavedChanges) {
    auto owner = section("owner");
    item("a", owner);
    item("b", owner);
    context->save();

    auto reader = makeContext();
    auto readOwner = reader->existingObject(owner->objectID());
    auto readItems = readOwner->objects("items");
    EXPECT_EQ(readItems.size(), 2U);
    reader->deleteObject(*readItems.front());
    auto extra = insert(*reader, "Item", {{"name", "c"}});
    extra->setObject("section", readOwner);
    // The two stored items, less the one deleted here, plus the unsaved "c", make 2. Both changes
    // exist only in this context, so the to-many has to reflect them without a save.
    EXPECT_EQ(readOwner->objects("items").size(), 2U);
}

TEST_F(ObjectContextTest, ANewObjectKnowsItsMembersWithoutAFetch) {
    auto owner = section("new");
    auto other = section("other");
    auto a = item("a", owner);
    auto b = item("b", owner);
    // The section has no row yet, so its members can only come from the links made in this
    // context, in the order in which they were made.
    EXPECT_EQ(names(owner->objects("items")), "a, b");
    b->setObject("section", other);
    context->deleteObject(*a);
    EXPECT_TRUE(owner->objects("items").empty());
    EXPECT_EQ(names(other->objects("items")), "b");
    item("c", owner);
    context->save();  // permanent IDs: the cache reloads from the store
    EXPECT_EQ(names(owner->objects("items")), "c");

    // Another context's save of a member reaches a new owner through the merge.
    auto fresh = section("fresh");
    auto writer = makeContext();
    // Declared ahead of the token because the observer writes to it by reference; locals are
    // destroyed in reverse order, so it outlives the token.
    plimo::SaveNotification saved;
    auto token = writer->onDidSave([&](const plimo::SaveNotification& notification) { saved = notification; });
    // Gives the new section its row, which the writer must find in the store before it can link to
    // it.
    context->save();
    auto moved = writer->existingObject(b->objectID());
    moved->setObject("section", writer->existingObject(fresh->objectID()));
    writer->save();
    // The writer's save does not by itself stand for a change in this context: here the
    // notification is handed over explicitly, and merging it moves b from "other" to "fresh".
    context->mergeChanges(saved);
    EXPECT_EQ(names(fresh->objects("items")), "b");
}

TEST_F(ObjectContextTest, ALongLoadedToManyKeepsEachMemberOnceInItsOrder) {
    auto owner = section("owner");
    auto other = section("other");
    context->save();
    // Loading the empty list first means that the links below change a list already in memory,
    // rather than being gathered by a later load.
    EXPECT_TRUE(owner->objects("items").empty());  // loaded
    std::vector<std::shared_ptr<ManagedObject>> members;
    for (int i = 0; i < 40; ++i) {
        members.push_back(item(std::to_string(100 + i), owner));
    }
    // Moves the ten members 100, 104, ... 136 away. The next loop brings back every second one of
    // them, 100, 108, 116, 124 and 132, so other keeps 104, 112, 120, 128 and 136.
    for (int i = 0; i < 40; i += 4) {
        members[static_cast<std::size_t>(i)]->setObject("section", other);
    }
    for (int i = 0; i < 40; i += 8) {  // back again, at the end
        members[static_cast<std::size_t>(i)]->setObject("section", owner);
        owner->addObject("items", members[static_cast<std::size_t>(i)]);  // already a member: no change
    }
    // The members that never left keep their order, 101, 102, 103, 105 and so on to 139, and those
    // that came back follow as 100, 108, 116, 124, 132. A member that returns does not get its old
    // place again.
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        if (i % 4 != 0) {
            expected += (expected.empty() ? "" : ", ") + std::to_string(100 + i);
        }
    }
    for (int i = 0; i < 40; i += 8) {
        expected += ", " + std::to_string(100 + i);
    }
    EXPECT_EQ(names(owner->objects("items")), expected);
    EXPECT_EQ(other->objects("items").size(), 5U);
}

TEST_F(ObjectContextTest, ChangeStateOfObjects) {
    auto object = item("one");
    EXPECT_TRUE(object->isInserted());
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(object->changedValues().count("name"), 1U);
    context->save();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_FALSE(object->hasChanges());
    EXPECT_TRUE(object->changedValues().empty());

    object->setValue("name", "one");  // the same value is no change
    EXPECT_FALSE(object->isUpdated());
    object->setValue("count", 3);
    EXPECT_TRUE(object->isUpdated());
    EXPECT_EQ(object->changedValues(), (ChangedValues{{"count", Value(3)}}));
    ASSERT_EQ(context->updatedObjects().size(), 1U);

    // Deleting moves the object from the updated set to the deleted one, so its pending count of 3
    // is no longer listed as an update. It is invalid from this moment, but it leaves its context
    // only with the save below.
    context->deleteObject(*object);
    EXPECT_TRUE(object->isDeleted());
    EXPECT_FALSE(object->isValid());
    EXPECT_EQ(context->deletedObjects().size(), 1U);
    EXPECT_TRUE(context->updatedObjects().empty());
    context->save();
    EXPECT_EQ(object->managedObjectContext(), nullptr);
    EXPECT_FALSE(object->isValid());
}

TEST_F(ObjectContextTest, DeletingAnUnsavedObjectLeavesNothingToSave) {
    auto object = item("draft");
    // Insert and delete cancel out because no row exists. The object leaves its context at once,
    // unlike a saved one, which has to stay until the save removes its row.
    context->deleteObject(*object);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(object->managedObjectContext(), nullptr);
    EXPECT_TRUE(context->fetch(FetchRequest("Item")).empty());
}

TEST_F(ObjectContextTest, DeleteRulesCascadeAndNullify) {
    auto asset = insert(*context, "Asset", {{"name", "asset"}});
    auto red = insert(*context, "Color", {{"name", "red"}});
    red->setObject("asset", asset);
    auto placed = item("placed");
    placed->setObject("asset", asset);
    context->save();

    // The delete rules run inside this call and not at the save: the colour is already marked as
    // deleted and the item's link already cleared when the checks below look. The item counts as
    // updated because its emptied link has to be saved too.
    context->deleteObject(*asset);
    EXPECT_TRUE(red->isDeleted());                // colours go with their asset
    EXPECT_FALSE(placed->isDeleted());            // items stay,
    EXPECT_EQ(placed->object("asset"), nullptr);  // without the asset
    EXPECT_TRUE(placed->isUpdated());
    context->save();

    auto reader = makeContext();
    EXPECT_EQ(reader->count(FetchRequest("Color")), 0U);
    EXPECT_EQ(names(reader->fetch(FetchRequest("Item", isNil("asset")))), "placed");
}

TEST_F(ObjectContextTest, HooksRunAtTheirMoments) {
    // The hooks are recorded by a subclass, so the cast gives null if the model made the item as
    // another class; the assertion then stops the test before the pointer is used.
    auto object = std::dynamic_pointer_cast<HookedObject>(item("hooked"));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->hooks, std::vector<std::string>{"awakeFromInsert"});
    context->save();
    EXPECT_EQ(object->hooks, (std::vector<std::string>{"awakeFromInsert", "willSave", "didSave"}));

    auto reader = makeContext();
    auto read = std::dynamic_pointer_cast<HookedObject>(reader->existingObject(object->objectID()));
    EXPECT_EQ(read->hooks, std::vector<std::string>{"awakeFromFetch"});

    // didSave() of a deleted object runs after the commit: the row is gone by then.
    bool rowGoneAtDidSave = false;
    object->onDidSave = [&](HookedObject&) { rowGoneAtDidSave = makeContext()->count(FetchRequest("Item")) == 0; };
    // Forgets the hooks of the insert and its save, so that the list compared below holds those of
    // the delete alone.
    object->hooks.clear();
    context->deleteObject(*object);
    context->save();
    EXPECT_EQ(object->hooks, (std::vector<std::string>{"prepareForDeletion", "willSave", "didSave"}));
    EXPECT_TRUE(rowGoneAtDidSave);
}

TEST_F(ObjectContextTest, RefreshDropsOrKeepsPendingChanges) {
    auto object = item("one");
    context->save();
    object->setValue("name", "changed");
    object->setValue("count", 5);
    context->refresh(*object, false);
    EXPECT_EQ(object->string("name"), "one");
    EXPECT_EQ(object->integer("count"), 0);
    EXPECT_FALSE(context->hasChanges());

    auto writer = makeContext();
    auto copy = writer->existingObject(object->objectID());
    copy->setValue("count", 7);
    writer->save();
    object->setValue("name", "mine");
    // With true the object takes the store's current values and then keeps its own pending ones on
    // top: count becomes the writer's 7 and name stays "mine". Only name is left as a change,
    // since 7 is now the saved value.
    context->refresh(*object, true);
    EXPECT_EQ(object->integer("count"), 7);
    EXPECT_EQ(object->string("name"), "mine");
    EXPECT_EQ(object->changedValues(), (ChangedValues{{"name", Value("mine")}}));
    context->save();  // the refreshed version is current: no conflict
}

TEST_F(ObjectContextTest, ResetForgetsEverything) {
    auto saved = item("saved");
    context->save();
    auto unsaved = item("unsaved");
    std::weak_ptr<ManagedObject> weak = unsaved;
    context->reset();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(saved->managedObjectContext(), nullptr);
    // Drops the test's own reference. If reset() had kept one anywhere in the context, the weak
    // pointer below would still be alive.
    unsaved.reset();
    EXPECT_TRUE(weak.expired());  // the context held the only strong reference
    EXPECT_EQ(names(context->fetch(FetchRequest("Item"))), "saved");
}

// A context that only reads keeps what it read from one piece of work to the next
// until a context of the store saves, or it holds more than it may keep.
TEST_F(ObjectContextTest, ResetIfStaleKeepsWhatWasReadUntilTheStoreSaves) {
    auto written = item("one");
    context->save();
    auto reader = makeContext();
    reader->resetIfStale(10);
    const auto read = reader->fetch(FetchRequest("Item")).front();
    // One object is held, which is within the limit of 10, and nothing was saved since it was
    // read, so the call must leave it alone: it stays attached, and a fetch returns the same
    // instance.
    reader->resetIfStale(10);
    EXPECT_EQ(read->managedObjectContext(), reader.get());
    EXPECT_EQ(reader->fetch(FetchRequest("Item")).front(), read);

    // The save comes from the other context, so the reader has no changes of its own; what it
    // holds is stale only because the store has moved on.
    written->setValue("name", Value("renamed"));
    context->save();
    reader->resetIfStale(10);
    EXPECT_EQ(read->managedObjectContext(), nullptr);
    EXPECT_EQ(names(reader->fetch(FetchRequest("Item"))), "renamed");

    const auto again = reader->fetch(FetchRequest("Item")).front();
    // No save has happened since the last fetch, so only the limit can cause this reset: one
    // object is more than 0.
    reader->resetIfStale(0);
    EXPECT_EQ(again->managedObjectContext(), nullptr);
}

TEST_F(ObjectContextTest, ObjectsDidChangeReportsWhatChangedSinceLastTime) {
    std::vector<std::string> reports;
    auto token = context->onObjectsDidChange([&](const ObjectsChangedNotification& changed) {
        reports.push_back(std::to_string(changed.inserted.size()) + "/" + std::to_string(changed.updated.size()) + "/" +
                          std::to_string(changed.deleted.size()));
    });
    auto object = item("one");
    drainMainQueue();  // processing runs by itself on the context's queue
    EXPECT_EQ(reports, std::vector<std::string>{"1/0/0"});
    // The insert was told already, so the save adds no report of its own. The two changes that
    // follow are gathered until the next processing and count as one updated object.
    context->save();
    object->setValue("count", 1);
    object->setValue("count", 2);
    context->processPendingChanges();
    EXPECT_EQ(reports, (std::vector<std::string>{"1/0/0", "0/1/0"}));
    token.cancel();
    context->deleteObject(*object);
    context->processPendingChanges();
    EXPECT_EQ(reports.size(), 2U);  // a cancelled observer hears nothing
}

// Every change is told at the next processing, each object once: an unsaved one as
// inserted until that is told, then as updated at each later change (also of a
// slot it changed before); a deleted one only as deleted.
TEST_F(ObjectContextTest, ObjectsDidChangeTellsEveryChangeOfAnObjectOnce) {
    std::vector<std::string> told;
    auto token = context->onObjectsDidChange([&](const ObjectsChangedNotification& changed) {
        // Groups are written as inserted/updated/deleted with the names in each, so "/fresh/" is
        // one updated object and "//saved" one deleted. An empty list of expected texts means that
        // the observer is not called at all, not that it gets an empty report.
        told.push_back(names(changed.inserted) + "/" + names(changed.updated) + "/" + names(changed.deleted));
    });
    std::shared_ptr<ManagedObject> saved = item("saved");
    context->save();
    std::shared_ptr<ManagedObject> fresh;
    struct Round {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> told;
    };
    // The rounds build on each other and must run in this order: the first creates the object that
    // later ones change, "the same value" relies on the 3 set just before it, and the last deletes
    // the saved one.
    const Round rounds[] = {
        {"an insert changed before it is told", [&] { (fresh = item("new"))->setValue("count", 1); }, {"new//"}},
        {"the unsaved object changed", [&] { fresh->setValue("name", "fresh"); }, {"/fresh/"}},
        {"a slot it changed before, twice",
         [&] {
             fresh->setValue("count", 2);
             fresh->setValue("count", 3);
         },
         {"/fresh/"}},
        {"the same value", [&] { fresh->setValue("count", 3); }, {}},
        {"a saved object changed", [&] { saved->setValue("count", 1); }, {"/saved/"}},
        {"the same slot of it again", [&] { saved->setValue("count", 2); }, {"/saved/"}},
        {"a change then its delete",
         [&] {
             saved->setValue("count", 3);
             context->deleteObject(*saved);
         },
         {"//saved"}},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.what);
        // Clears the reports of the round before and, in the first round, whatever the setup above
        // has caused.
        told.clear();
        round.change();
        context->processPendingChanges();
        EXPECT_EQ(told, round.told);
    }
}

TEST(ObjectContextCurrent, IsTheContextWhoseQueueRuns) {
    auto store = PersistentStore::openInMemory(storeTestModel());
    auto main = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
    auto background = ObjectContext::make(store, ObjectContext::ConcurrencyType::privateQueue, "Background");
    // The test's own thread counts as the main queue, so the main context is current here without
    // any performAndWait.
    EXPECT_EQ(ObjectContext::current(), main.get());
    ObjectContext* seen = nullptr;
    // The call returns only after the block has run, so `seen` can be captured by reference and
    // read straight afterwards.
    background->performAndWait([&] { seen = ObjectContext::current(); });
    EXPECT_EQ(seen, background.get());
    // performAndWait on the same queue runs inline rather than waiting on itself.
    bool inner = false;
    background->performAndWait([&] { background->performAndWait([&] { inner = background->isOnQueue(); }); });
    EXPECT_TRUE(inner);
}

}  // namespace
}  // namespace plimo::test
