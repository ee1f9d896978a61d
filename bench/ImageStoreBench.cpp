// The image store against the bare libraries and containers it stands on, in one
// program. Each iteration runs both sides, alternating, so the machine's ups and
// downs fall on both; the counters give each side's figure and their ratio
// (store / bare).
//
// ColdThumbnail: fetchThumbnail() of a 6,000 × 4,000 JPEG asset for a 200-point
// cell on a cold store (a file key never seen, so no memory or disk entry), from the
// request to the completion, against vips_thumbnail to 600 pixels, PNG encoding
// and a resize to 200 pixels. Also each side's peak memory growth (VmHWM).
// Grid: 200 requests for 200 assets whose thumbnail data is on disk, with cold
// memory caches, from the first request to the last completion, per thumbnail,
// against libvips reading and decoding the same 200 PNG files on three threads.
// MemoryHits: 1,000 exact memory hits of fetchThumbnail() against 1,000 look-ups in
// a mutex-guarded hash map holding the same entry.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include "Platform/Image/ImageEncoder.hpp"
#include "Platform/Image/ImageReader.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"

#include "bench/support/BenchFolder.hpp"
#include "bench/support/Measure.hpp"
#include "bench/support/SyntheticPhoto.hpp"

namespace {

namespace fs = std::filesystem;
using plimo::ImageRequest;
using plimo::ImageStore;

using plimo::bench::measure;
using plimo::bench::Measurement;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, vips_error_buffer());
    std::abort();
}

// The store over a catalog in the bench folder, made once.
ImageStore& benchStore() {
    static ImageStore& store = [&]() -> ImageStore& {
        plimo::Config::setup(
            plimo::Config(plimo::Config::Service::local(),
                          {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                          (plimo::bench::benchFolder() / "catalog").string()));
        return ImageStore::shared();
    }();
    return store;
}

// The benchmarks' photograph, made on first use.
const fs::path& photo() {
    static const fs::path path = [] {
        benchStore();  // starts libvips through the image layer
        const fs::path file = plimo::bench::benchFolder() / "photo.jpg";
        plimo::bench::writeSyntheticPhoto(file);
        return file;
    }();
    return path;
}

ImageRequest makeRequest(const std::string& identifier, const std::string& fileKey, plimo::Size size,
                         ImageRequest::Completion completion) {
    ImageRequest request;
    request.fileKey = fileKey;
    request.assetType = plimo::AssetType::jpg;
    request.filePath = fileKey + ".jpg";
    request.identifier = identifier;
    request.rect = {0, 0, size.width, size.height};
    request.completion = std::move(completion);
    return request;
}

// Waits for `count` final completions.
class Countdown {
public:
    explicit Countdown(std::size_t count) : left_(count) {}
    ImageRequest::Completion completion() {
        return [this](const ImageRequest&, bool isFinal, std::optional<plimo::Image> image) {
            if (!image) {
                std::fprintf(stderr, "a request ended without image\n");
                std::abort();
            }
            if (isFinal) {
                const std::lock_guard lock(mutex_);
                if (--left_ == 0) {
                    done_.notify_all();
                }
            }
        };
    }
    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return left_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::size_t left_;
};

void storeColdThumbnail(const std::string& fileKey) {
    Countdown countdown(1);
    benchStore().fetchThumbnail(makeRequest("ColdCell", fileKey, {200, 133}, countdown.completion()));
    countdown.wait();
}

void bareColdThumbnail() {
    VipsImage* thumbnail = nullptr;
    if (vips_thumbnail(photo().c_str(), &thumbnail, 600, "height", 600, "size", VIPS_SIZE_DOWN, nullptr) != 0) {
        fail("vips_thumbnail");
    }
    void* png = nullptr;
    std::size_t length = 0;
    if (vips_pngsave_buffer(thumbnail, &png, &length, nullptr) != 0) {
        fail("vips_pngsave_buffer");
    }
    VipsImage* cell = nullptr;
    if (vips_resize(thumbnail, &cell, 200.0 / 600.0, nullptr) != 0) {
        fail("vips_resize");
    }
    std::size_t size = 0;
    void* pixels = vips_image_write_to_memory(cell, &size);
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    g_free(png);
    g_object_unref(cell);
    g_object_unref(thumbnail);
}

void reportPair(benchmark::State& state, const Measurement& store, const Measurement& bare, double perRun) {
    state.counters["store_ms"] = store.seconds * 1000 / perRun;
    state.counters["bare_ms"] = bare.seconds * 1000 / perRun;
    state.counters["time_ratio"] = bare.seconds > 0 ? store.seconds / bare.seconds : 0;
    state.counters["cpu_ratio"] = bare.cpuSeconds > 0 ? store.cpuSeconds / bare.cpuSeconds : 0;
    if (store.peakGrowthMB > 0 || bare.peakGrowthMB > 0) {
        state.counters["store_peak_MB"] = store.peakGrowthMB;
        state.counters["bare_peak_MB"] = bare.peakGrowthMB;
        state.counters["memory_ratio"] = bare.peakGrowthMB > 0 ? store.peakGrowthMB / bare.peakGrowthMB : 0;
    }
}

// Each run asks for a file key never seen, whose original is a link to the photo.
std::string freshOriginal() {
    static int next = 0;
    const std::string key = "cold" + std::to_string(next++);
    fs::create_hard_link(photo(), *benchStore().originals().diskPath() / (key + ".jpg"));
    return key;
}

void ColdThumbnail(benchmark::State& state) {
    storeColdThumbnail(freshOriginal());  // warms the page cache and the queues for both sides
    bareColdThumbnail();
    Measurement store;
    Measurement bare;
    int runs = 0;
    for (auto _ : state) {
        const std::string key = freshOriginal();
        plimo::bench::add(store, measure([&] { storeColdThumbnail(key); }));
        plimo::bench::add(bare, measure(bareColdThumbnail));
        ++runs;
        benchStore().thumbnailDataCache().waitForBackgroundWrites();
    }
    reportPair(state, store, bare, runs);
}
BENCHMARK(ColdThumbnail)->Unit(benchmark::kMillisecond)->Iterations(10);

constexpr int kGridCells = 200;

// 200 thumbnail files in the store's thumbnail data folder, of 600 × 400 pixels.
const std::vector<std::string>& gridKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> made;
        const std::optional<plimo::Image> thumbnail = plimo::makeThumbnail(plimo::ImageInput::file(photo()), 600, true);
        const std::optional<std::vector<std::uint8_t>> png =
            thumbnail ? plimo::encodeImage(*thumbnail, plimo::ImageFileType::png) : std::nullopt;
        if (!png) {
            std::abort();
        }
        for (int i = 0; i < kGridCells; ++i) {
            made.push_back("grid" + std::to_string(i));
            benchStore().thumbnailDataCache().setData(*png, made.back());
        }
        return made;
    }();
    return keys;
}

