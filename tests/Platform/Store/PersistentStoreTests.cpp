/*
 * Exercises a store file through its life: creation and reopening, refusal of files that do not
 * fit, backup and copy, read-only use, and the search for damage. Tests make a file in a temporary
 * folder, then judge it from outside, by its bytes, by the -wal and -shm files beside it, or
 * through another opening. Order of release matters: a context keeps its store's file open, so
 * where a closed file is needed, both the context and the store go first, by scope or by reset.
 */
#include "Platform/Store/PersistentStore.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/OpenStoreFiles.hpp"
#include "Platform/Store/SqliteConnection.hpp"
#include "Platform/Store/StoreError.hpp"
#include "tests/Platform/Store/StoreTestModel.hpp"
#include "tests/support/FileAccessOverrides.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

// Gives the code of the StoreError that opening raises. Another kind of exception is not caught
// here and fails the test by escaping. If the store opens, the failure is recorded, and the
// returned code only satisfies the signature: callers expect incompatibleModel or cannotOpen.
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
    // A missing file has no version at all, which differs from an empty file, whose version reads
    // as 0.
    EXPECT_EQ(PersistentStore::modelVersionOfFile(path), std::nullopt);
    {
        // The scope closes the context and the store before the version is read from the file and
        // the file is opened again.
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
    // The file holds version 2 and the model is version 3. This refusal has its own code, so a
    // caller can tell a store of another version from a file that cannot be opened.
    EXPECT_EQ(openFailure(storeTestModel(3), path), StoreError::Code::incompatibleModel);
    EXPECT_EQ(PersistentStore::modelVersionOfFile(path), std::optional<int>(2));  // untouched
}

TEST(PersistentStore, FilesThatAreNoStoreOfOursAreRefused) {
    TempDir folder;
    writeFile(folder / "text.sqlite", "this is not a database, just some text that is long enough to matter");
    EXPECT_EQ(openFailure(storeTestModel(), folder / "text.sqlite"), StoreError::Code::cannotOpen);
    EXPECT_THROW((void)PersistentStore::modelVersionOfFile(folder / "text.sqlite"), StoreError);
    // Opening does not create the missing parent folder; it fails with the same code as an
    // unreadable file.
    EXPECT_EQ(openFailure(storeTestModel(), folder / "missing folder" / "x.sqlite"), StoreError::Code::cannotOpen);
    writeFile(folder / "empty.sqlite", "");
    // To SQLite an empty file is a valid database without tables. It therefore reads as version 0
    // and opens as a new store instead of being refused.
    EXPECT_EQ(PersistentStore::modelVersionOfFile(folder / "empty.sqlite"), std::optional<int>(0));
    EXPECT_NO_THROW((void)PersistentStore::open(storeTestModel(), folder / "empty.sqlite"));
}

// Binary mode keeps every byte as stored. A file that cannot be read gives an empty string, not an
// error, so a comparison of two missing files would pass.
std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PersistentStore, AnotherProgramsDatabaseIsLeftAsItWas) {
    TempDir folder;
    const auto path = folder / "foreign.sqlite";
    sqlite3* db = nullptr;
    // Built with plain SQLite calls, so the file is a sound database that the store has never set
    // up.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('theirs')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string before = bytesOf(path);
    EXPECT_EQ(openFailure(storeTestModel(), path), StoreError::Code::cannotOpen);
    EXPECT_EQ(bytesOf(path), before);
    // A -wal file here would show that the refused opening had already begun to use write-ahead
    // logging on a database that is not its own.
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
    // An SQLite file starts with a header of 100 bytes, so bytes 0 to 99 stay as they were and the
    // rest of the first 4096 bytes is spoilt.
    std::fill(damaged.begin() + 100, damaged.begin() + 4096, '\xff');
    writeFile(folder / "damaged.sqlite", damaged);
    EXPECT_EQ(openFailure(storeTestModel(), folder / "damaged.sqlite"), StoreError::Code::cannotOpen);
    // 60 bytes end inside the 100-byte header.
    writeFile(folder / "truncated.sqlite", bytesOf(path).substr(0, 60));
    EXPECT_EQ(openFailure(storeTestModel(), folder / "truncated.sqlite"), StoreError::Code::cannotOpen);

    // Done last, because the steps above still read the original file. Reading stays allowed, so
    // what the opening below lacks is the right to write.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    // Permission bits do not bind a process that may override them, such as one run by root. The
    // guard is a named local because it has to last through the opening below.
    const test::WithoutFileAccessOverrides asAUser;
    EXPECT_EQ(openFailure(storeTestModel(), path), StoreError::Code::cannotOpen);
}

