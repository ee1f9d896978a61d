// The unsaved index against a plain scan: a seeded random run of inserts, key
// changes, deletes, saves, roll-backs, resets and merges of another context's saves,
// with look-ups after every step that must give what filtering every object of the
// context in the test gives.
#include <algorithm>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"

#include "tests/Platform/Store/StoreTestModel.hpp"

namespace plimo::test {
namespace {

using Objects = std::vector<std::shared_ptr<ManagedObject>>;
using Condition = std::function<bool(ManagedObject&)>;

// Two contexts share one store: the inherited one is under test and gathers unsaved changes, while
// the other only makes saved changes for it to merge. Every random choice comes from one seeded
// generator, so a failing seed and step can be replayed. Adding or reordering draws changes the
// whole run.
class UnsavedIndexTest : public StoreTest {
protected:
    // The sections are saved before the second context exists because both contexts later find
    // them by ID, and the other one sees only what is in the store.
    UnsavedIndexTest() {
        for (const char* name : {"1", "2"}) {
            sections.push_back(section(name));
        }
        context->save();
        other = makeContext();
    }

    // A look-up and the same condition written out for the reference scan.
    struct LookUp {
        std::string label;
        Predicate predicate;
        Condition test;
    };

    // Built anew for each check, since a reset replaces the section objects the first ID is read
    // from.
    std::vector<LookUp> lookUps() const {
        const ObjectID first = sections[0]->objectID();
        // The id is captured by value because the returned condition outlives this call.
        const auto idIs = [](const Value& id) {
            return [id](ManagedObject& o) { return o.value("id") == id && !id.isNull(); };
        };
        std::vector<LookUp> all;
        for (const char* id : {"a", "b", "c"}) {
            all.push_back({std::string("id == ") + id, equal("id", id), idIs(id)});
        }
        all.push_back({"id == a AND status == active", equal("id", "a") && equal("status", "active"),
                       [](ManagedObject& o) { return o.value("id") == Value("a") && o.string("status") == "active"; }});
        // The repeated b must not give an object twice, and zz, which no item ever has, must add
        // nothing.
        all.push_back({"id IN (b, b, c, zz)", isIn("id", {"b", "b", "c", "zz"}), [](ManagedObject& o) {
                           const Value id = o.value("id");
                           return id == Value("b") || id == Value("c");
                       }});
        all.push_back({"id IN ()", isIn("id", {}), [](ManagedObject&) { return false; }});
        all.push_back({"id IS NIL", isNil("id"), [](ManagedObject& o) { return o.value("id").isNull(); }});
        // Names the columns of the model's three-column index in order. 1.0 is one of the two
        // values changeKey() sets, and new items start at 0.0.
        all.push_back({"section, status, displayOrder",
                       equal("section", first) && equal("status", "active") && equal("displayOrder", 1.0),
                       [first](ManagedObject& o) {
                           const Value section = o.value("section");
                           return section.objectID() && *section.objectID() == first &&
                                  o.string("status") == "active" && o.real("displayOrder") == 1.0;
                       }});
        all.push_back({"section.id == S-2 (a path, not indexed)", equal("section.id", "S-2"), [](ManagedObject& o) {
                           const auto owner = o.object("section");
                           return owner && owner->string("id") == "S-2";
                       }});
        return all;
    }

    // Every item the context sees, by the plain path (no condition to index on).
    Objects everyItem() { return context->fetch(FetchRequest("Item")); }

    // The expected names come from testing every item by hand, the found ones from the predicate.
    // An ASSERT leaves only this function, so the caller has to check for a fatal failure itself.
    void checkLookUps(const std::string& step) {
        const Objects every = everyItem();
        for (const LookUp& lookUp : lookUps()) {
            SCOPED_TRACE(step + ": " + lookUp.label);
            std::vector<std::string> expected;
            for (const auto& object : every) {
                if (lookUp.test(*object)) {
                    expected.push_back(object->string("name"));
                }
            }
            std::sort(expected.begin(), expected.end());
            FetchRequest request("Item", lookUp.predicate);
            std::vector<std::string> found;
            for (const auto& object : context->fetch(request)) {
                found.push_back(object->string("name"));
            }
            std::sort(found.begin(), found.end());
            // Lists are compared rather than sets, so an object returned both as a saved row and
            // as an unsaved object fails here.
            ASSERT_EQ(found, expected);
            ASSERT_EQ(context->count(request), expected.size());
            // A sorted page that spans saved rows and unsaved objects.
            request.sortDescriptors = {{"name", true}};
            request.fetchOffset = 1;
            request.fetchLimit = 2;
            // Offset 1 and limit 2 pick positions 1 and 2, with both ends clamped to the size:
            // five matches give the second and third, two give the second alone, and one or none
            // give an empty page.
            const std::vector<std::string> page(expected.begin() + std::min<std::ptrdiff_t>(1, std::ssize(expected)),
                                                expected.begin() + std::min<std::ptrdiff_t>(3, std::ssize(expected)));
            std::vector<std::string> paged;
            for (const auto& object : context->fetch(request)) {
                paged.push_back(object->string("name"));
            }
            ASSERT_EQ(paged, page);
            // The count follows the offset and limit too, so it is the page's size and not the
            // number of matches.
            ASSERT_EQ(context->count(request), page.size());
        }
    }

    // Returns null when the context sees no items; callers must test for it.
    std::shared_ptr<ManagedObject> anyItem(ObjectContext& where) {
        const Objects every = where.fetch(FetchRequest("Item"));
        if (every.empty()) {
            return nullptr;
        }
        return every[std::uniform_int_distribution<std::size_t>(0, every.size() - 1)(generator)];
    }

