// The "validate.", "migrate.", "caches." and "catalog." maintenance tasks.
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Archive/Zip.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetMeta.hpp"
#include "PlimoCore/Session/ArchiveCatalog.hpp"
#include "PlimoCore/Session/Session.hpp"

#include "tests/PlimoCore/Session/CatalogArchives.hpp"
#include "tests/PlimoCore/Session/MigrationTestSteps.hpp"
#include "tests/PlimoCore/Session/SessionCoreFixture.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Runs maintenance commands through a session's runAction and compares the lines they report, then
// looks at the rows, cached metadata and zip archives they leave behind. The run helper drops the
// "Running command " lines, so the expected lists hold just the task's own words. Tests that merge
// accounts or archive the store save first, because the point is what the command does with saved
// data. The archive tests share the Desktop folder under HOME: those that expect exactly one
// archive empty it beforehand, while the refusal test compares counts before and after.
Lines run(Session& session, const std::string& text) {
    Lines lines;
    session.runAction(text, [&](const std::string& line) {
        if (!line.starts_with("Running command ")) {
            lines.push_back(line);
        }
    });
    return lines;
}

// Inserts without looking for an existing row, so calling it twice with one id makes the
// duplicates the tests need. The row stays unsaved until the caller saves the context.
std::shared_ptr<Account> account(ObjectContext& context, const std::string& id) {
    auto row = context.insertNewObject<Account>(Account::entityName);
    row->setId(id);
    return row;
}

class ValidationTask : public KitFixture {
protected:
    // With no current session set, a command that reached for the static one instead of the
    // session it was run on would find nothing.
    ValidationTask() { Session::setCurrent(nullptr); }
};

TEST_F(ValidationTask, DuplicateAccountsMergeIntoOneRecordPerUser) {
    // Six rows for three users: "7" three times, "8" twice, "9" once. Three rows are surplus, yet
    // the task reports 2 issues, since it counts users with duplicates and not rows removed.
    const std::vector<std::shared_ptr<Account>> sevens = {account(main(), "7"), account(main(), "7"),
                                                          account(main(), "7")};
    account(main(), "8");
    account(main(), "8");
    account(main(), "9");
    auto spaceMember = main().insertNewObject<ScopeMember>(ScopeMember::entityName);
    // The two members point at different copies of "7", so whichever copy survives, at least one
    // member has to be moved to it.
    spaceMember->setAccount(sevens[2]);
    auto kitMember = main().insertNewObject<KitMember>(KitMember::entityName);
    kitMember->setAccount(sevens[1]);
    session->saveMainMOC();

    // The order matters: the first command merges the duplicates, so the second, which runs the
    // same account validation, finds nothing left and says so.
    for (const char* command : {"validate.accounts", "migrate.inactive-permission"}) {
        SCOPED_TRACE(command);
        const Lines expected = command == std::string("validate.accounts")
                                   ? Lines{"running account validation", "2 issues resolved"}
                                   : Lines{"running account validation", "No issues found", "0 issues resolved"};
        EXPECT_EQ(run(*session, command), expected);
        EXPECT_EQ(main().count(FetchRequest("Account")), 3u);
        ASSERT_TRUE(spaceMember->account());
        // Compares the records themselves, not their ids. The test leaves open which of the three
        // copies survives.
        EXPECT_EQ(spaceMember->account(), kitMember->account());
        EXPECT_EQ(spaceMember->account()->id(), "7");
        // The task has to save its own work; a merge left pending in the main context would show
        // here.
        EXPECT_FALSE(main().hasChanges());
    }
}

// Uses the fixture whose openSession() gives a session with an account record of its own, which
// the merge must prefer over a copy.
class OwnAccountValidation : public SessionCoreFixture {};

TEST_F(OwnAccountValidation, TheSessionKeepsItsOwnRecord) {
    const auto session = openSession();
    ASSERT_TRUE(session);
    ObjectContext& main = *session->mainMOC();
    auto copy = account(main, "42");
    auto member = main.insertNewObject<ScopeMember>(ScopeMember::entityName);
    member->setAccount(copy);
    session->saveMainMOC();
    EXPECT_EQ(run(*session, "validate.accounts"), (Lines{"running account validation", "1 issue resolved"}));
    // The member moves to the session's record, so the copy is the one that went. Were the
    // survivor picked freely, the session could be left holding a deleted account.
    EXPECT_EQ(member->account(), session->account());
    EXPECT_EQ(main.count(FetchRequest("Account")), 1u);
}

