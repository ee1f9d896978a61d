// The migration's backup of a store against the bare SQLite online backup, in one run:
//   BackupStore   PersistentStore::copyStoreFile() of a 200 MB store, as the migration
//                 driver takes its backup (a temporary copy renamed into place)
//   RawBackup     the same copy as one sqlite3_backup_step() loop into a new file
// Target: BackupStore within 1.1x of RawBackup.
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "Platform/Store/PersistentStore.hpp"
#include "bench/support/BenchFolder.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 200 * 1024;  // 1 KB each: 200 MB

// The 200 MB store, written once in the WAL journal and checkpointed, as the driver
// leaves a store before its backup.
const fs::path& sourceStore() {
    static const fs::path path = [] {
        const fs::path made = plimo::bench::benchFolder() / "user_42.sqlite";
        sqlite3* db = nullptr;
        sqlite3_open_v2(made.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE Note (pk INTEGER PRIMARY KEY, body BLOB); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Note (body) VALUES (randomblob(1000))", -1, &insert, nullptr);
        for (int i = 0; i < kRows; ++i) {
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT; PRAGMA user_version = 19; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
        return made;
    }();
    return path;
}

void BackupStore(benchmark::State& state) {
    const fs::path copy = plimo::bench::benchFolder() / "backup-ours.sqlite";
    sourceStore();  // written before the clock runs
    for (auto _ : state) {
        plimo::PersistentStore::copyStoreFile(sourceStore(), copy);
        state.PauseTiming();
        fs::remove(copy);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(sourceStore())));
}

void RawBackup(benchmark::State& state) {
    const fs::path copy = plimo::bench::benchFolder() / "backup-raw.sqlite";
    sourceStore();
    for (auto _ : state) {
        sqlite3* source = nullptr;
        sqlite3_open_v2(sourceStore().c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
        sqlite3* target = nullptr;
        sqlite3_open_v2(copy.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        while (sqlite3_backup_step(backup, -1) == SQLITE_OK) {
        }
        sqlite3_backup_finish(backup);
        sqlite3_close(target);
        sqlite3_close(source);
        state.PauseTiming();
        fs::remove(copy);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(sourceStore())));
}

BENCHMARK(BackupStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(RawBackup)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
