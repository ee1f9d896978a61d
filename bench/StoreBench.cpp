// The object store against the same work done with raw sqlite3 prepared statements,
// on the same schema and with the store's connection settings, in one run. Each
// Store* benchmark has a Raw* twin; the ratio of their times is the store's own
// overhead:
//   InsertItems        10,000 new items written in one save (target: within 2x)
//   FetchSection       the 5,000 items of one section of a 50,000-item store,
//                      sorted by display order, read whole (target: within 2x)
//   CountPredicate     a three-condition count over 50,000 rows (target: within 1.5x)
//   FetchWithUnsaved   the same fetch while 1,000 unsaved items sit in the section
//   MergeSave          merging another context's save of 1,000 changed items (the raw
//                      twin re-reads those 1,000 rows by key, as a refresh would)
//   LookUpByIDWithUnsaved/N  one item looked up by its id while N unsaved items sit
//                      in the context (1,000 and 10,000: the time per look-up at
//                      10,000 stays within 1.2x of the time at 1,000)
//   Insert100kLoadedSection/L  100,000 items inserted into a section, in one save,
//                      with its items not loaded (L=0) and loaded (L=1): the two stay
//                      close. Reports the peak memory per item beside its raw twin's,
//                      and what an item holds before the save begins, as resident
//                      memory and as heap handed out (run each case
//                      in a process of its own, as each reuses the heap the previous
//                      one freed: --benchmark_filter='StoreInsert100kLoadedSection/0')
//   OpenChecked/MiB    a closed store of about 4, 15 and 64 MiB opened as a session
//                      opens it: its header and contents checked (every page up to
//                      16 MiB), then opened; StoreOpen/MiB the same open unchecked,
//                      RawOpen/MiB bare sqlite3 opening the file and reading its schema
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "bench/support/BenchFolder.hpp"
#include "bench/support/RawSqlite.hpp"