TEST_F(ValidationTask, OldLayerKeysAreRenamed) {
    auto asset = makeAsset("A1", AssetType::skSymbol);
    asset->setMetaValue("L1", std::string_view("sk_layer_id"));
    EXPECT_EQ(asset->metaValue("sk_layer_id"), "L1");  // fills the cache
    EXPECT_EQ(run(*session, "validate.assets"), Lines{"1 issue resolved"});
    EXPECT_EQ(asset->metaValue("external_id"), "L1");
    // The old key was read before the task ran, so its value was cached. Null here shows that the
    // rename also reaches the cache and not just the stored metadata.
    EXPECT_TRUE(asset->metaValue("sk_layer_id").is_null());
    // A second run finds no old key, so the task can be repeated without harm to the renamed
    // value.
    EXPECT_EQ(run(*session, "validate.assets"), Lines{"0 issues resolved"});
}

TEST_F(ValidationTask, DataTypeDownloadStatusCountsTheAssetsExamined) {
    EXPECT_EQ(run(*session, "validate.data-type-download-status"), Lines{"Fixed 0 assets"});
    auto colour = makeAsset("C1", AssetType::color);
    colour->setIsDownloaded(false);
    // The PNG is marked as not downloaded too, but the answer stays at 1 asset: the colour is
    // counted and the file-based type is not.
    makeAsset("P1", AssetType::png)->setIsDownloaded(false);
    EXPECT_EQ(run(*session, "validate.data-type-download-status"), Lines{"Fixed 1 asset"});
    EXPECT_TRUE(colour->isDownloaded());
}

