// The periodic clean-up, the usage report's counts and the support archive, each
// against bare SQLite (and minizip) doing the same work on the same store.
//
// Store: 100 kits with 20 released versions each (2,000), 50,000 downloaded assets
// and 200,000 items, four per asset, all placed in available versions.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <benchmark/benchmark.h>
#include <zip.h>

#include "Platform/Files/UserFolders.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ArchiveCatalog.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/UsageReport.hpp"

#include "bench/support/BenchFolder.hpp"
#include "bench/support/RawSqlite.hpp"

namespace {

using namespace plimo;
using namespace plimo::bench;
namespace fs = std::filesystem;

// Builds two SQLite stores on first use and times three jobs on them through a session, each
// paired with raw SQLite or minizip doing like work. The function-local statics fill each store
// once per process, and the benchmarks share the files, so what one writes the later ones see.
// Both builders call installConfig first, because the store paths come from the configuration.
// These sizes give 100 x 20 = 2,000 versions and 50,000 x 4 = 200,000 items.
constexpr int kKits = 100;
constexpr int kVersionsPerKit = 20;
constexpr int kAssets = 50'000;
constexpr int kItemsPerAsset = 4;

// Runs its body once however many builders call it, because a function-local static is initialised
// a single time. It has to come before anything reads Config::current() or the user's folders.
void installConfig() {
    static const bool installed = [] {
        // The home and data folders are moved into the bench folder before the configuration is
        // made. ArchiveLargeCatalog deletes what it finds on the desktop after each run, so that
        // folder must be a bench one, and it must exist for the directory to be listed.
        setenv("HOME", (benchFolder() / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (benchFolder() / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (benchFolder() / "config").c_str(), 1);
        fs::create_directories(benchFolder() / "home" / "Desktop");
        Config::setup(Config(Config::Service::local(), Config::Host{"Plimo", "com.plimoapp.Plimo", "1.0", 321},
                             "com.plimoapp.Plimo.bench"));
        return true;
    }();
    (void)installed;
}

// The catalog store described above, written once with bare SQL.
const fs::path& catalogStore() {
    // The lambda runs on the first call alone; later calls return the path of the finished store.
    static const fs::path path = [] {
        installConfig();
        const fs::path file = Config::current()->contentDirectory() / "user_42.sqlite";
        fs::create_directories(file.parent_path());
        removeStoreFiles(file);
        { (void)PersistentStore::open(currentModel(), file); }
        // Opening the store through the model just above has created the tables, and that handle
        // is gone again by now. The raw connection therefore only has to fill them.
        sqlite3* db = openRaw(file);
        // One transaction holds all 252,100 inserts. Without it SQLite would commit each row by
        // itself, and building the store would take far longer.
        execChecked(db, "BEGIN");
        // Counts on across the kits, so that it can serve as the primary key: version 1 of kit 2
        // gets key 21. It ends at 2,000, the number of versions, which the items below use as
        // their modulus.
        std::int64_t versionKey = 0;
        for (int kit = 1; kit <= kKits; ++kit) {
            const std::string kitID = "K" + std::to_string(kit);
            execChecked(db, ("INSERT INTO \"ScopeKit\" (\"pk\", \"row_version\", \"kitID\", \"status\", "
                             "\"accessStatus\", \"permissions\") VALUES (" +
                             std::to_string(kit) + ", 1, '" + kitID + "', 'active', 'active', 'view')")
                                .c_str());
            // Numbers start at 1, so no version in this store matches the counts that ask for a
            // versionNumber of 0.
            for (int number = 1; number <= kVersionsPerKit; ++number) {
                execChecked(db, ("INSERT INTO \"KitVersion\" (\"pk\", \"row_version\", \"kitID\", \"versionNumber\", "
                                 "\"status\", \"installStatus\") VALUES (" +
                                 std::to_string(++versionKey) + ", 1, '" + kitID + "', " + std::to_string(number) +
                                 ", 'active', 'synced')")
                                    .c_str());
            }
        }
        // Prepared once and run 50,000 times with new values. The fixed type, isDownloaded and
        // lastSync let every asset through the plain conditions of RawOrphanQuery, which must then
        // look up the items of each one.
        sqlite3_stmt* asset = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO \"Asset\" (\"pk\", \"row_version\", \"id\", \"fileID\", \"type\", "
                           "\"isDownloaded\", \"lastSync\") VALUES (?, 1, ?, ?, 'PNG', 1, 1)",
                           -1, &asset, nullptr);
        sqlite3_stmt* item = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO \"Item\" (\"pk\", \"row_version\", \"id\", \"status\", \"version\", "
                           "\"asset\", \"lastSync\") VALUES (?, 1, ?, 'active', ?, ?, 1)",
                           -1, &item, nullptr);
        std::int64_t itemKey = 0;
        for (std::int64_t key = 1; key <= kAssets; ++key) {
            sqlite3_bind_int64(asset, 1, key);
            // The text is a temporary that is gone before sqlite3_step runs, so SQLite needs its
            // own copy of it.
            bindCopiedText(asset, 2, "A" + std::to_string(key));
            bindCopiedText(asset, 3, "F" + std::to_string(key));
            sqlite3_step(asset);
            // A statement must be reset before it can take new values. The old bindings stay until
            // they are overwritten, and each round overwrites them all.
            sqlite3_reset(asset);
            for (int copy = 0; copy < kItemsPerAsset; ++copy) {
                sqlite3_bind_int64(item, 1, ++itemKey);
                bindCopiedText(item, 2, "I" + std::to_string(itemKey));
                // Spreads the items evenly over the versions, 100 to each. With 2,000 versions,
                // items 1 to 4 of the first asset go to versions 2 to 5, item 1,999 to version
                // 2,000 and item 2,000 to version 1. The result stays within 1 to 2,000, so every
                // item points at an existing version.
                sqlite3_bind_int64(item, 3, itemKey % versionKey + 1);
                sqlite3_bind_int64(item, 4, key);
                sqlite3_step(item);
                sqlite3_reset(item);
            }
        }
        // Statements are finalized before the connection closes, since sqlite3_close refuses to
        // close while any is still open.
        sqlite3_finalize(asset);
        sqlite3_finalize(item);
        execChecked(db, "COMMIT");
        sqlite3_close(db);
        return file;
    }();
    return path;
}

// Each caller gets a new session over the same file; the "42" agrees with the file name
// user_42.sqlite. Asking for the store here, before the timed loops, keeps the building of it out
// of the measurements.
std::shared_ptr<Session> openSession() {
    auto stack = ManagedObjectContext::make(catalogStore(), ManagedObjectContext::StoreType::sqlite, currentModel());
    return std::make_shared<Session>("42", std::nullopt, stack);
}

void RemoveOrphanedAssets(benchmark::State& state) {
    const auto session = openSession();
    for (auto _ : state) {
        // performAndWait returns when the block is done, so the whole clean-up falls within the
        // timed iteration.
        session->backgroundMOC()->performAndWait([&] { session->removeOrphanedAssets(); });
    }
    // An empty block takes its turn on the background context after the timed loop, so the session
    // is not released before that turn has come.
    session->backgroundMOC()->performAndWait([] {});
}
BENCHMARK(RemoveOrphanedAssets)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same shape in bare SQL: the kits, their available versions, then the assets
// that no active or trashed item of those versions places.
void RawOrphanQuery(benchmark::State& state) {
    sqlite3* db = openRaw(catalogStore());
    for (auto _ : state) {
        // The list is built anew in each iteration, so the time covers both queries and the text
        // passed between them.
        std::string versions;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT v.\"pk\" FROM \"KitVersion\" v JOIN \"ScopeKit\" k ON k.\"kitID\" = v.\"kitID\" "
                           "WHERE k.\"status\" = 'active' AND k.\"accessStatus\" = 'active' AND v.\"status\" = "
                           "'active'",
                           -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Joins the keys with commas, with none before the first. All kits and versions here
            // are active, so the list holds all 2,000 keys. Were it empty, SQLite would accept "IN
            // ()" as matching nothing, and every asset would count as an orphan.
            versions += (versions.empty() ? "" : ",") + std::to_string(sqlite3_column_int64(statement, 0));
        }
        sqlite3_finalize(statement);
        const std::string sql =
            "SELECT a.\"pk\", a.\"id\", a.\"fileID\" FROM \"Asset\" a WHERE a.\"type\" != 'COLOR' AND "
            "a.\"isDownloaded\" = 1 AND a.\"lastSync\" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM \"Item\" i WHERE "
            "i.\"asset\" = a.\"pk\" AND i.\"version\" IN (" +
            versions + ") AND i.\"status\" IN ('active', 'trashed'))";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        int found = 0;
        // SQLite finds rows as it is stepped, so the query has to be stepped to its end to be
        // timed in full. Every asset here has items in listed versions, so the count comes to 0
        // after all 50,000 have been checked.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++found;
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(found);
    }
    sqlite3_close(db);
}
BENCHMARK(RawOrphanQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

void UsageReportCounts(benchmark::State& state) {
    const auto session = openSession();
    for (auto _ : state) {
        session->backgroundMOC()->performAndWait(
            [&] { benchmark::DoNotOptimize(UsageReport::people(*session, *session->backgroundMOC())); });
    }
}
BENCHMARK(UsageReportCounts)->Unit(benchmark::kMillisecond)->Iterations(5);

void RawUsageCounts(benchmark::State& state) {
    sqlite3* db = openRaw(catalogStore());
    // All but one of these are counts, which give exactly one row even on an empty table. The
    // query for the newest lastUsed gives no row when no item has one.
    const std::vector<std::string> counts = {
        "SELECT count(*) FROM \"ScopeKit\" WHERE \"accessStatus\" = 'active' AND \"status\" = 'active'",
        "SELECT count(*) FROM \"ScopeKit\" WHERE \"lastUsed\" IS NOT NULL AND \"accessStatus\" = 'active'",
        "SELECT count(*) FROM \"KitVersion\" WHERE \"installStatus\" = 'synced'",
        "SELECT \"lastUsed\" FROM \"Item\" WHERE \"lastUsed\" IS NOT NULL ORDER BY \"lastUsed\" DESC LIMIT 1",
        "SELECT count(*) FROM \"Item\" WHERE \"lastUsed\" IS NOT NULL",
        "SELECT count(*) FROM \"ScopeKit\" WHERE \"syncError\" > 0",
        "SELECT count(*) FROM \"Section\" WHERE \"lastSync\" IS NULL AND \"syncError\" > 0",
        "SELECT count(*) FROM \"Asset\" WHERE \"lastSync\" IS NULL AND \"syncError\" > 0",
        "SELECT count(*) FROM \"Item\" WHERE \"lastSync\" IS NULL AND \"syncError\" > 0",
        "SELECT count(*) FROM \"KitVersion\" WHERE \"versionNumber\" = 0 AND \"hasUpdates\" = 1",
        "SELECT count(*) FROM \"Section\" s JOIN \"KitVersion\" v ON v.\"pk\" = s.\"version\" WHERE s.\"hasUpdates\" "
        "= 1 AND v.\"lastSync\" IS NOT NULL AND s.\"syncError\" = 0",
        "SELECT count(*) FROM \"Item\" i JOIN \"KitVersion\" v ON v.\"pk\" = i.\"version\" JOIN \"Asset\" a ON "
        "a.\"pk\" = i.\"asset\" WHERE i.\"lastSync\" IS NULL AND i.\"versionNumber\" = 0 AND v.\"status\" = "
        "'active' AND i.\"syncError\" = 0 AND a.\"syncError\" = 0",
        "SELECT count(*) FROM \"Item\" i JOIN \"KitVersion\" v ON v.\"pk\" = i.\"version\" JOIN \"Asset\" a ON "
        "a.\"pk\" = i.\"asset\" WHERE i.\"hasUpdates\" = 1 AND i.\"lastSync\" IS NOT NULL AND i.\"versionNumber\" = "
        "0 AND v.\"status\" = 'active' AND i.\"syncError\" = 0 AND a.\"syncError\" = 0",
        "SELECT count(*) FROM \"Asset\" WHERE \"hasUpdates\" = 1 AND \"lastSync\" IS NOT NULL AND \"sourceID\" IS "
        "NULL AND \"syncError\" = 0",
        "SELECT count(*) FROM \"Asset\" WHERE \"lastSync\" IS NULL AND \"sourceID\" IS NULL AND \"syncError\" = 0",
        "SELECT count(*) FROM \"ScopeKit\"",
        "SELECT count(*) FROM \"KitVersion\"",
        "SELECT count(*) FROM \"Section\"",
        "SELECT count(*) FROM \"Asset\"",
        "SELECT count(*) FROM \"Item\"",
        "SELECT count(*) FROM \"KitMember\"",
        "SELECT count(*) FROM \"Scope\"",
        "SELECT count(*) FROM \"ScopeMember\"",
        "SELECT count(*) FROM \"Account\"",
    };
    for (auto _ : state) {
        std::int64_t total = 0;
        for (const std::string& sql : counts) {
            sqlite3_stmt* statement = nullptr;
            // Prepared again in each iteration, so that parsing and planning are part of the time.
            sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
            // The check covers the query that may give no row. The sum has no meaning of its own;
            // it only keeps the results in use.
            if (sqlite3_step(statement) == SQLITE_ROW) {
                total += sqlite3_column_int64(statement, 0);
            }
            sqlite3_finalize(statement);
        }
        benchmark::DoNotOptimize(total);
    }
    sqlite3_close(db);
}
BENCHMARK(RawUsageCounts)->Unit(benchmark::kMillisecond)->Iterations(5);

// A store of about 200 MB: the catalog store above with a copy holding 200 assets
// whose notes carry 1 MB of text each.
const fs::path& largeStore() {
    // Starts from an empty store made from the model and adds just the 200 large assets, without
    // kits, versions or items.
    static const fs::path path = [] {
        installConfig();
        const fs::path file = Config::current()->contentDirectory() / "user_43.sqlite";
        removeStoreFiles(file);
        { (void)PersistentStore::open(currentModel(), file); }
        sqlite3* db = openRaw(file);
        execChecked(db, "BEGIN");
        sqlite3_stmt* asset = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO \"Asset\" (\"pk\", \"row_version\", \"id\", \"type\", \"notes\") "
                           "VALUES (?, 1, ?, 'PNG', ?)",
                           -1, &asset, nullptr);
        // A fixed seed gives the same text in every run, so the sizes of the archives and the
        // times stay comparable.
        std::mt19937 random(7);
        std::string notes(1 << 20, ' ');
        for (int key = 1; key <= 200; ++key) {
            for (char& c : notes) {
                // Sixteen equally likely letters, 'a' to 'p', carry 4 bits each in an 8-bit
                // character, which is where the 2:1 comes from.
                c = static_cast<char>('a' + random() % 16);  // compresses about 2:1, as text does
            }
            sqlite3_bind_int64(asset, 1, key);
            bindCopiedText(asset, 2, "A" + std::to_string(key));
            bindCopiedText(asset, 3, notes);
            sqlite3_step(asset);
            sqlite3_reset(asset);
        }
        sqlite3_finalize(asset);
        execChecked(db, "COMMIT");
        sqlite3_close(db);
        // A log of 1 MB beside the store, which the bare twin zips as its second entry. The
        // temporary stream writes it out and closes it at the end of this statement.
        std::ofstream(Config::current()->contentDirectory() / "log") << std::string(1 << 20, 'l');
        return file;
    }();
    return path;
}

