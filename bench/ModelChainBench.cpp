// The migration chain from model version 12 to the current model, against bare
// SQLite writing the same rows between the same schemas, in one run:
//   ours   every model step (13 to 20) of a synthetic version-12 store of about
//          100,000 objects (90,000 of them assets, which gain an item each at step
//          15), as the migration driver runs them on a user's store: each step
//          migrating by its policies or the inferred mapping and handing its result
//          to the next, the last written as the current model's store that
//          replaces the user's
//   bare   for each step, the next version's empty schema filled from the previous
//          file with one INSERT ... SELECT per table in one transaction: the rows
//          the step makes, from the source table each comes from (renamed tables,
//          the items made from assets, the rows a step drops left out), streamed by
//          SQLite on connections with the store's settings
// Before the runs, the rows of each bare step are counted against the objects of
// the same step run on graphs: a twin that wrote fewer rows would flatter nothing.
// The sides take turns going first. Reported: each side's wall time, the ratios of
// ours to bare (of the totals, and the median, lowest and highest of the runs'
// own), and each side's peak memory: the growth of the process's peak resident
// size over its run, the freed heap handed back before each (targets: CPU within
// 3x, peak within 2x). For instruction counts, callgrind --toggle-collect='*oursRun*'
// or '*bareRun*' tells the two apart.
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Store/EntityMigrationPolicy.hpp"
#include "Platform/Store/GraphMigrationStep.hpp"
#include "Platform/Store/GraphStoreFile.hpp"
#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/MigrationStepRegistry.hpp"
#include "Platform/Store/ObjectGraph.hpp"
#include "Platform/Store/PersistentStore.hpp"

#include "PlimoCore/Models/Migrations/LegacyModels.hpp"
#include "PlimoCore/Models/Migrations/ModelMigrations.hpp"
#include "PlimoCore/Session/MigrationDriver.hpp"
#include "PlimoCore/Session/ModelVersionRegistry.hpp"
#include "bench/support/BenchFolder.hpp"
#include "bench/support/Measure.hpp"
#include "bench/support/RawSqlite.hpp"

namespace {

namespace fs = std::filesystem;
using namespace plimo;

constexpr int kFirstVersion = 12;
constexpr int kLastVersion = 20;
constexpr int kProjects = 50;
constexpr int kCollections = 10;  // per project
constexpr int kAssets = 180;      // per collection: 90,000 assets, a tenth of them colours with a colour each

Value date(std::int64_t seconds) { return Value(Date(std::chrono::seconds(seconds))); }

// The version-12 store of user 42, written once.
const fs::path& sourceStore() {
    static const fs::path path = [] {
        ObjectGraph graph(legacyModel(kFirstVersion));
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

fs::path stepFile(int version) { return bench::benchFolder() / ("raw-v" + std::to_string(version) + ".sqlite"); }

void removeBareFiles() {
    for (int version = kFirstVersion + 1; version <= kLastVersion; ++version) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            fs::remove(stepFile(version).string() + suffix);
        }
    }
}

void exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "SQL failed: %s\n%s\n", sqlite3_errmsg(db), sql.c_str());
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

// --- The bare side: what each step writes, table by table

// One destination table of a step, filled from the rows `s` of one source table
// that pass `where`. Each column takes the expression `values` gives it, else the
// source's column of the same name (row keys and to-one keys keep their numbers,
// so links stay right), else its default; "row_version", which the store's own
// schema has, is 1.
struct TableFill {
    std::string table;
    std::string from;
    std::string where;
    std::map<std::string, std::string> values;
};

const std::string kNow = "CAST(strftime('%s','now') AS INTEGER) * 1000000";