TEST_F(ValidationTask, TheArchiveHoldsTheStoreWithItsWriteAheadLogAndTheProcessLog) {
    const fs::path home = std::getenv("HOME");
    const fs::path desktop = home / "Desktop";
    fs::remove_all(desktop);  // other tests of this program archive too
    fs::create_directories(desktop);
    // The temporary stream closes at the end of this statement, so the line is on disk before the
    // archive is made.
    std::ofstream(Config::current()->contentDirectory() / "log") << "log line\n";
    makeAsset("IN-WAL", AssetType::png);
    session->saveMainMOC();  // in the write-ahead log, not yet in the store file
    ASSERT_TRUE(fs::exists(folder / "user_42.sqlite-wal"));

    EXPECT_EQ(run(*session, "catalog.archive"), Lines{"Archive saved to your desktop"});
    const auto archives = archivesIn(desktop);
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_TRUE(archives[0].filename().string().starts_with("plimo_catalog_42_"));
    // The list is exact: there is no separate write-ahead log entry, so the row saved above must
    // already be inside the archived store file.
    EXPECT_EQ(entryNames(archives[0]), (Lines{"user_42.sqlite", "log"}));
    struct stat info {};
    ASSERT_EQ(::stat(archives[0].c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type; 0600 lets the owner read and
    // write and gives nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(ArchiveCatalog::workingFolder()));

    const fs::path unpacked = folder / "unpacked" / "user_42.sqlite";
    Zip::extractZipEntryToFile("user_42.sqlite", archives[0], folder / "unpacked", true, std::nullopt);
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error, where plain sqlite3_open would make a
    // new, empty database.
    const int opened = sqlite3_open_v2(unpacked.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Set up before the assertion, because SQLite can hand back a handle even when opening fails,
    // and closing a null handle does nothing.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(db, sqlite3_close);
    ASSERT_EQ(opened, SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok");
    // Finalized before the pointer is used again; sqlite3_close also refuses to close a connection
    // that still has open statements.
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db, "SELECT count(*) FROM Asset WHERE id = 'IN-WAL'", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    sqlite3_finalize(statement);
}

TEST_F(ValidationTask, AnArchiveTakenWhileAnotherConnectionCommitsHoldsAWholePrefixOfTheCommits) {
    const fs::path desktop = fs::path(std::getenv("HOME")) / "Desktop";
    fs::remove_all(desktop);
    fs::create_directories(desktop);
    session->saveMainMOC();
    // Another process's connection adds asset rows 1, 2, 3 ... one commit each, and
    // leaves them in the write-ahead log.
    constexpr std::int64_t kFirstKey = 1'000'000;
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> committed{0};
    std::thread writer([&] {
        sqlite3* db = nullptr;
        sqlite3_open((folder / "user_42.sqlite").c_str(), &db);
        sqlite3_busy_timeout(db, 5000);
        // Without automatic checkpoints this connection's commits stay in the write-ahead log, so
        // an archive that copied just the store file would miss them.
        sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
        while (!stop) {
            // The key follows the number of successful commits, so a failed insert is tried again
            // with the same key and leaves no gap: 1000001, 1000002 and so on.
            const std::string key = std::to_string(kFirstKey + committed + 1);
            const std::string sql = R"(INSERT INTO "Asset" ("pk", "row_version", "id", "type") VALUES ()" + key +
                                    ", 1, 'W" + key + "', 'PNG')";
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
                ++committed;
            }
        }
        sqlite3_close(db);
    });
    while (committed < 20) {
        std::this_thread::yield();
    }
    // Read before the archive starts, so these commits, at least 20, must be in it. Later ones may
    // or may not be.
    const std::int64_t before = committed;
    const Lines lines = run(*session, "catalog.archive");
    stop = true;
    // Joined before the assertions: a fatal one returns from the test, and destroying a thread
    // that is still joinable ends the program.
    writer.join();

    EXPECT_EQ(lines, Lines{"Archive saved to your desktop"});
    const auto archives = archivesIn(desktop);
    ASSERT_EQ(archives.size(), 1u);
    const fs::path store = unpackStore(archives[0], "42", folder / "unpacked");
    EXPECT_EQ(integrity(store), "ok");
    const auto count = queryTexts(store, "SELECT count(*) FROM Asset WHERE pk > " + std::to_string(kFirstKey));
    const auto last = queryTexts(store, "SELECT max(pk) FROM Asset WHERE pk > " + std::to_string(kFirstKey));
    ASSERT_EQ(count.size(), 1u);
    ASSERT_EQ(last.size(), 1u);
    // The commits up to some moment after the archive began, with none missing.
    EXPECT_GE(std::stoll(count[0]), before);
    // Keys have no gaps, so 57 rows must end at 1000057. A lost commit in the middle would leave
    // the highest key above the count.
    EXPECT_EQ(std::stoll(last[0]), kFirstKey + std::stoll(count[0]));
}

TEST_F(ValidationTask, AnArchiveForAnUnsafeAccountIDIsRefused) {
    const fs::path home = std::getenv("HOME");
    // Counts the home folder as well as the Desktop, so an archive written to either place would
    // show.
    const auto before = archivesIn(home / "Desktop").size() + archivesIn(home).size();
    // Used in a file name as it stands, this id would lead out of the intended folder.
    auto unsafe = std::make_shared<Session>("../42", std::nullopt, stack);
    const Lines lines = run(*unsafe, "catalog.archive");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Error archiving catalog: ")) << lines[0];
    EXPECT_EQ(archivesIn(home / "Desktop").size() + archivesIn(home).size(), before);
}

TEST(ArchiveCatalogName, CountsWholeSecondsSince2001) {
    const auto at = [](std::int64_t unixMicroseconds) {
        return std::chrono::system_clock::time_point(std::chrono::microseconds(unixMicroseconds));
    };
    // 978307200 seconds after the Unix epoch is the start of 2001 in UTC, which gives 0.
    EXPECT_EQ(ArchiveCatalog::archiveName("42", at(978'307'200'000'000)), "plimo_catalog_42_0.zip");
    // 1600000000 - 978307200 = 621692800. The extra 999999 microseconds are cut off, not rounded
    // up to 621692801.
    EXPECT_EQ(ArchiveCatalog::archiveName("42", at(1'600'000'000'999'999)), "plimo_catalog_42_621692800.zip");
}

}  // namespace
}  // namespace plimo::test
