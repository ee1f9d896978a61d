#include "Platform/Store/PersistentStore.hpp"

#include <gtest/gtest.h>

#include "Platform/Store/ObjectContext.hpp"
#include "tests/Platform/Store/StoreTestModel.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

StoreError::Code openFailure(const std::shared_ptr<const Model>& model, const std::filesystem::path& path) {
    try {
        (void)PersistentStore::open(model, path);
    } catch (const StoreError& error) {
        return error.code();
    }
    ADD_FAILURE() << "the store opened";
    return StoreError::Code::sqlite;
}

TEST(PersistentStore, ANewFileGetsTheModelVersionAndReopens) {
    TempDir folder;
    const auto path = folder / "user_1.sqlite";
    EXPECT_EQ(PersistentStore::modelVersionOfFile(path), std::nullopt);
    {
        auto store = PersistentStore::open(storeTestModel(3), path);
        auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
        context->insertNewObject("Item")->setValue("name", "kept");
        context->save();
    }
    EXPECT_EQ(PersistentStore::modelVersionOfFile(path), std::optional<int>(3));
    auto store = PersistentStore::open(storeTestModel(3), path);
    auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
    EXPECT_EQ(context->count(FetchRequest("Item", equal("name", "kept"))), 1U);
}

TEST(PersistentStore, AStoreOfAnotherModelVersionIsRefused) {
    TempDir folder;
    const auto path = folder / "user_1.sqlite";
    (void)PersistentStore::open(storeTestModel(2), path);
    EXPECT_EQ(openFailure(storeTestModel(3), path), StoreError::Code::incompatibleModel);
    EXPECT_EQ(PersistentStore::modelVersionOfFile(path), std::optional<int>(2));  // untouched
}

TEST(PersistentStore, FilesThatAreNoStoreOfOursAreRefused) {
    TempDir folder;
    writeFile(folder / "text.sqlite", "this is not a database, just some text that is long enough to matter");
    EXPECT_EQ(openFailure(storeTestModel(), folder / "text.sqlite"), StoreError::Code::cannotOpen);
    EXPECT_THROW((void)PersistentStore::modelVersionOfFile(folder / "text.sqlite"), StoreError);
    EXPECT_EQ(openFailure(storeTestModel(), folder / "missing folder" / "x.sqlite"), StoreError::Code::cannotOpen);
    writeFile(folder / "empty.sqlite", "");
    EXPECT_EQ(PersistentStore::modelVersionOfFile(folder / "empty.sqlite"), std::optional<int>(0));
    EXPECT_NO_THROW((void)PersistentStore::open(storeTestModel(), folder / "empty.sqlite"));
}

TEST(PersistentStore, ANameWithURICharactersIsJustAName) {
    TempDir folder;
    const auto path = folder / "user_?mode=memory#%41.sqlite";
    (void)PersistentStore::open(storeTestModel(), path);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(PersistentStore, ABackupIsACompleteStoreOfItsOwn) {
    TempDir folder;
    auto store = PersistentStore::open(storeTestModel(), folder / "user_1.sqlite");
    auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
    for (int i = 0; i < 50; ++i) {
        context->insertNewObject("Item")->setValue("count", i);
    }
    context->save();
    writeFile(folder / "copy.sqlite", "old contents");
    store->backup(folder / "copy.sqlite");
    context->insertNewObject("Item");
    context->save();  // after the copy: not in it

    auto copy = PersistentStore::open(storeTestModel(), folder / "copy.sqlite");
    auto reader = ObjectContext::make(copy, ObjectContext::ConcurrencyType::mainQueue);
    EXPECT_EQ(reader->count(FetchRequest("Item")), 50U);
    EXPECT_FALSE(std::filesystem::exists(folder / "copy.sqlite-wal") &&
                 std::filesystem::file_size(folder / "copy.sqlite-wal") > 0);

    PersistentStore::copyStoreFile(folder / "user_1.sqlite", folder / "second.sqlite");
    auto second = ObjectContext::make(PersistentStore::open(storeTestModel(), folder / "second.sqlite"),
                                      ObjectContext::ConcurrencyType::mainQueue);
    EXPECT_EQ(second->count(FetchRequest("Item")), 51U);
    EXPECT_THROW(PersistentStore::copyStoreFile(folder / "none.sqlite", folder / "third.sqlite"), StoreError);
    EXPECT_FALSE(std::filesystem::exists(folder / "third.sqlite"));
}

TEST(PersistentStore, AnInMemoryStoreIsSharedByItsContextsOnly) {
    auto store = PersistentStore::openInMemory(storeTestModel());
    auto writer = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
    auto reader = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
    writer->insertNewObject("Item");
    writer->save();
    EXPECT_EQ(reader->count(FetchRequest("Item")), 1U);
    auto stranger = ObjectContext::make(PersistentStore::openInMemory(storeTestModel()),
                                        ObjectContext::ConcurrencyType::mainQueue);
    EXPECT_EQ(stranger->count(FetchRequest("Item")), 0U);
}

}  // namespace
}  // namespace plimo::test
