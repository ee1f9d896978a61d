// Asset creation against the bare work it stands on, in one program.
//
// CreateFromFiles: 1,000 file import items (small PNG files, examined before the
// clock starts) become assets with Asset::create() and their items with
// createItem(), saved once, against bare file copies into the asset folder plus
// raw sqlite3 inserts of the same asset and item rows in one transaction. Our files
// are written durably (a temporary file flushed to disk, renamed into place, the
// folder flushed), so a third side makes the bare copies the same durable way and
// gives the ratio against that too. Each iteration runs every side on a fresh store
// and an empty asset folder; the counters give each side's mean time and the ratios
// (ours / bare, ours / durable bare).
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageEncoder.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

#include "bench/support/BenchFolder.hpp"
#include "bench/support/Measure.hpp"
#include "bench/support/RawSqlite.hpp"

namespace {

namespace fs = std::filesystem;
using plimo::bench::benchFolder;
using plimo::bench::bindCopiedText;
using plimo::bench::execChecked;
using plimo::bench::measure;
using plimo::bench::Measurement;
using plimo::bench::prepareChecked;
using plimo::bench::removeStoreFiles;
using plimo::bench::stepChecked;

constexpr int kFiles = 1000;

// A 32 x 32 PNG of noise seeded by `seed`, so every file has its own digest.
std::vector<std::uint8_t> pngFile(int seed) {
    std::vector<std::uint8_t> pixels(32 * 32 * 4);
    std::uint32_t state = static_cast<std::uint32_t>(seed) * 2654435761U + 1;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        state = state * 1664525U + 1013904223U;
        pixels[i] = static_cast<std::uint8_t>(state >> 24);
        pixels[i + 1] = static_cast<std::uint8_t>(state >> 16);
        pixels[i + 2] = static_cast<std::uint8_t>(state >> 8);
        pixels[i + 3] = 0xff;  // opaque, so the premultiplied values are the colours
    }
    return *plimo::encodeImage(plimo::Image(32, 32, std::move(pixels)), plimo::ImageFileType::png);
}