// Every table of the step's destination that its source has too, filled from it;
// `changes` replaces the fill of the tables it names and adds the others.
std::vector<TableFill> sameTables(sqlite3* db, const std::vector<TableFill>& changes = {}) {
    std::vector<TableFill> fills;
    const std::vector<std::string> sourceTables =
        texts(db, "SELECT name FROM source.sqlite_master WHERE type = 'table'");
    const std::set<std::string> known(sourceTables.begin(), sourceTables.end());
    std::set<std::string> changed;
    for (const TableFill& change : changes) {
        changed.insert(change.table);
    }
    for (const std::string& table : texts(db, "SELECT name FROM main.sqlite_master WHERE type = 'table'")) {
        if (known.contains(table) && !changed.contains(table) && table != "key_counter" && table != "store_identity") {
            fills.push_back({table, table, "", {}});
        }
    }
    fills.insert(fills.end(), changes.begin(), changes.end());
    return fills;
}

// The fills of the step that makes `version`, read from the schemas attached to `db`.
std::vector<TableFill> stepFills(sqlite3* db, int version) {
    switch (version) {
    case 13:
        // Projects learn their membership and sync defaults; colours point at their asset.
        return sameTables(db, {{"Project",
                                "Project",
                                "s.\"id\" IS NOT NULL",
                                {{"shouldSync", "1"},
                                 {"syncError", "0"},
                                 {"membership", "'personal'"},
                                 {"permissions", "''"},
                                 {"contentUpdated", "coalesce(s.\"contentUpdated\", s.\"updatedAt\", " + kNow + ")"}}},
                               {"Collection", "Collection", "", {{"syncError", "0"}}},
                               {"AssetType",
                                "AssetType",
                                "s.\"type\" IS NOT NULL",
                                {{"syncError", "0"}, {"isDownloaded", "CASE s.\"type\" WHEN 'COLOR' THEN 1 END"}}},
                               {"Color", "Color", "", {{"asset", "coalesce(s.\"kitAsset\", s.\"asset\")"}}}});
    case 14:
        // Accounts that own projects get a personal space, projects become kits in it,
        // collections groups and their assets the groups' catalog assets.
        return {{"Scope",
                 "Account",
                 "EXISTS (SELECT 1 FROM source.\"Project\" p WHERE p.\"owner\" = s.\"pk\")",
                 {{"pk", "NULL"},
                  {"entity", "'Scope'"},
                  {"id", "'account_' || s.\"id\""},
                  {"uuid", "'account_' || s.\"id\""},
                  {"name", "s.\"name\""},
                  {"role", "'owner'"},
                  {"permissions", "'owner'"},
                  {"status", "'active'"},
                  {"joinStatus", "'active'"},
                  {"createdAt", kNow},
                  {"updatedAt", kNow}}},
                {"Account", "Account", "", {}},
                {"Kit",
                 "Project",
                 "",
                 {{"entity", "'CatalogKit'"},
                  {"scope",
                   "(SELECT sc.\"pk\" FROM main.\"Scope\" sc JOIN source.\"Account\" a ON sc.\"id\" = 'account_' || "
                   "a.\"id\" WHERE a.\"pk\" = s.\"owner\")"},
                  {"count_groups", "(SELECT count(*) FROM source.\"Collection\" c WHERE c.\"project\" = s.\"pk\")"}}},
                {"Group",
                 "Collection",
                 "s.\"status\" IN ('active', 'archived')",
                 {{"entity", "'CatalogGroup'"},
                  {"kitID", "s.\"projectID\""},
                  {"kit", "s.\"project\""},
                  {"count_assets", "(SELECT count(*) FROM source.\"AssetType\" a WHERE a.\"collection\" = s.\"pk\")"}}},
                {"AssetType",
                 "AssetType",
                 "s.\"entity\" = 'Asset' AND s.\"status\" IN ('active', 'archived')",
                 {{"entity", "'CatalogAsset'"}, {"groupID", "s.\"collectionID\""}, {"group", "s.\"collection\""}}},
                {"Color", "Color", "", {}},
                {"Meta", "Meta", "s.\"key\" NOT IN ('sync_new_kits', 'team_sync_token')", {}}};
    case 15:
        // Each catalog asset gets an item in its group; type identifiers become words.
        return sameTables(
            db, {{"Group",
                  "Group",
                  "",
                  {{"displayOrder",
                    "(SELECT count(*) FROM source.\"Group\" o WHERE o.\"kitID\" = s.\"kitID\" AND o.\"name\" "
                    "< s.\"name\")"}}},
                 {"AssetType",
                  "AssetType",
                  "",
                  {{"type",
                    "CASE s.\"type\" WHEN 'public.png' THEN 'PNG' WHEN 'com.plimo.color' THEN 'COLOR' WHEN "
                    "'public.svg-image' THEN 'SVG' WHEN 'public.jpeg' THEN 'JPG' ELSE s.\"type\" END"},
                   {"sourceKitID", "(SELECT g.\"kitID\" FROM source.\"Group\" g WHERE g.\"pk\" = s.\"group\")"},
                   {"fileHash", "''"},
                   {"isFileNew", "s.\"lastSync\" IS NULL"},
                   {"scope",
                    "(SELECT k.\"scope\" FROM source.\"Group\" g JOIN source.\"Kit\" k ON k.\"pk\" = g.\"kit\" WHERE "
                    "g.\"pk\" = s.\"group\")"}}},
                 {"Item",
                  "AssetType",
                  "s.\"entity\" = 'CatalogAsset'",
                  {{"entity", "'CatalogItem'"},
                   {"assetID", "s.\"id\""},
                   {"kitID", "(SELECT g.\"kitID\" FROM source.\"Group\" g WHERE g.\"pk\" = s.\"group\")"},
                   {"kit", "(SELECT g.\"kit\" FROM source.\"Group\" g WHERE g.\"pk\" = s.\"group\")"},
                   {"type", "'asset'"},
                   {"displaySize", "0"},
                   {"hasUpdates", "s.\"lastSync\" IS NULL"},
                   {"asset", "s.\"pk\""}}}});
    case 17:
        // A kit becomes its version and, as its space sees it, a ScopeKit; groups
        // become sections; catalog assets and items keep apart.
        return {
            {"Scope", "Scope", "", {}},
            {"Account", "Account", "", {}},
            {"ScopeMember", "ScopeMember", "", {}},
            {"KitVersion",
             "Kit",
             "s.\"entity\" = 'CatalogKit'",
             {{"entity", "'KitVersion'"},
              {"kitID", "s.\"id\""},
              {"scopeID", "(SELECT sc.\"id\" FROM source.\"Scope\" sc WHERE sc.\"pk\" = s.\"scope\")"},
              {"installStatus", "'new'"},
              {"versionIdentifier", "'0.0'"},
              {"storeStatus", "'inactive'"}}},
            {"ScopeKit",
             "Kit",
             "s.\"entity\" = 'CatalogKit'",
             {{"entity", "'ScopeKit'"},
              {"kitID", "s.\"id\""},
              {"accessStatus", "s.\"joinStatus\""},
              {"accessRole", "s.\"role\""},
              {"accessUpdatedAt", "s.\"permissions_updatedAt\""},
              {"useVersion", "0"},
              {"status", "CASE s.\"status\" WHEN 'active' THEN 'active' ELSE 'deleted' END"},
              {"scope", "s.\"scope\""}}},
            {"KitMember", "KitMember", "s.\"kit\" IS NOT NULL", {}},
            {"Section", "Group", "s.\"entity\" = 'CatalogGroup'", {{"entity", "'Section'"}, {"version", "s.\"kit\""}}},
            {"Asset", "AssetType", "s.\"entity\" = 'CatalogAsset'", {{"entity", "'Asset'"}}},
            {"Item",
             "Item",
             "s.\"entity\" = 'CatalogItem'",
             {{"entity", "'Item'"},
              {"sectionID", "s.\"groupID\""},
              {"version", "s.\"kit\""},
              {"section", "s.\"group\""}}},
            {"Color", "Color", "", {}},
            {"AssetMeta", "AssetMeta", "", {}},
            {"Meta", "Meta", "", {}}};
    case 20:
        // The store's own schema; a meta entry's value is its text value.
        return sameTables(db, {{"AssetMeta", "AssetMeta", "", {{"stringValue", "s.\"value\""}}}});
    default: return sameTables(db);
    }
}

