// The migration chain from model version 12 to the current model, against bare
// SQLite copying the same rows between the same schemas, in one run:
//   Chain      every model step (13 to 20) of a synthetic version-12 store of about
//              100,000 objects, as the migration driver runs them on a user's store:
//              loaded as a graph once, each step migrating by its policies or the
//              inferred mapping and handing its graph to the next, the last written
//              as the current model's store that replaces the user's
//   RawCopy    for each step, the next version's empty schema filled from the
//              previous store with one INSERT ... SELECT per table (the columns
//              both tables have) in one transaction
// Reported: the time of each, and the peak resident memory of the process after
// each (RawCopy runs first, so the Chain's figure is the chain's own peak).
#include <sqlite3.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Store/EntityMigrationPolicy.hpp"
#include "Platform/Store/GraphStoreFile.hpp"
#include "Platform/Store/MigrationStepRegistry.hpp"
#include "Platform/Store/ObjectGraph.hpp"
#include "Platform/Store/PersistentStore.hpp"

#include "PlimoCore/Models/Migrations/LegacyModels.hpp"
#include "PlimoCore/Models/Migrations/ModelMigrations.hpp"
#include "PlimoCore/Session/MigrationDriver.hpp"
#include "PlimoCore/Session/ModelVersionRegistry.hpp"
#include "bench/support/BenchFolder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace plimo;

constexpr int kProjects = 50;
constexpr int kCollections = 10;  // per project
constexpr int kAssets = 180;      // per collection: 90,000 assets, a tenth of them colours with a colour each

Value date(std::int64_t seconds) { return Value(Date(std::chrono::seconds(seconds))); }

// The version-12 store of user 42, written once.
const fs::path& sourceStore() {
    static const fs::path path = [] {
        ObjectGraph graph(legacyModel(12));
        GraphObject& me = graph.insert("Account");
        me.set("id", "42");
        for (int p = 0; p < kProjects; ++p) {
            GraphObject& project = graph.insert("Project");
            const std::string projectID = "p" + std::to_string(p);
            project.set("id", projectID);
            project.set("name", "Project " + std::to_string(p));
            project.set("status", "active");
            project.set("joinStatus", "active");
            project.set("role", "admin");
            project.setObject("owner", &me);
            for (int c = 0; c < kCollections; ++c) {
                GraphObject& collection = graph.insert("Collection");
                const std::string collectionID = projectID + "-c" + std::to_string(c);
                collection.set("id", collectionID);
                collection.set("name", "Collection " + std::to_string(c));
                collection.set("status", "active");
                collection.set("projectID", projectID);
                collection.setObject("project", &project);
                for (int a = 0; a < kAssets; ++a) {
                    GraphObject& asset = graph.insert("Asset");
                    const bool color = a % 10 == 0;
                    asset.set("id", collectionID + "-a" + std::to_string(a));
                    asset.set("name", "Asset " + std::to_string(a));
                    asset.set("type", color ? "com.plimo.color" : "public.png");
                    asset.set("status", "active");
                    asset.set("collectionID", collectionID);
                    asset.set("createdAt", date(1000 + a));
                    asset.set("lastSync", date(2000 + a));
                    asset.setObject("collection", &collection);
                    if (color) {
                        GraphObject& swatch = graph.insert("Color");
                        swatch.set("name", "Swatch");
                        swatch.set("hue", 0.5);
                        swatch.setObject("asset", &asset);
                    }
                }
            }
        }
        for (int m = 0; m < 100; ++m) {
            GraphObject& entry = graph.insert("Meta");
            entry.set("group", "AppState");
            entry.set("key", "key-" + std::to_string(m));
            entry.set("value", "value");
        }
        const fs::path made = bench::benchFolder() / "v12.sqlite";
        writeGraphStore(graph, made);
        return made;
    }();
    return path;
}

fs::path stepFile(const std::string& run, int version) {
    return bench::benchFolder() / (run + "-v" + std::to_string(version) + ".sqlite");
}

void removeRun(const std::string& run) {
    for (int version = 13; version <= 20; ++version) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            fs::remove(stepFile(run, version).string() + suffix);
        }
    }
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "SQL failed: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

std::vector<std::string> texts(sqlite3* db, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    return rows;
}

void BM_RawCopy(benchmark::State& state) {
    const fs::path& source = sourceStore();
    for (auto _ : state) {
        state.PauseTiming();
        removeRun("raw");
        state.ResumeTiming();
        fs::path previous = source;
        for (int version = 13; version <= 20; ++version) {
            const fs::path next = stepFile("raw", version);
            // The empty schema of the next version, as the chain writes it.
            writeGraphStore(ObjectGraph(legacyModel(version)), next);
            sqlite3* db = nullptr;
            sqlite3_open(next.c_str(), &db);
            exec(db, "PRAGMA synchronous=OFF");
            exec(db, "ATTACH DATABASE '" + previous.string() + "' AS source");
            exec(db, "BEGIN");
            const std::vector<std::string> sourceTables =
                texts(db, "SELECT name FROM source.sqlite_master WHERE type = 'table'");
            const std::set<std::string> known(sourceTables.begin(), sourceTables.end());
            for (const std::string& table : texts(db, "SELECT name FROM main.sqlite_master WHERE type = 'table'")) {
                if (!known.contains(table)) {
                    continue;
                }
                const std::vector<std::string> from =
                    texts(db, "SELECT name FROM pragma_table_info('" + table + "', 'source')");
                const std::set<std::string> sourceColumns(from.begin(), from.end());
                std::string columns;
                std::string values;
                for (const std::string& column :
                     texts(db, "SELECT name FROM pragma_table_info('" + table + "', 'main')")) {
                    if (!sourceColumns.contains(column) && column != "row_version") {
                        continue;
                    }
                    columns += (columns.empty() ? "" : ", ") + quoteIdentifier(column);
                    values += (values.empty() ? "" : ", ") +
                              (sourceColumns.contains(column) ? quoteIdentifier(column) : std::string("1"));
                }
                exec(db, "INSERT INTO main." + quoteIdentifier(table) + " (" + columns + ") SELECT " + values +
                             " FROM source." + quoteIdentifier(table));
            }
            exec(db, "COMMIT");
            exec(db, "DETACH DATABASE source");
            sqlite3_close(db);
            previous = next;
        }
    }
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_Chain(benchmark::State& state) {
    const fs::path& source = sourceStore();
    ModelVersionRegistry versions;  // the current model
    MigrationStepRegistry steps;
    MigrationPolicyRegistry policies;
    registerModelMigrations(versions, steps, policies);
    const MigrationDriver driver(versions.versions(), steps);
    const fs::path folder = bench::benchFolder() / "chain";
    const fs::path store = folder / "user_42.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(source, store);
        state.ResumeTiming();
        driver.migrateStore(store, versions.versions(), "42");
    }
    state.counters["peak_MB"] = peakMegabytes();
}

BENCHMARK(BM_RawCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Chain)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