// "//" at the start of a path is a plain path, not a URI's host.
TEST(PersistentStore, APathBeginningWithTwoSlashesOpens) {
    TempDir folder;
    // The folder's path is absolute, so a further "/" in front makes "/tmp/a" into "//tmp/a",
    // which still names the same file.
    const std::filesystem::path path = "/" + (folder / "user_1.sqlite").string();
    ASSERT_TRUE(path.string().starts_with("//"));
    (void)PersistentStore::open(storeTestModel(), path);
    EXPECT_TRUE(std::filesystem::exists(folder / "user_1.sqlite"));
}

TEST(PersistentStore, ANameWithURICharactersIsJustAName) {
    TempDir folder;
    // Pasted unescaped into a URI, this name would change its meaning: "?" would start the
    // parameters, and mode=memory would make no file at all, "#" would start a fragment, and "%41"
    // would turn into "A".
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
    // The target exists already and is no database: a backup replaces what it finds there.
    writeFile(folder / "copy.sqlite", "old contents");
    store->backup(folder / "copy.sqlite");
    context->insertNewObject("Item");
    context->save();  // after the copy: not in it

    auto copy = PersistentStore::open(storeTestModel(), folder / "copy.sqlite");
    auto reader = ObjectContext::make(copy, ObjectContext::ConcurrencyType::mainQueue);
    EXPECT_EQ(reader->count(FetchRequest("Item")), 50U);
    // Opening the copy may have made a log beside it, but the log must be empty, since the 50 rows
    // have to be in the copied file itself.
    EXPECT_FALSE(std::filesystem::exists(folder / "copy.sqlite-wal") &&
                 std::filesystem::file_size(folder / "copy.sqlite-wal") > 0);

    // The source is still open here, and a recent commit may be in its log only. The expected 51
    // rows are the 50 from before the backup and the one saved after it, so the copy must include
    // such commits.
    PersistentStore::copyStoreFile(folder / "user_1.sqlite", folder / "second.sqlite");
    auto second = ObjectContext::make(PersistentStore::open(storeTestModel(), folder / "second.sqlite"),
                                      ObjectContext::ConcurrencyType::mainQueue);
    EXPECT_EQ(second->count(FetchRequest("Item")), 51U);
    // A missing source is an error, and the failed copy must not leave an empty target behind.
    EXPECT_THROW(PersistentStore::copyStoreFile(folder / "none.sqlite", folder / "third.sqlite"), StoreError);
    EXPECT_FALSE(std::filesystem::exists(folder / "third.sqlite"));
}

// A file counts as open until the last connection of every store over it has
// closed: a context outlives its store's other owners, and its close is the last
// one, which folds the log into the file.
TEST(PersistentStore, AFileCountsAsOpenUntilItsLastConnectionClosed) {
    TempDir folder;
    const auto path = folder / "user_1.sqlite";
    EXPECT_FALSE(isStoreFileOpen(path));
    auto store = PersistentStore::open(storeTestModel(), path);
    auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::privateQueue);
    context->performAndWait([&] {
        context->insertNewObject("Item")->setValue("name", "kept");
        context->save();
    });
    // Two stores over one file are counted separately, so the file stays open until both have
    // gone. The in-memory store stays alive to the end of the test and must not count towards this
    // path.
    auto second = PersistentStore::open(storeTestModel(), path);
    auto memory = PersistentStore::openInMemory(storeTestModel());
    EXPECT_TRUE(isStoreFileOpen(path));
    EXPECT_TRUE(isStoreFileOpen(folder / "." / "user_1.sqlite")) << "the same file, spelt otherwise";
    EXPECT_FALSE(isStoreFileOpen(folder / "user_2.sqlite"));

    store.reset();
    EXPECT_TRUE(isStoreFileOpen(path)) << "its context holds it";
    context.reset();
    EXPECT_TRUE(isStoreFileOpen(path)) << "the second store";
    // The log stays as long as one connection is open. SQLite folds it in and removes it when the
    // last one closes, which is why its absence at the end proves a complete close.
    EXPECT_TRUE(std::filesystem::exists(path.string() + "-wal"));
    second.reset();
    EXPECT_FALSE(isStoreFileOpen(path));
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal")) << "the last close folded the log in";
}

