#include "Platform/Store/PersistentStore.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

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

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PersistentStore, AnotherProgramsDatabaseIsLeftAsItWas) {
    TempDir folder;
    const auto path = folder / "foreign.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('theirs')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string before = bytesOf(path);
    EXPECT_EQ(openFailure(storeTestModel(), path), StoreError::Code::cannotOpen);
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_FALSE(std::filesystem::exists(folder / "foreign.sqlite-wal"));
}

TEST(PersistentStore, DamagedAndReadOnlyFilesAreRefusedAtOpen) {
    TempDir folder;
    const auto path = folder / "user_1.sqlite";
    {
        auto store = PersistentStore::open(storeTestModel(), path);
        auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
        context->insertNewObject("Item")->setValue("name", "kept");
        context->save();
    }
    // The schema page overwritten behind an intact header, and a file cut short.
    std::string damaged = bytesOf(path);
    std::fill(damaged.begin() + 100, damaged.begin() + 4096, '\xff');
    writeFile(folder / "damaged.sqlite", damaged);
    EXPECT_EQ(openFailure(storeTestModel(), folder / "damaged.sqlite"), StoreError::Code::cannotOpen);
    writeFile(folder / "truncated.sqlite", bytesOf(path).substr(0, 60));
    EXPECT_EQ(openFailure(storeTestModel(), folder / "truncated.sqlite"), StoreError::Code::cannotOpen);

    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser writes to any file";
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    EXPECT_EQ(openFailure(storeTestModel(), path), StoreError::Code::cannotOpen);
}

// "//" at the start of a path is a plain path, not a URI's host.
TEST(PersistentStore, APathBeginningWithTwoSlashesOpens) {
    TempDir folder;
    const std::filesystem::path path = "/" + (folder / "user_1.sqlite").string();
    ASSERT_TRUE(path.string().starts_with("//"));
    (void)PersistentStore::open(storeTestModel(), path);
    EXPECT_TRUE(std::filesystem::exists(folder / "user_1.sqlite"));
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
    auto stranger =
        ObjectContext::make(PersistentStore::openInMemory(storeTestModel()), ObjectContext::ConcurrencyType::mainQueue);
    EXPECT_EQ(stranger->count(FetchRequest("Item")), 0U);
}

}  // namespace
}  // namespace plimo::test