void fillTable(sqlite3* db, const TableFill& fill) {
    const std::vector<std::string> from =
        texts(db, "SELECT name FROM pragma_table_info('" + fill.from + "', 'source')");
    const std::set<std::string> sourceColumns(from.begin(), from.end());
    std::string columns;
    std::string values;
    for (const std::string& column : texts(db, "SELECT name FROM pragma_table_info('" + fill.table + "', 'main')")) {
        std::string value;
        if (const auto given = fill.values.find(column); given != fill.values.end()) {
            value = given->second;
        } else if (sourceColumns.contains(column)) {
            value = "s." + quoteIdentifier(column);
        } else if (column == "row_version") {
            value = "1";
        } else {
            continue;
        }
        columns += (columns.empty() ? "" : ", ") + quoteIdentifier(column);
        values += (values.empty() ? "" : ", ") + value;
    }
    exec(db, "INSERT INTO main." + quoteIdentifier(fill.table) + " (" + columns + ") SELECT " + values +
                 " FROM source." + quoteIdentifier(fill.from) + " s" +
                 (fill.where.empty() ? "" : " WHERE " + fill.where));
}

// The rows of each table of `db`'s main schema.
std::map<std::string, long> tableRows(sqlite3* db) {
    std::map<std::string, long> rows;
    for (const std::string& table : texts(db, "SELECT name FROM main.sqlite_master WHERE type = 'table'")) {
        if (table == "key_counter" || table == "store_identity") {
            continue;
        }
        const std::vector<std::string> count = texts(db, "SELECT count(*) FROM main." + quoteIdentifier(table));
        if (const long n = std::stol(count.front()); n > 0) {
            rows[table] = n;
        }
    }
    return rows;
}