void ArchiveLargeCatalog(benchmark::State& state) {
    auto stack = ManagedObjectContext::make(largeStore(), ManagedObjectContext::StoreType::sqlite, currentModel());
    auto session = std::make_shared<Session>("43", std::nullopt, stack);
    for (auto _ : state) {
        std::string line;
        // The reported line is read as soon as runAction returns, so the check below relies on the
        // report arriving before that.
        session->runAction("catalog.archive", [&](const std::string& reported) { line = reported; });
        if (line != "Archive saved to your desktop") {
            state.SkipWithError(line.c_str());
        }
        // Clears the desktop so that no archive is left for the next iteration. This is timed, as
        // is the twin's removal of its own files.
        for (const auto& entry : fs::directory_iterator(userDesktopDirectory())) {
            fs::remove(entry.path());
        }
    }
}
BENCHMARK(ArchiveLargeCatalog)->Unit(benchmark::kMillisecond)->Iterations(2);

// The bare twin: sqlite3_backup of the store, then minizip of the copy and the log.
void RawBackupAndZip(benchmark::State& state) {
    const fs::path copy = benchFolder() / "raw-copy.sqlite";
    const fs::path archive = benchFolder() / "raw.zip";
    for (auto _ : state) {
        // ArchiveLargeCatalog is registered first and in a full run has already built the store,
        // so this call then only returns its path.
        sqlite3* source = openRaw(largeStore());
        sqlite3* target = nullptr;
        sqlite3_open(copy.c_str(), &target);
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        // A page count of -1 copies the whole database in one step.
        sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        // Closed before the copy is read as a plain file below, so that nothing still holds it
        // open.
        sqlite3_close(target);
        sqlite3_close(source);
        zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
        for (const fs::path& file : {copy, Config::current()->contentDirectory() / "log"}) {
            zip_fileinfo info{};
            // The last argument leaves zip64 off for the entry, which is enough for files below 4
            // GB.
            zipOpenNewFileInZip64(zip, file.filename().c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0);
            std::ifstream in(file, std::ios::binary);
            std::vector<char> piece(1 << 20);
            while (in) {
                in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
                // The last read usually comes up short and ends the stream, yet gcount still tells
                // how many bytes arrived, and those must be written. The log is exactly one piece
                // long: the first read fills the buffer, the second brings 0 bytes and writes
                // nothing.
                if (in.gcount() > 0) {
                    zipWriteInFileInZip(zip, piece.data(), static_cast<unsigned>(in.gcount()));
                }
            }
            zipCloseFileInZip(zip);
        }
        // Writes the archive's central directory, without which the file could not be read as a
        // zip.
        zipClose(zip, nullptr);
        fs::remove(copy);
        fs::remove(archive);
    }
}
BENCHMARK(RawBackupAndZip)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
