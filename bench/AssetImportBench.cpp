// Creating items from an import and moving items across kit versions, against the
// bare work they stand on, in one program.
//
// CreateAll: createAll() of a job of 500 small PNG files already resolved (so the
// run is its duplicate checks, creation into one section and the save), against
// bare file copies into the asset folder plus raw sqlite3 inserts of the same asset
// and item rows and the version's count, in one transaction; and against the same
// with each copy made durable on its own (flushed, renamed, folder flushed), where
// ours are renamed into place unflushed and flushed together before the save.
// MoveAcrossVersions: moveItems() of 1,000 asset items into a section of another
// kit version, with the save, against raw sqlite3 doing the same inserts of the new
// items and updates of the moved items (deleted), their assets' item counts and
// the counters.
// Each iteration runs both sides on fresh stores; the counters give each side's
// mean time and the ratios (ours / bare) of wall and CPU time.
// With PLIMO_BENCH_OURS_ONLY=N in the environment, CreateAll runs only our side, N
// times, each after a sync(), so that a profiler sees our creation alone and its
// flush writes back only its own files.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

#include "bench/support/BenchFolder.hpp"
#include "bench/support/DurableCopy.hpp"
#include "bench/support/InMemoryCatalog.hpp"
#include "bench/support/Measure.hpp"
#include "bench/support/NoisePNG.hpp"
#include "bench/support/RawCatalogRows.hpp"
#include "bench/support/RawSqlite.hpp"

namespace {

namespace fs = std::filesystem;
using plimo::bench::benchFolder;
using plimo::bench::execChecked;
using plimo::bench::measure;
using plimo::bench::Measurement;
using plimo::bench::RawCatalogRows;
using plimo::bench::removeStoreFiles;

constexpr int kFiles = 500;
constexpr int kMoved = 1000;
constexpr std::int64_t kNow = 1'600'000'000'000'000;

struct Fixture {
    Fixture() {
        plimo::bench::setUpBenchConfig();
        assets = plimo::Config::current()->assetDirectory();
        files = plimo::bench::writeNoiseSources(benchFolder() / "sources", kFiles);
    }

    // A new store at `name` holding the space "S1", the drafts of kits K1 and K2
    // (version rows 1 and 2) and one section in each ("A" and "B", rows 1 and 2).
    fs::path freshStore(const std::string& name) const {
        const fs::path path = benchFolder() / name;
        removeStoreFiles(path);
        auto store = plimo::PersistentStore::open(plimo::currentModel(), path);
        auto context = plimo::ObjectContext::make(store, plimo::ObjectContext::ConcurrencyType::mainQueue, "bench");
        auto scope = context->insertNewObject<plimo::Scope>(plimo::Scope::entityName);
        scope->setId("S1");
        scope->setUuid("S1");
        const char* sections[] = {"A", "B"};
        int index = 0;
        for (const char* kitID : {"K1", "K2"}) {
            auto version = context->insertNewObject<plimo::KitVersion>(plimo::KitVersion::entityName);
            version->setKitID(kitID);
            version->setScopeID("S1");
            context->save();
            auto section = context->insertNewObject<plimo::Section>(plimo::Section::entityName);
            section->setID(sections[index++]);
            section->setKitID(kitID);
            section->setVersion(version);
            context->save();
        }
        return path;
    }

    void emptyAssets() const {
        fs::remove_all(assets);
        fs::create_directories(assets);
    }