// Runs every step as bare SQLite, each into a file of its own; with `rowsOfSteps`,
// the rows each step wrote, by version and table.
[[gnu::noinline]] void bareRun(std::map<int, std::map<std::string, long>>* rowsOfSteps = nullptr) {
    fs::path previous = sourceStore();
    for (int version = kFirstVersion + 1; version <= kLastVersion; ++version) {
        const fs::path next = stepFile(version);
        // The empty schema of the next version, as the chain writes it.
        writeGraphStore(ObjectGraph(legacyModel(version)), next);
        sqlite3* db = nullptr;
        sqlite3_open(next.c_str(), &db);
        bench::applyStoreSettings(db);
        exec(db, "ATTACH DATABASE '" + previous.string() + "' AS source");
        exec(db, "BEGIN");
        for (const TableFill& fill : stepFills(db, version)) {
            fillTable(db, fill);
        }
        exec(db, "COMMIT");
        if (rowsOfSteps != nullptr) {
            (*rowsOfSteps)[version] = tableRows(db);
        }
        exec(db, "DETACH DATABASE source");
        sqlite3_close(db);
        previous = next;
    }
}

// --- Our side

struct Chain {
    Chain() { registerModelMigrations(versions, steps, policies); }

    ModelVersionRegistry versions;  // the current model
    MigrationStepRegistry steps;
    MigrationPolicyRegistry policies;
};

Chain& chain() {
    static Chain made;
    return made;
}

const fs::path& chainFolder() {
    static const fs::path folder = bench::benchFolder() / "chain";
    return folder;
}

fs::path chainStore() { return chainFolder() / "user_42.sqlite"; }

void prepareChainStore() {
    fs::remove_all(chainFolder());
    fs::create_directories(chainFolder());
    fs::copy_file(sourceStore(), chainStore());
}

[[gnu::noinline]] void oursRun() {
    const MigrationDriver driver(chain().versions.versions(), chain().steps);
    driver.migrateStore(chainStore(), chain().versions.versions(), "42");
}