struct Fixture {
    Fixture() {
        setenv("XDG_DATA_HOME", (benchFolder() / "data").c_str(), 1);
        plimo::Config::setup(plimo::Config(
            plimo::Config::Service::local(),
            {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1}, "bench"));
        assets = plimo::Config::current()->assetDirectory();
        const fs::path sources = benchFolder() / "sources";
        fs::create_directories(sources);
        for (int i = 0; i < kFiles; ++i) {
            const fs::path path = sources / ("logo-" + std::to_string(i) + ".png");
            const std::vector<std::uint8_t> bytes = pngFile(i);
            FILE* file = std::fopen(path.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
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

// A plain copy of `from` to `to`.
void plainCopy(const fs::path& from, const fs::path& to) { fs::copy_file(from, to); }

// Flushes the file or folder at `path` to disk.
void flush(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        throw fs::filesystem_error("cannot flush", path, std::error_code(errno, std::generic_category()));
    }
    ::close(fd);
}

// A copy that survives a crash whole or not at all: a flushed temporary file renamed
// into place, then the folder flushed.
void durableCopy(const fs::path& from, const fs::path& to) {
    const fs::path temporary = to.parent_path() / ("." + to.filename().string() + ".part");
    fs::copy_file(from, temporary);
    flush(temporary, O_RDONLY);
    fs::rename(temporary, to);
    flush(to.parent_path(), O_RDONLY | O_DIRECTORY);
}

Measurement ours(const fs::path& storePath) {
    auto store = plimo::PersistentStore::open(plimo::currentModel(), storePath);
    auto context = plimo::ObjectContext::make(store, plimo::ObjectContext::ConcurrencyType::mainQueue, "bench");
    auto version = plimo::KitVersion::fetch("K1", 0, context.get());
    return measure([&] {
        for (const auto& item : fixture().items) {
            plimo::Asset::create(*item, *version)->createItem(*version);
        }
        context->save();
    });
}

Measurement bare(const fs::path& storePath, void (*copy)(const fs::path&, const fs::path&)) {
    sqlite3* db = plimo::bench::openRaw(storePath);
    const Measurement measured = measure([&] {
        sqlite3_stmt* asset = prepareChecked(
            db,
            "INSERT INTO \"Asset\" (\"row_version\", \"id\", \"scopeID\", \"type\", \"name\", \"keywords\", "
            "\"createdBy\", \"fileHash\", \"fileSize\", \"width\", \"height\", \"createdAt\", \"updatedAt\", "
            "\"fileUpdatedAt\", \"isDownloaded\", \"isFileNew\", \"hasUpdates\", \"syncError\") "
            "VALUES (1, ?, 'S1', 'PNG', ?, '', '42', ?, ?, 1, 1, ?, ?, ?, 1, 1, 0, 0)");
        sqlite3_stmt* item = prepareChecked(
            db,
            "INSERT INTO \"Item\" (\"row_version\", \"id\", \"kitID\", \"type\", \"status\", \"assetID\", "
            "\"createdBy\", \"createdAt\", \"updatedAt\", \"hasUpdates\", \"syncError\", \"version\", \"asset\") "
            "VALUES (1, ?, 'K1', 'asset', 'active', ?, '42', ?, ?, 1, 0, 1, ?)");
        execChecked(db, "BEGIN");
        for (const auto& source : fixture().items) {
            const std::string id = plimo::newUUIDString();
            copy(*source->url(), fixture().assets / (id + ".png"));
            const std::int64_t now = 1'600'000'000'000'000;
            bindCopiedText(asset, 1, id);
            bindCopiedText(asset, 2, source->name.value_or(""));
            bindCopiedText(asset, 3, source->fileHash().value_or(""));
            sqlite3_bind_int64(asset, 4, static_cast<std::int64_t>(source->fileSize()));
            for (int column = 5; column <= 7; ++column) {
                sqlite3_bind_int64(asset, column, now);
            }
            stepChecked(db, asset);
            bindCopiedText(item, 1, plimo::newUUIDString());
            bindCopiedText(item, 2, id);
            sqlite3_bind_int64(item, 3, now);
            sqlite3_bind_int64(item, 4, now);
            sqlite3_bind_int64(item, 5, sqlite3_last_insert_rowid(db));
            stepChecked(db, item);
        }
        execChecked(db, "COMMIT");
        sqlite3_finalize(asset);
        sqlite3_finalize(item);
    });
    sqlite3_close(db);
    return measured;
}

void CreateFromFiles(benchmark::State& state) {
    Fixture& shared = fixture();
    Measurement oursTotal;
    Measurement bareTotal;
    Measurement durableTotal;
    int runs = 0;
    for (auto _ : state) {
        shared.emptyAssets();
        plimo::bench::add(oursTotal, ours(shared.freshStore("ours.sqlite")));
        shared.emptyAssets();
        plimo::bench::add(bareTotal, bare(shared.freshStore("bare.sqlite"), plainCopy));
        shared.emptyAssets();
        plimo::bench::add(durableTotal, bare(shared.freshStore("durable.sqlite"), durableCopy));
        ++runs;
    }
    state.counters["ours_ms"] = oursTotal.seconds / runs * 1000;
    state.counters["bare_ms"] = bareTotal.seconds / runs * 1000;
    state.counters["durable_bare_ms"] = durableTotal.seconds / runs * 1000;
    state.counters["time_ratio"] = bareTotal.seconds > 0 ? oursTotal.seconds / bareTotal.seconds : 0;
    state.counters["cpu_ratio"] = bareTotal.cpuSeconds > 0 ? oursTotal.cpuSeconds / bareTotal.cpuSeconds : 0;
    state.counters["durable_time_ratio"] = durableTotal.seconds > 0 ? oursTotal.seconds / durableTotal.seconds : 0;
    state.counters["durable_cpu_ratio"] =
        durableTotal.cpuSeconds > 0 ? oursTotal.cpuSeconds / durableTotal.cpuSeconds : 0;
}

BENCHMARK(CreateFromFiles)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