// Puts the working directory back when the test ends, passed or failed.
class WorkingDirectory {
public:
    WorkingDirectory() : before_(std::filesystem::current_path()) {}
    ~WorkingDirectory() { std::filesystem::current_path(before_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    const std::filesystem::path before_;
};

// A store opened by a relative path keeps to the file it opened when the working
// directory changes: a later context's connection opens that file, not one of the
// same relative name elsewhere, and the close uncounts the file the open counted,
// which any spelling of its path (through a link) finds meanwhile.
TEST(PersistentStore, ARelativePathKeepsNamingTheFileItOpenedAfterTheDirectoryChanges) {
    // As the first local it is destroyed last, so the directory is put back after the stores and
    // folders below have gone, also when an assertion or exception ends the test early.
    const WorkingDirectory restored;
    TempDir folder;
    TempDir elsewhere;
    std::filesystem::create_directory(folder / "library");
    // The same relative name has to be usable in both places. Without this folder, an opening of
    // the wrong path would fail for want of a parent and make no stray file to find.
    std::filesystem::create_directory(elsewhere / "library");
    std::filesystem::create_directory_symlink(folder.path(), elsewhere / "link");
    const auto path = folder / "library" / "user_1.sqlite";
    std::filesystem::current_path(folder.path());
    auto store = PersistentStore::open(storeTestModel(), std::filesystem::path("library") / "user_1.sqlite");
    // The first context takes the connection that opened the file; the second opens its own.
    auto first = ObjectContext::make(store, ObjectContext::ConcurrencyType::privateQueue);
    first->performAndWait([&] { EXPECT_EQ(first->count(FetchRequest("Item")), 0U); });

    std::filesystem::current_path(elsewhere.path());
    // This context is made after the move, so the path its connection uses has to be the one
    // settled when the store was opened.
    auto second = ObjectContext::make(store, ObjectContext::ConcurrencyType::privateQueue);
    second->performAndWait([&] {
        second->insertNewObject("Item")->setValue("name", "kept");
        second->save();
    });
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "library" / "user_1.sqlite")) << "no other file made";
    EXPECT_TRUE(isStoreFileOpen(path));
    EXPECT_TRUE(isStoreFileOpen(elsewhere / "link" / "library" / "user_1.sqlite")) << "the same file through a link";
    // The question itself is resolved against the present directory, so the relative path now
    // means the file under elsewhere, which no store has opened.
    EXPECT_FALSE(isStoreFileOpen(std::filesystem::path("library") / "user_1.sqlite")) << "another file now";

    first.reset();
    second.reset();
    store.reset();
    // If closing resolved the relative path anew, it would uncount the file under elsewhere, and
    // this one would be reported open for good.
    EXPECT_FALSE(isStoreFileOpen(path));
    auto reopened = ObjectContext::make(PersistentStore::open(storeTestModel(), path),
                                        ObjectContext::ConcurrencyType::privateQueue);
    reopened->performAndWait([&] { EXPECT_EQ(reopened->count(FetchRequest("Item", equal("name", "kept"))), 1U); });
}

TEST(PersistentStore, AnInMemoryStoreIsSharedByItsContextsOnly) {
    auto store = PersistentStore::openInMemory(storeTestModel());
    auto writer = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
    auto reader = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
    writer->insertNewObject("Item");
    writer->save();
    EXPECT_EQ(reader->count(FetchRequest("Item")), 1U);
    // Each call to openInMemory makes a database of its own, so a second store sees none of the
    // first one's rows, even in the same process.
    auto stranger =
        ObjectContext::make(PersistentStore::openInMemory(storeTestModel()), ObjectContext::ConcurrencyType::mainQueue);
    EXPECT_EQ(stranger->count(FetchRequest("Item")), 0U);
}

// Every file of `folder` with its bytes.
std::map<std::string, std::string> filesOfFolder(const std::filesystem::path& folder) {
    // Keyed by file name, so two snapshots are equal only if the same files exist and every byte
    // in them agrees. This also catches a -wal or -shm file that was made or lost.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = bytesOf(entry.path());
    }
    return files;
}