// The objects each step makes, by version and table, with the steps run on graphs
// one after the other as the driver runs them.
std::map<int, std::map<std::string, long>> chainRows() {
    std::map<int, std::map<std::string, long>> rows;
    std::unique_ptr<ObjectGraph> graph = readGraphStore(legacyModel(kFirstVersion), sourceStore());
    for (int version = kFirstVersion + 1; version <= kLastVersion; ++version) {
        std::shared_ptr<const MigrationStep> step = chain().steps.step(version - 1, version);
        if (!step) {
            step = chain().steps.inferrer()(version - 1, version);
        }
        MigrationManager manager(version - 1, version);
        manager.setUserInfoValue(std::string("42"), "userID");
        std::unique_ptr<ObjectGraph> made =
            dynamic_cast<const GraphMigrationStep&>(*step).migrateGraph(*graph, manager);
        for (const GraphObject* object : made->allObjects()) {
            if (!object->isDeleted()) {
                ++rows[version][object->entity().root().name()];
            }
        }
        if (version < kLastVersion) {
            settleAsStored(*made);
        }
        graph = std::move(made);
    }
    return rows;
}

// The first difference between the rows of the two sides, or "".
std::string rowsDiffer(const std::map<int, std::map<std::string, long>>& ours,
                       const std::map<int, std::map<std::string, long>>& bare) {
    for (const auto& [version, tables] : ours) {
        const auto found = bare.find(version);
        const std::map<std::string, long> none;
        const std::map<std::string, long>& bareTables = found == bare.end() ? none : found->second;
        std::set<std::string> names;
        for (const auto& [table, rows] : tables) {
            names.insert(table);
        }
        for (const auto& [table, rows] : bareTables) {
            names.insert(table);
        }
        for (const std::string& table : names) {
            const long oursRows = tables.contains(table) ? tables.at(table) : 0;
            const long bareRows = bareTables.contains(table) ? bareTables.at(table) : 0;
            if (oursRows != bareRows) {
                return "version " + std::to_string(version) + " table " + table + ": " + std::to_string(oursRows) +
                       " rows by the chain, " + std::to_string(bareRows) + " bare";
            }
        }
    }
    return "";
}

long totalRows(const std::map<int, std::map<std::string, long>>& steps) {
    long total = 0;
    for (const auto& [version, tables] : steps) {
        for (const auto& [table, rows] : tables) {
            total += rows;
        }
    }
    return total;
}

void BM_ChainAgainstStreamingCopy(benchmark::State& state) {
    sourceStore();
    std::map<int, std::map<std::string, long>> bareRows;
    removeBareFiles();
    bareRun(&bareRows);
    const std::map<int, std::map<std::string, long>> oursRows = chainRows();
    if (const std::string difference = rowsDiffer(oursRows, bareRows); !difference.empty()) {
        state.SkipWithError(("the bare side writes other rows than the chain: " + difference).c_str());
        return;
    }
    bench::Measurement ours;
    bench::Measurement bare;
    bench::RunRatios ratios;
    std::vector<double> oursPeaks;
    std::vector<double> barePeaks;
    int runs = 0;
    for (auto _ : state) {
        bench::Measurement oursOne;
        bench::Measurement bareOne;
        bench::inTurns(
            runs,
            [&] {
                prepareChainStore();
                oursOne = bench::measureFromTrimmedHeap([] { oursRun(); });
            },
            [&] {
                removeBareFiles();
                bareOne = bench::measureFromTrimmedHeap([] { bareRun(); });
            });
        bench::add(ours, oursOne);
        bench::add(bare, bareOne);
        ratios.add(oursOne, bareOne);
        oursPeaks.push_back(oursOne.peakGrowthMB);
        barePeaks.push_back(bareOne.peakGrowthMB);
        ++runs;
    }
    bench::reportRatios(state, ours, bare, runs);
    bench::reportSpread(state, ratios);
    state.counters["ours_cpu_ms"] = ours.cpuSeconds / runs * 1000;
    state.counters["bare_cpu_ms"] = bare.cpuSeconds / runs * 1000;
    state.counters["ours_peak_MB"] = bench::median(oursPeaks);
    state.counters["bare_peak_MB"] = bench::median(barePeaks);
    state.counters["peak_ratio"] =
        bench::median(barePeaks) > 0 ? bench::median(oursPeaks) / bench::median(barePeaks) : 0;
    state.counters["rows"] = static_cast<double>(totalRows(bareRows));
}
BENCHMARK(BM_ChainAgainstStreamingCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
