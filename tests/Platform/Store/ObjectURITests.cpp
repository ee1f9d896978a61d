// The text form of object IDs: what it names after a restart, and what it refuses.
#include "Platform/Store/ObjectURI.hpp"

#include <gtest/gtest.h>

#include "Platform/Store/PersistentStore.hpp"
#include "tests/Platform/Store/StoreTestModel.hpp"

namespace plimo::test {
namespace {

using ObjectURITest = StoreTest;

TEST_F(ObjectURITest, ASavedObjectIsFoundAgainAfterTheStoreIsReopened) {
    auto object = item("kept");
    context->save();
    const std::string uri = uriRepresentation(*store, object->objectID());
    EXPECT_TRUE(uri.starts_with("plimo-object://" + store->uuid() + "/Item/p")) << uri;
    EXPECT_EQ(managedObjectID(*store, uri), object->objectID());

    const std::string identity = store->uuid();
    context.reset();
    store.reset();
    store = openStore();
    context = makeContext();
    EXPECT_EQ(store->uuid(), identity);  // kept in the file, not made per opening
    const std::optional<ObjectID> id = managedObjectID(*store, uri);
    ASSERT_TRUE(id);
    EXPECT_EQ(context->existingObject(*id)->string("name"), "kept");
}

TEST_F(ObjectURITest, TemporaryIDsResolveOnlyInTheirOwnOpening) {
    auto unsaved = item("new");
    const std::string uri = uriRepresentation(*store, unsaved->objectID());
    EXPECT_EQ(managedObjectID(*store, uri), unsaved->objectID());
    context->save();  // the temporary ID still finds the saved object in this opening
    EXPECT_EQ(context->existingObject(*managedObjectID(*store, uri))->string("name"), "new");

    // Another opening (another process, or after a restart) has no such object.
    auto reopened = PersistentStore::open(storeTestModel(), folder / "test.sqlite");
    EXPECT_EQ(reopened->uuid(), store->uuid());
    EXPECT_EQ(managedObjectID(*reopened, uri), std::nullopt);
}

TEST_F(ObjectURITest, ForeignAndMalformedTextsGiveNoID) {
    auto object = item("x");
    context->save();
    const std::string good = uriRepresentation(*store, object->objectID());
    const std::string prefix = "plimo-object://" + store->uuid() + "/";
    auto other = PersistentStore::openInMemory(storeTestModel());
    const std::string texts[] = {
        "",
        "x-coredata://" + store->uuid() + "/Item/p1",
        "plimo-object://" + other->uuid() + "/Item/p1",  // another store
        prefix + "Nothing/p1",                           // no such entity
        prefix + "Item/p",
        prefix + "Item/p0",
        prefix + "Item/p-1",
        prefix + "Item/p01",
        prefix + "Item/p1x",
        prefix + "Item/p99999999999999999999",
        prefix + "Item/q1",
        prefix + "Item/t" + other->openingToken() + "-1",  // temporary ID of another opening
        prefix + "Item/t" + store->openingToken() + "1",
        prefix + "Item",
        good + "/",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(managedObjectID(*store, text), std::nullopt);
    }
    EXPECT_EQ(managedObjectID(*other, good), std::nullopt);
}

}  // namespace
}  // namespace plimo::test