namespace {

using plimo::FetchRequest;
using plimo::ObjectContext;
using plimo::PersistentStore;
using plimo::Value;

constexpr int kInsertCount = 10'000;
constexpr int kSections = 10;
constexpr int kItemsPerSection = 5'000;

using plimo::bench::benchFolder;
using plimo::bench::bindStableText;
using plimo::bench::openRaw;
using plimo::bench::removeStoreFiles;

const std::vector<std::string>& ids() {
    static const std::vector<std::string> made = [] {
        std::vector<std::string> list;
        for (int i = 0; i < kSections * kItemsPerSection + kInsertCount; ++i) {
            char text[40];
            std::snprintf(text, sizeof text, "1B4E28BA-2FA1-11D2-883F-%012d", i);
            list.emplace_back(text);
        }
        return list;
    }();
    return made;
}

const plimo::Date kCreated = plimo::dateFromMicroseconds(1'600'000'000'000'000);

// A new, empty store file of the current model; its section 1 and version 1 exist.
std::filesystem::path freshStore(const std::string& name) {
    const auto path = benchFolder() / name;
    removeStoreFiles(path);
    (void)PersistentStore::open(plimo::currentModel(), path);
    sqlite3* db = openRaw(path);
    sqlite3_exec(
        db,
        "INSERT INTO \"KitVersion\" (\"pk\", \"row_version\", \"kitID\", \"versionNumber\") VALUES (1, 1, 'K1', 0);"
        "INSERT INTO \"key_counter\" VALUES ('KitVersion', 1);",
        nullptr, nullptr, nullptr);
    std::string sections;
    for (int s = 1; s <= kSections; ++s) {
        sections += "INSERT INTO \"Section\" (\"pk\", \"row_version\", \"id\", \"kitID\", \"version\") VALUES (" +
                    std::to_string(s) + ", 1, 'S" + std::to_string(s) + "', 'K1', 1);";
    }
    sections += "INSERT INTO \"key_counter\" VALUES ('Section', " + std::to_string(kSections) + ");";
    sqlite3_exec(db, sections.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return path;
}

const char* kInsertSql =
    "INSERT INTO \"Item\" (\"pk\", \"row_version\", \"id\", \"kitID\", \"versionNumber\", \"sectionID\", \"status\", "
    "\"createdBy\", \"createdAt\", \"updatedAt\", \"hasUpdates\", \"syncError\", \"type\", \"displayOrder\", "
    "\"displaySize\", \"version\", \"section\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Writes `count` items into `section` with raw statements, keys from `firstKey`,
// every value bound as the store binds it.
void rawInsert(sqlite3* db, int firstKey, int count, int section, const std::vector<std::string>& idList = ids()) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, kInsertSql, -1, &insert, nullptr);
    const std::string sectionID = "S" + std::to_string(section);
    const std::string kit = "K1";
    const std::string active = "active";
    const std::string creator = "U1";
    const std::string asset = "asset";
    for (int i = 0; i < count; ++i) {
        sqlite3_bind_int64(insert, 1, firstKey + i + 1);
        sqlite3_bind_int64(insert, 2, 1);
        bindStableText(insert, 3, idList[static_cast<std::size_t>(firstKey + i)]);
        bindStableText(insert, 4, kit);
        sqlite3_bind_int64(insert, 5, 0);
        bindStableText(insert, 6, sectionID);
        bindStableText(insert, 7, active);
        bindStableText(insert, 8, creator);
        sqlite3_bind_int64(insert, 9, plimo::toMicroseconds(kCreated) + i);
        sqlite3_bind_int64(insert, 10, plimo::toMicroseconds(kCreated) + i);
        sqlite3_bind_int64(insert, 11, 1);
        sqlite3_bind_int64(insert, 12, 0);
        bindStableText(insert, 13, asset);
        sqlite3_bind_double(insert, 14, static_cast<double>((i * 7919) % count));
        sqlite3_bind_int64(insert, 15, 2);
        sqlite3_bind_int64(insert, 16, 1);
        sqlite3_bind_int64(insert, 17, section);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The 50,000-item store shared by the read benchmarks, made once.
const std::filesystem::path& bigStore() {
    static const std::filesystem::path path = [] {
        const auto made = freshStore("big.sqlite");
        sqlite3* db = openRaw(made);
        for (int s = 0; s < kSections; ++s) {
            rawInsert(db, s * kItemsPerSection, kItemsPerSection, s + 1);
        }
        const std::string keys = "INSERT OR REPLACE INTO \"key_counter\" VALUES ('Item', " +
                                 std::to_string(kSections * kItemsPerSection) + ")";
        sqlite3_exec(db, keys.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        return made;
    }();
    return path;
}

std::shared_ptr<ObjectContext> contextOn(const std::shared_ptr<PersistentStore>& store) {
    return ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue, "StoreBench");
}

// --- Insert 10,000 items in one save

void RawInsertItems(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = freshStore("raw-insert.sqlite");
        sqlite3* db = openRaw(path);
        state.ResumeTiming();
        rawInsert(db, 0, kInsertCount, 1);
        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInsertCount);
}

// Inserts `count` items into `section` of `version`, every value set as a reader sets it.
// Never inlined, so that a profiler can count its instructions apart from the save's.
[[gnu::noinline]] void insertItems(ObjectContext& context, const std::vector<std::string>& idList, int count,
                                   const std::shared_ptr<plimo::ManagedObject>& version,
                                   const std::shared_ptr<plimo::ManagedObject>& section) {
    for (int i = 0; i < count; ++i) {
        auto item = context.insertNewObject("Item");
        item->setValue("id", idList[static_cast<std::size_t>(i)]);
        item->setValue("kitID", "K1");
        item->setValue("versionNumber", 0);
        item->setValue("sectionID", "S1");
        item->setValue("status", "active");
        item->setValue("createdBy", "U1");
        item->setValue("createdAt", kCreated + std::chrono::microseconds(i));
        item->setValue("updatedAt", kCreated + std::chrono::microseconds(i));
        item->setValue("hasUpdates", true);
        item->setValue("type", "asset");
        item->setValue("displayOrder", static_cast<double>((i * 7919) % count));
        item->setValue("displaySize", 2);
        item->setObject("version", version);
        item->setObject("section", section);
    }
}

void StoreInsertItems(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto store = PersistentStore::open(plimo::currentModel(), freshStore("store-insert.sqlite"));
        auto context = contextOn(store);
        const auto section = context->fetch(FetchRequest("Section", plimo::equal("id", "S1"))).front();
        const auto version = context->fetch(FetchRequest("KitVersion")).front();
        state.ResumeTiming();
        insertItems(*context, ids(), kInsertCount, version, section);
        context->save();
        state.PauseTiming();
        context.reset();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInsertCount);
}

// --- Fetch the 5,000 items of one section, sorted

// What the store materialises of a row, read the way an object would be.
struct RawItem {
    std::int64_t key = 0;
    std::int64_t version = 0;
    std::vector<std::optional<std::string>> texts;
    std::vector<std::optional<double>> numbers;
};

std::vector<RawItem> rawFetchSection(sqlite3* db, sqlite3_stmt* select, int section) {
    std::vector<RawItem> items;
    sqlite3_bind_int64(select, 1, section);
    const int columns = sqlite3_column_count(select);
    while (sqlite3_step(select) == SQLITE_ROW) {
        RawItem item;
        item.texts.reserve(static_cast<std::size_t>(columns));
        item.numbers.reserve(static_cast<std::size_t>(columns));
        item.key = sqlite3_column_int64(select, 0);
        item.version = sqlite3_column_int64(select, 1);
        for (int c = 2; c < columns; ++c) {
            switch (sqlite3_column_type(select, c)) {
            case SQLITE_TEXT:
                item.texts.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, c)),
                                                    static_cast<std::size_t>(sqlite3_column_bytes(select, c))));
                break;
            case SQLITE_NULL: item.texts.emplace_back(); break;
            default: item.numbers.emplace_back(sqlite3_column_double(select, c)); break;
            }
        }
        items.push_back(std::move(item));
    }
    sqlite3_reset(select);
    (void)db;
    return items;
}