void storeGrid(const std::string& identifier) {
    Countdown countdown(kGridCells);
    for (const std::string& key : gridKeys()) {
        benchStore().fetchThumbnail(makeRequest(identifier, key, {200, 133}, countdown.completion()));
    }
    countdown.wait();
}

void bareGrid() {
    const fs::path folder = *benchStore().thumbnailDataCache().diskPath();
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 3; ++thread) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < gridKeys().size(); i = next++) {
                VipsImage* image = vips_image_new_from_file((folder / gridKeys()[i]).c_str(), nullptr);
                if (image == nullptr) {
                    fail("vips_image_new_from_file");
                }
                std::size_t size = 0;
                void* pixels = vips_image_write_to_memory(image, &size);
                benchmark::DoNotOptimize(pixels);
                g_free(pixels);
                g_object_unref(image);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void Grid(benchmark::State& state) {
    gridKeys();
    int runs = 0;
    storeGrid("GridWarmUp");
    bareGrid();
    Measurement store;
    Measurement bare;
    for (auto _ : state) {
        // Cold memory: a family never seen and an empty memory level of the data cache.
        benchStore().thumbnailDataCache().clear(true, false);
        // Numbered across repetitions too: a family seen before would be served from memory.
        static int families = 0;
        const std::string identifier = "Grid" + std::to_string(families++);
        Measurement ours = measure([&] { storeGrid(identifier); });
        Measurement theirs = measure(bareGrid);
        ours.peakGrowthMB = theirs.peakGrowthMB = 0;  // not a target here
        plimo::bench::add(store, ours);
        plimo::bench::add(bare, theirs);
        ++runs;
    }
    reportPair(state, store, bare, static_cast<double>(runs) * kGridCells);
}
BENCHMARK(Grid)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kHits = 1000;

void MemoryHits(benchmark::State& state) {
    ImageStore& store = benchStore();
    const plimo::Image image = *plimo::makeThumbnail(plimo::ImageInput::file(photo()), 200, true);
    std::size_t answered = 0;
    const ImageRequest request =
        makeRequest("HitCell", "hit", {200, 133},
                    [&answered](const ImageRequest&, bool, std::optional<plimo::Image>) { ++answered; });
    store.storeThumbnail(image, request);

    std::mutex mutex;
    std::unordered_map<std::string, plimo::ImageRep> map{{"hit", plimo::ImageRep{"HitCell", image, {200, 133}}}};
    const auto bareLookup = [&] {
        const std::lock_guard lock(mutex);
        const auto found = map.find("hit");
        std::optional<plimo::Image> copy = found->second.image;
        benchmark::DoNotOptimize(copy);
    };

    Measurement ours;
    Measurement bare;
    int runs = 0;
    for (auto _ : state) {
        Measurement hits = measure([&] {
            for (int i = 0; i < kHits; ++i) {
                store.fetchThumbnail(request);
            }
        });
        Measurement lookups = measure([&] {
            for (int i = 0; i < kHits; ++i) {
                bareLookup();
            }
        });
        hits.peakGrowthMB = lookups.peakGrowthMB = 0;  // not a target here
        plimo::bench::add(ours, hits);
        plimo::bench::add(bare, lookups);
        ++runs;
    }
    if (answered != static_cast<std::size_t>(runs) * kHits) {
        state.SkipWithError("a hit was not answered at once");
    }
    reportPair(state, ours, bare, static_cast<double>(runs) * kHits / 1000);
    state.counters["store_us_per_hit"] = ours.seconds * 1e6 / runs / kHits;
}
BENCHMARK(MemoryHits)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