// A closed store of `items` rows named "item N", each with a long text, so that it spans many pages.
void writeClosedItemStore(const std::filesystem::path& path, int items) {
    // Both locals go when the function returns. That closes the last connection, so the rows are
    // in the file itself and callers may read or overwrite its bytes.
    auto store = PersistentStore::open(storeTestModel(), path);
    auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
    for (int i = 0; i < items; ++i) {
        // The 400 dots give the file its size: 200 items take more than 80,000 bytes, or about 20
        // pages of 4096, well above the 8 pages that the damage test needs.
        context->insertNewObject("Item")->setValue("name", "item " + std::to_string(i) + std::string(400, '.'));
    }
    context->save();
}

TEST(PersistentStore, AReadOnlyStoreReadsAClosedFileWithoutChangingAnything) {
    TempDir folder;
    const auto path = folder / "user_1.sqlite";
    writeClosedItemStore(path, 3);
    // A leftover -shm file would mean that a connection is still open, and the snapshot below
    // would not show a closed store.
    ASSERT_FALSE(std::filesystem::exists(path.string() + "-shm")) << "the store closed whole";
    const auto before = filesOfFolder(folder.path());
    {
        auto store = PersistentStore::openReadOnly(storeTestModel(), path);
        auto reader = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
        EXPECT_EQ(reader->count(FetchRequest("Item")), 3U);
        EXPECT_FALSE(store->uuid().empty());
        // The insertion itself succeeds, as it only changes the context. The refusal comes when
        // save tries to write.
        reader->insertNewObject("Item");
        EXPECT_THROW(reader->save(), StoreError) << "nothing is written through it";
    }
    // Compared after the scope has closed the reader, so that files made during reading or at the
    // close would show as well.
    EXPECT_EQ(filesOfFolder(folder.path()), before) << "no byte changed and no file was made";

    EXPECT_THROW((void)PersistentStore::openReadOnly(storeTestModel(), folder / "none.sqlite"), StoreError);
    EXPECT_FALSE(std::filesystem::exists(folder / "none.sqlite"));
    try {
        (void)PersistentStore::openReadOnly(storeTestModel(2), path);
        ADD_FAILURE() << "another model version opened";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.code(), StoreError::Code::incompatibleModel);
    }
}

TEST(PersistentStore, AReadOnlyStoreSeesTheCommitsAWriterStillHoldsInItsLog) {
    TempDir folder;
    const auto path = folder / "user_1.sqlite";
    auto writerStore = PersistentStore::open(storeTestModel(), path);
    auto writer = ObjectContext::make(writerStore, ObjectContext::ConcurrencyType::mainQueue);
    writer->insertNewObject("Item")->setValue("name", "in the log");
    writer->save();
    // Guards the premise: had the commit already moved into the main file, the reader would find
    // it there and the test would prove nothing about the log.
    ASSERT_GT(std::filesystem::file_size(path.string() + "-wal"), 0U) << "the commit waits in the log";
    const std::string file = bytesOf(path);
    const std::string log = bytesOf(path.string() + "-wal");

    auto reader = ObjectContext::make(PersistentStore::openReadOnly(storeTestModel(), path),
                                      ObjectContext::ConcurrencyType::mainQueue);
    EXPECT_EQ(reader->count(FetchRequest("Item", equal("name", "in the log"))), 1U);
    writer->insertNewObject("Item")->setValue("name", "while reading");
    writer->save();
    // The reader was opened before this second commit and still counts it, so it is not tied to
    // the state at its opening.
    EXPECT_EQ(reader->count(FetchRequest("Item")), 2U);
    reader.reset();
    // The writer is still open, so the reader's close is not the last one and must leave the log
    // unfolded.
    EXPECT_EQ(bytesOf(path), file) << "the reader checkpointed nothing into the file";
    // The writer's second commit was appended, so the earlier log must be an unchanged prefix of
    // the present one. Equality would be too strict.
    EXPECT_TRUE(bytesOf(path.string() + "-wal").starts_with(log)) << "only the writer added to the log";
}