std::string itemColumns() {
    const auto store = PersistentStore::openInMemory(plimo::currentModel());
    return store->sql(store->model().entityNamed("Item").index()).selectColumns;
}

void RawFetchSection(benchmark::State& state) {
    sqlite3* db = openRaw(bigStore());
    sqlite3_stmt* select = nullptr;
    const std::string sql =
        "SELECT " + itemColumns() + " FROM \"Item\" t0 WHERE t0.\"section\" = ? ORDER BY t0.\"displayOrder\" ASC";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
    std::size_t found = 0;
    for (auto _ : state) {
        auto items = rawFetchSection(db, select, 3);
        found = items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = static_cast<double>(found);
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    state.SetItemsProcessed(state.iterations() * kItemsPerSection);
}

FetchRequest sectionRequest(const PersistentStore& store) {
    const auto& section = store.model().entityNamed("Section");
    FetchRequest request("Item", plimo::equal("section", plimo::ObjectID(store.identifier(), section.index(), 3)));
    request.sortDescriptors = {{"displayOrder", true}};
    return request;
}

void StoreFetchSection(benchmark::State& state) {
    auto store = PersistentStore::open(plimo::currentModel(), bigStore());
    auto context = contextOn(store);
    const FetchRequest request = sectionRequest(*store);
    std::size_t found = 0;
    for (auto _ : state) {
        auto items = context->fetch(request);
        found = items.size();
        benchmark::DoNotOptimize(items);
        // The next fetch makes every object afresh; freeing them is timed, as the
        // raw twin's freeing of its rows is.
        items.clear();
        context->reset();
    }
    state.counters["items"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * kItemsPerSection);
}

// --- Count with a predicate over 50,000 rows

void RawCountPredicate(benchmark::State& state) {
    sqlite3* db = openRaw(bigStore());
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT count(*) FROM \"Item\" WHERE \"status\" = ? AND \"displayOrder\" > ? AND \"kitID\" = ?",
                       -1, &count, nullptr);
    std::int64_t total = 0;
    for (auto _ : state) {
        sqlite3_bind_text(count, 1, "active", -1, SQLITE_STATIC);
        sqlite3_bind_double(count, 2, 100.0);
        sqlite3_bind_text(count, 3, "K1", -1, SQLITE_STATIC);
        sqlite3_step(count);
        total = sqlite3_column_int64(count, 0);
        sqlite3_reset(count);
        benchmark::DoNotOptimize(total);
    }
    sqlite3_finalize(count);
    sqlite3_close_v2(db);
    state.counters["matches"] = static_cast<double>(total);
}

void StoreCountPredicate(benchmark::State& state) {
    auto store = PersistentStore::open(plimo::currentModel(), bigStore());
    auto context = contextOn(store);
    const FetchRequest request("Item", plimo::equal("status", "active") && plimo::greater("displayOrder", 100.0) &&
                                           plimo::equal("kitID", "K1"));
    std::size_t total = 0;
    for (auto _ : state) {
        total = context->count(request);
        benchmark::DoNotOptimize(total);
    }
    state.counters["matches"] = static_cast<double>(total);
}

