// Asset creation against the bare work it stands on, in one program.
//
// CreateFromFiles: 1,000 file import items (small PNG files, examined before the
// clock starts) become assets with Asset::create() and their items with
// createItem(), saved once, against bare file copies into the asset folder plus
// raw sqlite3 inserts of the same asset and item rows in one transaction. Our files
// are made durable before the save (renamed into place unflushed, then one flush of
// the batch), so a third side makes each bare copy durable (flushed, renamed, the
// folder flushed) and gives the ratio against that too. Each iteration runs every side on a fresh store
// and an empty asset folder; the counters give each side's mean time and the ratios
// (ours / bare, ours / durable bare).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "Platform/Files/FileFlushBatch.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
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
using plimo::bench::removeStoreFiles;

constexpr int kFiles = 1000;

struct Fixture {
    Fixture() {
        plimo::bench::setUpBenchConfig();
        assets = plimo::Config::current()->assetDirectory();
        for (const fs::path& path : plimo::bench::writeNoiseSources(benchFolder() / "sources", kFiles)) {
            items.push_back(plimo::ImportItem::make(path));
        }
    }

    // A new store holding kit K1's draft.
    fs::path freshStore(const std::string& name) const {
        const fs::path path = benchFolder() / name;
        removeStoreFiles(path);
        auto store = plimo::PersistentStore::open(plimo::currentModel(), path);
        auto context = plimo::ObjectContext::make(store, plimo::ObjectContext::ConcurrencyType::mainQueue, "bench");
        auto version = context->insertNewObject<plimo::KitVersion>(plimo::KitVersion::entityName);
        version->setKitID("K1");
        version->setScopeID("S1");
        context->save();
        return path;
    }

    void emptyAssets() const {
        fs::remove_all(assets);
        fs::create_directories(assets);
    }

    fs::path assets;
    std::vector<std::shared_ptr<plimo::ImportItem>> items;
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

Measurement ours(const fs::path& storePath) {
    auto store = plimo::PersistentStore::open(plimo::currentModel(), storePath);
    auto context = plimo::ObjectContext::make(store, plimo::ObjectContext::ConcurrencyType::mainQueue, "bench");
    auto version = plimo::KitVersion::fetch("K1", 0, context.get());
    return measure([&] {
        plimo::FileFlushBatch newFiles;
        for (const auto& item : fixture().items) {
            plimo::Asset::create(*item, *version, &newFiles)->createItem(*version);
        }
        newFiles.flush();
        context->save();
    });
}

Measurement bare(const fs::path& storePath, void (*copy)(const fs::path&, const fs::path&)) {
    sqlite3* db = plimo::bench::openRaw(storePath);
    const Measurement measured = measure([&] {
        plimo::bench::RawCatalogRows rows(db);
        execChecked(db, "BEGIN");
        for (const auto& source : fixture().items) {
            const std::string id = plimo::newUUIDString();
            copy(*source->url(), fixture().assets / (id + ".png"));
            const std::int64_t now = 1'600'000'000'000'000;
            const std::int64_t row = rows.insertAsset(id, source->name.value_or(""), source->fileHash().value_or(""),
                                                      static_cast<std::int64_t>(source->fileSize()), now);
            rows.insertItem(plimo::newUUIDString(), id, row, {}, 0, now);
        }
        execChecked(db, "COMMIT");
    });
    sqlite3_close(db);
    return measured;
}

void CreateFromFiles(benchmark::State& state) { plimo::bench::compareWithBareCopies(state, fixture(), ours, bare); }

BENCHMARK(CreateFromFiles)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
