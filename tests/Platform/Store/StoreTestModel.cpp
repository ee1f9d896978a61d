/*
 * Builds the schema the store tests run on and implements the fixture that gives each test its own
 * file store and main-queue context. The constructor opens the store and then makes a context on
 * it, and the helpers insert rows into a context or turn a fetch into one line of names. Nothing
 * here saves, so a row made by a helper stays pending until the test saves its context.
 */
#include "tests/Platform/Store/StoreTestModel.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"

namespace plimo::test {

std::shared_ptr<const Model> storeTestModel(int version) {
    auto model = std::make_shared<Model>(version);
    // A relationship's third argument names its inverse on the target entity: "kits" points back
    // through Kit's "scope", and Kit's "scope" through "kits". Renaming one side means changing
    // both.
    model->entity("Scope")
        .attribute("id", AttributeType::text)
        .attribute("name", AttributeType::text)
        .toMany("kits", "Kit", "scope");
    model->entity("Kit")
        .attribute("id", AttributeType::text)
        .attribute("name", AttributeType::text)
        .toOne("scope", "Scope", "kits")
        .toMany("sections", "Section", "kit");
    // The factory makes rows of this entity HookedObjects, which is what lets hook tests read the
    // calls they received. Only Section and Item have it.
    model->entity("Section", [] { return std::make_shared<HookedObject>(); })
        .attribute("id", AttributeType::text)
        .attribute("name", AttributeType::text)
        .attribute("status", AttributeType::text, "active")
        .attribute("displayOrder", AttributeType::real, 0.0)
        .toOne("kit", "Kit", "sections")
        .toMany("items", "Item", "section");
    // "count" starts at 0 while "optionalCount" has no default, so tests can tell a zero from an
    // unset number. UnsavedIndexTests.cpp looks items up by the columns of both indexes below, so
    // changing these changes what it covers.
    model->entity("Item", [] { return std::make_shared<HookedObject>(); })
        .attribute("id", AttributeType::text)
        .attribute("name", AttributeType::text)
        .attribute("status", AttributeType::text, "active")
        .attribute("displayOrder", AttributeType::real, 0.0)
        .attribute("count", AttributeType::integer, 0)
        .attribute("optionalCount", AttributeType::integer)
        .attribute("score", AttributeType::real)
        .attribute("flag", AttributeType::boolean, false)
        .attribute("createdAt", AttributeType::date)
        .attribute("data", AttributeType::binary)
        .attribute("media", AttributeType::stringMap)
        .toOne("section", "Section", "items")
        .toOne("asset", "Asset", "items")
        .index({"id"})
        .index({"section", "status", "displayOrder"});
    model->entity("Asset")
        .attribute("id", AttributeType::text)
        .attribute("name", AttributeType::text)
        .toMany("items", "Item", "asset")
        .toMany("colors", "Color", "asset", DeleteRule::cascade);
    model->entity("Color")
        .attribute("name", AttributeType::text)
        .attribute("hue", AttributeType::real, 0.0)
        .toOne("asset", "Asset", "colors");
    // The true makes the index unique: two tags may share a group or a key, but not both.
    model->entity("Tag")
        .attribute("group", AttributeType::text)
        .attribute("key", AttributeType::text)
        .attribute("value", AttributeType::text)
        .index({"group", "key"}, true);
    model->finalize();
    return model;
}

StoreTest::StoreTest() {
    store = openStore();
    context = makeContext();
}

// Blocks still queued on the main queue may use the context, so they run before it is released.
// The context goes before its store, and the folder, declared first in the class, is removed last.
StoreTest::~StoreTest() {
    drainMainQueue();
    context.reset();
    store.reset();
}

// The path is the same on every call, so a test can open the file again and see what was saved.
std::shared_ptr<PersistentStore> StoreTest::openStore() {
    return PersistentStore::open(storeTestModel(), folder / "test.sqlite");
}

std::shared_ptr<ObjectContext> StoreTest::makeContext(ObjectContext::ConcurrencyType type) {
    return ObjectContext::make(store, type, "StoreTestContext");
}

std::shared_ptr<ManagedObject> StoreTest::insert(ObjectContext& target, const std::string& entity,
                                                 const std::vector<std::pair<std::string, Value>>& values) {
    auto object = target.insertNewObject(entity);
    for (const auto& [key, value] : values) {
        object->setValue(key, value);
    }
    return object;
}

// The id comes from the name: item("x") has the id "I-x". Without an owner the section stays
// unset.
std::shared_ptr<ManagedObject> StoreTest::item(const std::string& name, std::shared_ptr<ManagedObject> owner) {
    auto object = insert(*context, "Item", {{"name", name}, {"id", "I-" + name}});
    if (owner) {
        object->setObject("section", owner);
    }
    return object;
}

// section("2") gets the id "S-2", which the path look-up in UnsavedIndexTests.cpp relies on.
std::shared_ptr<ManagedObject> StoreTest::section(const std::string& name) {
    return insert(*context, "Section", {{"name", name}, {"id", "S-" + name}});
}

std::string StoreTest::names(const std::vector<std::shared_ptr<ManagedObject>>& objects) {
    std::string text;
    for (const auto& object : objects) {
        text += (text.empty() ? "" : ", ") + object->string("name");
    }
    return text;
}

// Sorting here keeps the answer independent of fetch order, so a test can compare it with a fixed
// text such as "x, y".
std::string StoreTest::fetchNames(ObjectContext& target, const std::string& entity, const Predicate& predicate) {
    auto objects = target.fetch(FetchRequest(entity, predicate));
    std::sort(objects.begin(), objects.end(),
              [](const auto& a, const auto& b) { return a->string("name") < b->string("name"); });
    return names(objects);
}

}  // namespace plimo::test