// --- The section fetch with 1,000 unsaved inserts in it

void StoreFetchWithUnsaved(benchmark::State& state) {
    auto store = PersistentStore::open(plimo::currentModel(), bigStore());
    auto context = contextOn(store);
    const FetchRequest request = sectionRequest(*store);
    const auto section = context->existingObject(*request.predicate->node().value.objectID());
    for (int i = 0; i < 1'000; ++i) {
        auto item = context->insertNewObject("Item");
        item->setValue("displayOrder", static_cast<double>(i * 5));
        item->setObject("section", section);
    }
    std::size_t found = 0;
    for (auto _ : state) {
        auto items = context->fetch(request);
        found = items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(found));
}

// --- Merging a save of 1,000 changed objects

void RawRereadChanged(benchmark::State& state) {
    sqlite3* db = openRaw(bigStore());
    sqlite3_stmt* select = nullptr;
    const std::string sql = "SELECT " + itemColumns() + " FROM \"Item\" t0 WHERE t0.\"pk\" = ?";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
    for (auto _ : state) {
        std::vector<RawItem> rows;
        for (int key = 1; key <= 1'000; ++key) {
            auto row = rawFetchSection(db, select, key);
            rows.insert(rows.end(), row.begin(), row.end());
        }
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
}

void StoreMergeSave(benchmark::State& state) {
    const auto path = benchFolder() / "merge.sqlite";
    std::filesystem::copy_file(bigStore(), path, std::filesystem::copy_options::overwrite_existing);
    auto store = PersistentStore::open(plimo::currentModel(), path);
    auto writer = contextOn(store);
    auto reader = contextOn(store);
    FetchRequest request("Item");
    request.fetchLimit = 1'000;
    auto written = writer->fetch(request);
    auto registered = reader->fetch(request);
    plimo::SaveNotification saved;
    auto token = writer->onDidSave([&](const plimo::SaveNotification& notification) { saved = notification; });
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (const auto& item : written) {
            item->setValue("content", "round " + std::to_string(round));
            item->setValue("displaySize", round);
        }
        writer->save();
        state.ResumeTiming();
        reader->mergeChanges(saved);
    }
    state.SetItemsProcessed(state.iterations() * 1'000);
}

// --- Look-ups by id among many unsaved items

void StoreLookUpByIDWithUnsaved(benchmark::State& state) {
    auto store = PersistentStore::open(plimo::currentModel(), bigStore());
    auto context = contextOn(store);
    const auto unsaved = static_cast<std::size_t>(state.range(0));
    const std::size_t first = kSections * kItemsPerSection;  // ids the saved rows do not use
    for (std::size_t i = 0; i < unsaved; ++i) {
        auto item = context->insertNewObject("Item");
        item->setValue("id", ids()[first + i]);
        item->setValue("kitID", "K1");
        item->setValue("versionNumber", 0);
    }
    std::size_t next = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const std::string& id = ids()[first + (next++ * 7919) % unsaved];
        const auto items = context->fetch(FetchRequest("Item", plimo::equal("id", id)));
        found += items.size();
        benchmark::DoNotOptimize(items);
    }
    if (found != static_cast<std::size_t>(state.iterations())) {
        state.SkipWithError("a look-up missed its item");
    }
}

// --- 100,000 inserts into a loaded section, with the peak memory they take

// A size in bytes that the kernel reports of this process ("VmRSS:", "VmHWM:").
std::int64_t statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stoll(line.substr(field.size())) * 1024;
        }
    }
    return 0;
}

std::int64_t residentBytes() { return statusBytes("VmRSS:"); }
// The peak resident size since the last resetPeak().
std::int64_t peakBytes() { return statusBytes("VmHWM:"); }

// The bytes the C heap has handed out and not taken back: what the objects hold
// themselves, without the pages the allocator keeps around them.
std::int64_t heapBytes() { return static_cast<std::int64_t>(mallinfo2().uordblks); }

// Starts the peak afresh at the current resident size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

constexpr int kManyInserts = 100'000;

const std::vector<std::string>& manyIDs() {
    static const std::vector<std::string> made = [] {
        std::vector<std::string> list;
        for (int i = 0; i < kManyInserts; ++i) {
            char text[40];
            std::snprintf(text, sizeof text, "5C7E1A2B-3D4F-11D2-883F-%012d", i);
            list.emplace_back(text);
        }
        return list;
    }();
    return made;
}