// Pages past the first overwritten: the header and the schema's first page still look sound.
TEST(PersistentStore, DamageBehindASoundHeaderIsFoundByTheContentsCheck) {
    TempDir folder;
    const auto path = folder / "user_1.sqlite";
    writeClosedItemStore(path, 200);
    EXPECT_NO_THROW(PersistentStore::checkStoreContents(path));
    // A missing file passes: there are no contents to find damaged.
    EXPECT_NO_THROW(PersistentStore::checkStoreContents(folder / "none.sqlite"));

    std::string damaged = bytesOf(path);
    // Ensures that the pages overwritten below exist; otherwise the fill would run past the end of
    // the string.
    ASSERT_GT(damaged.size(), 8U * 4096U);
    // Pages are counted from 0 here, so 4 to 7 are the bytes from 16,384 up to 32,768. The first
    // four pages stay as they were.
    for (std::size_t page = 4; page < 8; ++page) {
        std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(page * 4096), 4096, '\x5a');
    }
    writeFile(path, damaged);
    EXPECT_NO_THROW(PersistentStore::checkStoreFile(path)) << "the header alone looks sound";
    try {
        PersistentStore::checkStoreContents(path);
        ADD_FAILURE() << "the damage went unseen";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.code(), StoreError::Code::cannotOpen);
        EXPECT_NE(std::string(error.what()).find("damaged"), std::string::npos) << error.what();
    }
    EXPECT_EQ(bytesOf(path), damaged) << "the check wrote nothing";
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-shm"));
}

// A file above the size that is checked page by page: damage among its rows goes
// unseen at first, and is found by the next check once a connection that writes
// the file has met it.
TEST(PersistentStore, DamageMetInUseIsFoundByTheNextContentsCheckWhateverTheSize) {
    TempDir folder;
    const auto path = folder / "user_1.sqlite";
    {
        SqliteConnection db(path.string(), true, 1000);
        // 4400 rows of 4000 bytes make at least 17,600,000 bytes, enough to pass the limit
        // asserted below.
        db.execute(
            "CREATE TABLE rows (bytes BLOB); PRAGMA user_version = 1;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4400)"
            " INSERT INTO rows SELECT zeroblob(4000) FROM n");
    }
    std::string damaged = bytesOf(path);
    // If the limit is raised above this size, the test stops here, because the file would then be
    // checked in full and the first expectation below would no longer fit.
    ASSERT_GT(damaged.size(), PersistentStore::kFullCheckLimit);
    // Dividing and multiplying by 4096 rounds the middle down to the start of a page. A file of
    // 4401 pages has 18,026,496 bytes; half is 9,013,248, which becomes 9,011,200, the start of
    // page 2200. One whole page among the rows is hit, far from the schema.
    const std::size_t middle = damaged.size() / 2 / 4096 * 4096;
    std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(middle), 4096, '\x5a');
    writeFile(path, damaged);
    const auto marker = std::filesystem::path(path.string() + kStoreDamageMarkerSuffix);

    EXPECT_NO_THROW(PersistentStore::checkStoreContents(path)) << "only the schema of a large file is read";
    {
        // immutable=1 tells SQLite that the file cannot change, so it is read without locks. The
        // sum visits every row and so must meet the spoilt page.
        SqliteConnection reader("file:" + path.string() + "?immutable=1", false, 1000);
        EXPECT_THROW(reader.execute("SELECT sum(length(bytes)) FROM rows"), StoreError);
    }
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a reader that may not write leaves nothing";
    {
        // The same query fails in the same way, but this connection may write, and it leaves the
        // marker beside the file when it meets the damage.
        SqliteConnection writer(path.string(), false, 1000);
        EXPECT_THROW(writer.execute("SELECT sum(length(bytes)) FROM rows"), StoreError);
    }
    ASSERT_TRUE(std::filesystem::exists(marker));
    // The file is as large as before, and this time the check finds the damage: the marker makes
    // it look beyond the schema.
    EXPECT_THROW(PersistentStore::checkStoreContents(path), StoreError);

    writeClosedItemStore(folder / "sound.sqlite", 3);
    const auto soundMarker = std::filesystem::path((folder / "sound.sqlite").string() + kStoreDamageMarkerSuffix);
    // The marker is a prompt to look closely and not a verdict. Its presence beside a sound file,
    // here with no contents, does not make the check fail.
    writeFile(soundMarker, "");
    EXPECT_NO_THROW(PersistentStore::checkStoreContents(folder / "sound.sqlite"));
    PersistentStore::clearDamageMarker(folder / "sound.sqlite");
    EXPECT_FALSE(std::filesystem::exists(soundMarker));
}

}  // namespace
}  // namespace plimo::test