    fs::path assets;
    std::vector<fs::path> files;
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

// --- CreateAll

Measurement createAllOurs(const fs::path& storePath) {
    auto stack = plimo::ManagedObjectContext::make(storePath, plimo::ManagedObjectContext::StoreType::sqlite,
                                                   plimo::currentModel());
    auto session = std::make_shared<plimo::Session>("42", std::nullopt, stack);
    plimo::Session::setCurrent(session);
    plimo::ObjectContext& context = *session->mainMOC();
    auto section = plimo::Section::fetch("A", 0, &context);
    auto import = std::make_shared<plimo::AssetImport>(fixture().files);
    (void)import->processedItems();  // resolved before the clock starts
    bool ended = false;
    const Measurement measured = measure(
        [&] {
        import->createAll(
            section, nullptr,
            [](plimo::AssetImport&, std::int64_t, const plimo::AssetImport::ImportWarning&,
               plimo::AssetImport::Reply reply) { reply(plimo::AssetImport::ImportErrorResponse::create(), false);
        },
        [&ended](plimo::AssetImport&, const plimo::AssetImport::ProgressState& state) {
            ended = ended || state.kind == plimo::AssetImport::ProgressState::Kind::finished ||
                    state.kind == plimo::AssetImport::ProgressState::Kind::failed;
        });
    plimo::drainMainQueueUntil([&] { return ended; }, std::chrono::minutes(5));
});
plimo::Session::setCurrent(nullptr);
session->invalidate();
return measured;
}

Measurement createAllBare(const fs::path& storePath, void (*copy)(const fs::path&, const fs::path&)) {
    std::vector<std::shared_ptr<plimo::ImportItem>> items;
    for (const fs::path& file : fixture().files) {
        items.push_back(plimo::ImportItem::make(file));  // resolved before the clock starts
    }
    sqlite3* db = plimo::bench::openRaw(storePath);
    const Measurement measured = measure([&] {
        RawCatalogRows rows(db);
        execChecked(db, "BEGIN");
        double order = 0;
        for (const auto& item : items) {
            const std::string id = plimo::newUUIDString();
            copy(*item->url(), fixture().assets / (id + ".png"));
            const std::int64_t row = rows.insertAsset(id, item->name.value_or(""), item->fileHash().value_or(""),
                                                      static_cast<std::int64_t>(item->fileSize()), kNow);
            rows.insertItem(plimo::newUUIDString(), id, row, {"K1", 1, 1, "A"}, order, kNow);
            order += 10;
        }
        execChecked(db, "UPDATE \"KitVersion\" SET \"count_assets\" = \"count_assets\" + 500 WHERE rowid = 1");
        execChecked(db, "COMMIT");
    });
    sqlite3_close(db);
    return measured;
}

// --- MoveAcrossVersions

// Fills version K1's section "A" with kMoved asset items, through raw rows.
void fillSection(const fs::path& storePath) {
    sqlite3* db = plimo::bench::openRaw(storePath);
    RawCatalogRows rows(db);
    execChecked(db, "BEGIN");
    for (int i = 0; i < kMoved; ++i) {
        const std::string id = "asset-" + std::to_string(i);
        const std::int64_t row = rows.insertAsset(id, id, "hash-" + std::to_string(i), 100, kNow);
        rows.insertItem("item-" + std::to_string(i), id, row, {"K1", 1, 1, "A"}, i * 10.0, kNow);
    }
    execChecked(db, "UPDATE \"KitVersion\" SET \"count_assets\" = 1000, \"count_size\" = 100000 WHERE rowid = 1");
    execChecked(db, "UPDATE \"Section\" SET \"count_assets\" = 1000 WHERE rowid = 1");
    execChecked(db, "COMMIT");
    sqlite3_close(db);
}

Measurement moveOurs(const fs::path& storePath) {
    auto store = plimo::PersistentStore::open(plimo::currentModel(), storePath);
    auto context = plimo::ObjectContext::make(store, plimo::ObjectContext::ConcurrencyType::mainQueue, "bench");
    auto from = plimo::KitVersion::fetch("K1", 0, context.get());
    auto target = plimo::Section::fetch("B", 0, context.get());
    plimo::AssetImport job;
    job.addItems(plimo::Item::query(plimo::equal("version", from->objectID()), {}, 0, context.get()));
    return measure([&] {
        job.moveItems(*target, nullptr);
        context->save();
    });
}

Measurement moveBare(const fs::path& storePath) {
    sqlite3* db = plimo::bench::openRaw(storePath);
    const Measurement measured = measure([&] {
        RawCatalogRows rows(db);
        sqlite3_stmt* moved = plimo::bench::prepareChecked(
            db, "UPDATE \"Item\" SET \"status\" = 'deleted', \"hasUpdates\" = 1, \"updatedAt\" = ? WHERE rowid = ?");
        // The asset's item count is raised for the new item and lowered for the
        // deleted one: written once, as the store writes the changed asset.
        sqlite3_stmt* counted = plimo::bench::prepareChecked(
            db, "UPDATE \"Asset\" SET \"globalItemCount\" = ?, \"row_version\" = \"row_version\" + 1 WHERE rowid = ?");
        execChecked(db, "BEGIN");
        for (int i = 0; i < kMoved; ++i) {
            const std::string assetID = "asset-" + std::to_string(i);
            rows.insertItem(plimo::newUUIDString(), assetID, i + 1, {"K2", 2, 2, "B"}, i * 10.0, kNow);
            sqlite3_bind_int64(moved, 1, kNow);
            sqlite3_bind_int64(moved, 2, i + 1);
            plimo::bench::stepChecked(db, moved);
            sqlite3_bind_int64(counted, 1, 1);
            sqlite3_bind_int64(counted, 2, i + 1);
            plimo::bench::stepChecked(db, counted);
        }
        execChecked(db, "UPDATE \"KitVersion\" SET \"count_assets\" = 0, \"count_size\" = 0 WHERE rowid = 1");
        execChecked(db, "UPDATE \"KitVersion\" SET \"count_assets\" = 1000, \"count_size\" = 100000 WHERE rowid = 2");
        execChecked(db, "UPDATE \"Section\" SET \"count_assets\" = 0 WHERE rowid = 1");
        execChecked(db, "UPDATE \"Section\" SET \"count_assets\" = 1000 WHERE rowid = 2");
        execChecked(db, "COMMIT");
        sqlite3_finalize(moved);
        sqlite3_finalize(counted);
    });
    sqlite3_close(db);
    return measured;
}

// Our side alone, `runs` times: its mean wall and CPU time.
void createAllOursOnly(benchmark::State& state, int runs) {
    Measurement ours;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            fixture().emptyAssets();
            const fs::path store = fixture().freshStore("ours.sqlite");
            ::sync();
            plimo::bench::add(ours, createAllOurs(store));
        }
    }
    const double total = static_cast<double>(runs) * static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours.seconds / total * 1000;
    state.counters["ours_cpu_ms"] = ours.cpuSeconds / total * 1000;
}

void CreateAll(benchmark::State& state) {
    if (const char* runs = std::getenv("PLIMO_BENCH_OURS_ONLY")) {
        createAllOursOnly(state, std::max(1, std::atoi(runs)));
        return;
    }
    plimo::bench::compareWithBareCopies(state, fixture(), createAllOurs, createAllBare);
}

void MoveAcrossVersions(benchmark::State& state) {
    Fixture& shared = fixture();
    Measurement ours;
    Measurement bare;
    int runs = 0;
    for (auto _ : state) {
        const fs::path oursStore = shared.freshStore("ours.sqlite");
        fillSection(oursStore);
        plimo::bench::add(ours, moveOurs(oursStore));
        const fs::path bareStore = shared.freshStore("bare.sqlite");
        fillSection(bareStore);
        plimo::bench::add(bare, moveBare(bareStore));
        ++runs;
    }
    plimo::bench::reportRatios(state, ours, bare, runs);
}

BENCHMARK(CreateAll)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(MoveAcrossVersions)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