void RawInsert100k(benchmark::State& state) {
    std::int64_t grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = freshStore("raw-many.sqlite");
        sqlite3* db = openRaw(path);
        (void)manyIDs();  // the ids the items take are the benchmark's, made before the measure
        resetPeak();
        const std::int64_t before = residentBytes();
        state.ResumeTiming();
        rawInsert(db, 0, kManyInserts, 1, manyIDs());
        state.PauseTiming();
        grown = peakBytes() - before;
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    state.counters["peakBytesPerItem"] = static_cast<double>(grown) / kManyInserts;
    state.SetItemsProcessed(state.iterations() * kManyInserts);
}

void StoreInsert100kLoadedSection(benchmark::State& state) {
    std::int64_t grown = 0;
    std::int64_t unsaved = 0;  // what the unsaved items hold before the save begins
    std::int64_t unsavedHeap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = PersistentStore::open(plimo::currentModel(), freshStore("store-many.sqlite"));
        auto context = contextOn(store);
        const auto section = context->fetch(FetchRequest("Section", plimo::equal("id", "S1"))).front();
        const auto version = context->fetch(FetchRequest("KitVersion")).front();
        if (state.range(0) == 1) {
            (void)section->objects("items");  // loaded: every insert now joins a loaded to-many
        }
        (void)manyIDs();
        resetPeak();
        const std::int64_t before = residentBytes();
        const std::int64_t heapBefore = heapBytes();
        state.ResumeTiming();
        insertItems(*context, manyIDs(), kManyInserts, version, section);
        state.PauseTiming();
        unsaved = residentBytes() - before;
        unsavedHeap = heapBytes() - heapBefore;
        state.ResumeTiming();
        context->save();
        state.PauseTiming();
        grown = peakBytes() - before;
        context.reset();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["peakBytesPerItem"] = static_cast<double>(grown) / kManyInserts;
    state.counters["unsavedBytesPerItem"] = static_cast<double>(unsaved) / kManyInserts;
    state.counters["unsavedHeapBytesPerItem"] = static_cast<double>(unsavedHeap) / kManyInserts;
    state.SetItemsProcessed(state.iterations() * kManyInserts);
}

// A closed store of about `mebibytes` MiB of items (about a kilobyte each), made once per size.
std::filesystem::path storeOfSize(std::int64_t mebibytes) {
    static std::map<std::int64_t, std::filesystem::path> made;
    if (const auto found = made.find(mebibytes); found != made.end()) {
        return found->second;
    }
    const auto path = benchFolder() / ("sized-" + std::to_string(mebibytes) + ".sqlite");
    made[mebibytes] = path;
    removeStoreFiles(path);
    (void)PersistentStore::open(plimo::currentModel(), path);
    sqlite3* db = openRaw(path);
    const std::string fill =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(mebibytes * 1000) +
        ") INSERT INTO \"Item\" (\"pk\", \"row_version\", \"id\", \"kitID\") SELECT i, 1, 'I' || i, "
        "printf('%0300d', i) FROM n";
    sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return path;
}

void OpenChecked(benchmark::State& state) {
    const auto path = storeOfSize(state.range(0));
    for (auto _ : state) {
        PersistentStore::checkStoreFile(path);
        PersistentStore::checkStoreContents(path);
        auto store = PersistentStore::open(plimo::currentModel(), path);
        benchmark::DoNotOptimize(store);
    }
    state.counters["MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
}

void StoreOpen(benchmark::State& state) {
    const auto path = storeOfSize(state.range(0));
    for (auto _ : state) {
        auto store = PersistentStore::open(plimo::currentModel(), path);
        benchmark::DoNotOptimize(store);
    }
}

void RawOpen(benchmark::State& state) {
    const auto path = storeOfSize(state.range(0));
    for (auto _ : state) {
        sqlite3* db = openRaw(path);
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
}

BENCHMARK(RawInsertItems)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(StoreInsertItems)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RawFetchSection)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(StoreFetchSection)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RawCountPredicate)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(StoreCountPredicate)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(StoreFetchWithUnsaved)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RawRereadChanged)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(StoreMergeSave)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(StoreLookUpByIDWithUnsaved)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(RawOpen)->Arg(4)->Arg(15)->Arg(64)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(StoreOpen)
    ->Arg(4)
    ->Arg(15)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(OpenChecked)
    ->Arg(4)
    ->Arg(15)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(RawInsert100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(StoreInsert100kLoadedSection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
