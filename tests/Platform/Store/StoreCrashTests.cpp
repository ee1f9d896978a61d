// A process killed in the middle of a save leaves a store that opens with the last
// committed state; one killed in the middle of a store copy leaves a temporary copy
// that the next copy to the same place removes. The child is this test program
// itself, started again with a variable that sends it into the saving or copying
// loop below before main(), so nothing of the parent's threads or locks is inherited.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "tests/Platform/Store/StoreTestModel.hpp"
#include "tests/support/SpawnSelf.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

constexpr const char* kChildVariable = "PLIMO_STORE_CRASH_CHILD";
constexpr int kBatchSize = 40;

// Runs only in the child: saves batches of items forever, each batch in one save.
[[noreturn]] void saveUntilKilled(const char* path) {
    auto store = PersistentStore::open(storeTestModel(), path);
    auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
    for (std::int64_t batch = 0;; ++batch) {
        for (int i = 0; i < kBatchSize; ++i) {
            auto item = context->insertNewObject("Item");
            item->setValue("count", batch);
            item->setValue("name", std::string(200, 'x'));
        }
        context->save();
        context->reset();
    }
}

constexpr const char* kCopyChildVariable = "PLIMO_STORE_COPY_CHILD";  // "<source>\n<destination>"

// Runs only in the child: copies the store at the source to the destination forever.
[[noreturn]] void copyUntilKilled(const std::string& paths) {
    const std::size_t split = paths.find('\n');
    const std::filesystem::path source = paths.substr(0, split);
    const std::filesystem::path destination = paths.substr(split + 1);
    for (;;) {
        PersistentStore::copyStoreFile(source, destination);
    }
}

// The child is recognised before main() runs, so it never lists or runs the tests.
[[maybe_unused]] const bool kRunsAsCrashChild = [] {
    if (const char* path = std::getenv(kChildVariable)) {
        saveUntilKilled(path);
    }
    if (const char* paths = std::getenv(kCopyChildVariable)) {
        copyUntilKilled(paths);
    }
    return false;
}();

pid_t startChild(const std::filesystem::path& store) {
    return spawnSelf({std::string(kChildVariable) + "=" + store.string()});
}

std::int64_t committedRows(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    std::int64_t rows = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM \"Item\"", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            rows = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return rows;
}

std::string integrity(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return result;
}

TEST(StoreCrash, AKilledSaveLeavesTheLastCommittedState) {
    TempDir folder;
    const auto path = folder / "user_crash.sqlite";
    std::minstd_rand random(20240607);
    std::int64_t lastSeen = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t child = startChild(path);
        ASSERT_GT(child, 0);
        // Wait until the child has committed more, then kill it at an arbitrary moment
        // of its loop, most likely inside a save.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && committedRows(path) < lastSeen + 4 * kBatchSize) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";

        EXPECT_EQ(integrity(path), "ok");
        auto store = PersistentStore::open(storeTestModel(), path);
        auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
        const std::size_t rows = context->count(FetchRequest("Item"));
        EXPECT_EQ(rows % kBatchSize, 0U) << "a save was half written";
        EXPECT_GE(static_cast<std::int64_t>(rows), lastSeen + 4 * kBatchSize);
        lastSeen = static_cast<std::int64_t>(rows);
        // The reopened store takes new saves.
        context->insertNewObject("Item");
        context->deleteObject(*context->insertedObjects().front());
        context->save();
    }
}

TEST(StoreCrash, ACopyKilledHalfWayLeavesNothingAfterTheNextCopy) {
    TempDir folder;
    const auto source = folder / "user_source.sqlite";
    const auto destination = folder / "user_copy.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(source.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    // 20 MB, so that a copy takes a while.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE \"Item\" (\"name\" BLOB);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                           "INSERT INTO \"Item\" (\"name\") SELECT randomblob(1000) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close_v2(db);

    const pid_t child =
        spawnSelf({std::string(kCopyChildVariable) + "=" + source.string() + "\n" + destination.string()});
    ASSERT_GT(child, 0);
    const auto leftover = folder / ("user_copy.sqlite.tmp-" + std::to_string(child));
    // Killed while its temporary copy is there: stopped first, so the copy cannot
    // end between the look and the kill.
    bool killedMidCopy = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!killedMidCopy && std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(leftover)) {
            kill(child, SIGSTOP);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
            ASSERT_TRUE(WIFSTOPPED(status)) << "the child ended by itself";
            killedMidCopy = std::filesystem::exists(leftover);
            kill(child, killedMidCopy ? SIGKILL : SIGCONT);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(killedMidCopy) << "the child's copy never stayed long enough to be killed in";

    PersistentStore::copyStoreFile(source, destination);
    EXPECT_EQ(integrity(destination), "ok");
    EXPECT_EQ(committedRows(destination), 20000);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace plimo::test