    // One draw in four is null, which feeds the IS NIL look-up and takes objects out of the id
    // look-ups.
    Value randomID() {
        static const Value ids[] = {Value("a"), Value("b"), Value("c"), Value()};
        return ids[std::uniform_int_distribution<int>(0, 3)(generator)];
    }

    // Each case changes one column of the item indexes. The draw may repeat the present value, so
    // setting a key to itself is covered as well.
    void changeKey(ManagedObject& object) {
        ObjectContext& where = *object.managedObjectContext();
        switch (std::uniform_int_distribution<int>(0, 3)(generator)) {
        case 0: object.setValue("id", randomID()); break;
        case 1: object.setValue("status", generator() % 2 == 0 ? "active" : "trashed"); break;
        case 2: object.setValue("displayOrder", static_cast<double>(generator() % 2)); break;
        default:
            // The section is looked up in the object's own context, because the stored sections
            // belong to the context under test and the object may belong to the other.
            object.setObject("section", where.existingObject(sections[generator() % sections.size()]->objectID()));
            break;
        }
    }

    void insertItem(ObjectContext& where) {
        // Names are unique and of equal width, so sorting them as text is unambiguous: 450 steps
        // with at most one insert each end no later than n1449.
        auto object = insert(where, "Item", {{"name", "n" + std::to_string(1000 + made++)}, {"id", randomID()}});
        changeKey(*object);
        // A second change moves an object between keys before its first save. The other context
        // saves straight after its insert, so one change is enough there.
        if (&where == context.get()) {
            changeKey(*object);
        }
    }

    // One random step; returns its name for the failure message.
    std::string step() {
        // The roll picks the step by bands. A band that needs an object falls through when there
        // is none: on an empty context, 30 to 75 save and 76 to 83 reset.
        const int roll = std::uniform_int_distribution<int>(0, 99)(generator);
        if (roll < 30) {
            insertItem(*context);
            return "insert";
        }
        auto object = anyItem(*context);
        if (roll < 55 && object) {
            changeKey(*object);
            return "change a key";
        }
        if (roll < 60 && object) {
            const Value id = object->value("id");
            // No look-up asks for this value, so the object leaves its id key and must be found
            // under it again afterwards.
            object->setValue("id", "elsewhere");
            object->setValue("id", id);
            return "change a key and back";
        }
        if (roll < 68 && object) {
            context->deleteObject(*object);
            return "delete";
        }
        if (roll < 76) {
            context->save();
            return "save";
        }
        if (roll < 82 && object) {
            context->refresh(*object, false);
            return "roll back one object";
        }
        if (roll < 84) {
            context->reset();
            // The new list is built in full before it replaces the old one, so the IDs are still
            // read from the old objects.
            sections = {context->existingObject(sections[0]->objectID()),
                        context->existingObject(sections[1]->objectID())};
            return "reset";
        }
        // The other context changes saved rows; this one merges its save.
        other->reset();  // it reads the rows as they are now
        SaveNotification saved;
        // The callback fills the local notification, so save() must have called it before the
        // merge below reads it.
        auto token = other->onDidSave([&](const SaveNotification& notification) { saved = notification; });
        auto theirs = anyItem(*other);
        // Rolls 84 to 91 change a row, 92 to 95 delete one, and the rest insert, as does an empty
        // store. The row may have unsaved changes in the context under test, so merges also meet
        // local edits.
        if (theirs && roll < 92) {
            theirs->setValue("id", randomID());
            theirs->setValue("status", generator() % 2 == 0 ? "active" : "trashed");
        } else if (theirs && roll < 96) {
            other->deleteObject(*theirs);
        } else {
            insertItem(*other);
        }
        other->save();
        context->mergeChanges(saved);
        return "merge the other context's save";
    }

    std::vector<std::shared_ptr<ManagedObject>> sections;
    std::shared_ptr<ObjectContext> other;
    std::mt19937 generator;
    int made = 0;
};

TEST_F(UnsavedIndexTest, LookUpsGiveWhatAScanGivesThroughRandomChanges) {
    // Items stay in the store from one seed to the next, so later seeds run over more saved rows.
    // The save after each seed lets the next begin with nothing pending.
    for (const unsigned seed : {1U, 2U, 3U}) {
        generator.seed(seed);
        for (int i = 0; i < 150; ++i) {
            const std::string name = step();
            ASSERT_NO_FATAL_FAILURE(
                checkLookUps("seed " + std::to_string(seed) + ", step " + std::to_string(i) + " (" + name + ")"));
        }
        context->save();
    }
}

TEST_F(UnsavedIndexTest, AnUnsavedObjectIsFoundUnderItsNewKeyOnly) {
    auto a = insert(*context, "Item", {{"name", "x"}, {"id", "a"}});
    auto twin = insert(*context, "Item", {{"name", "y"}, {"id", "a"}});
    // Neither object is saved yet, so only the unsaved index can answer: x must leave key a, where
    // y stays, and appear under b.
    a->setValue("id", "b");
    EXPECT_EQ(fetchNames(*context, "Item", equal("id", "a")), "y");
    EXPECT_EQ(fetchNames(*context, "Item", equal("id", "b")), "x");
    context->deleteObject(*twin);
    EXPECT_EQ(fetchNames(*context, "Item", equal("id", "a")), "");
    // A saved row changed here leaves the SQL answer under its old key.
    context->save();
    a->setValue("id", "c");
    EXPECT_EQ(fetchNames(*context, "Item", equal("id", "b")), "");
    EXPECT_EQ(context->count(FetchRequest("Item", equal("id", "b"))), 0U);
    // The saved row still matches b while the unsaved object matches c, which is listed twice; x
    // must still come back once.
    EXPECT_EQ(fetchNames(*context, "Item", isIn("id", {"c", "c", "b"})), "x");
}

}  // namespace
}  // namespace plimo::test
