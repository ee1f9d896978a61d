// The PNG cut of large raster assets against bare libvips, in one program. Each
// iteration runs both sides, alternating, so the machine's ups and downs fall on
// both; the counters give each side's figure and their ratio (asset / bare).
//
// JPEG and TIFF: Asset::data(png) of a JPEG asset and of a deflate-compressed
// TIFF asset of about 20 MiB each (made by the benchmark from noise, so that they
// barely compress), against vips_image_new_from_file, vips_autorot and
// vips_pngsave_buffer of the same file. Also each side's peak memory growth (VmHWM).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include "Platform/Image/ImageReader.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "bench/support/BenchFolder.hpp"
#include "bench/support/InMemoryCatalog.hpp"
#include "bench/support/Measure.hpp"

namespace {

namespace fs = std::filesystem;
using namespace plimo;
using plimo::bench::benchFolder;
using plimo::bench::measure;
using plimo::bench::Measurement;

constexpr double kTargetBytes = 20.0 * 1024 * 1024;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, vips_error_buffer());
    std::abort();
}

// Noise of `width` × `height` saved at `path` as JPEG or deflate TIFF.
void writeNoise(const fs::path& path, int width, int height, bool tiff) {
    VipsImage* noise = nullptr;
    VipsImage* bytes = nullptr;
    VipsImage* rgb = nullptr;
    if (vips_gaussnoise(&noise, width, height, "sigma", 40.0, "mean", 128.0, nullptr) != 0 ||
        vips_cast_uchar(noise, &bytes, nullptr) != 0) {
        fail("noise");
    }
    VipsImage* bands[3] = {bytes, bytes, bytes};
    if (vips_bandjoin(bands, &rgb, 3, nullptr) != 0) {
        fail("vips_bandjoin");
    }
    rgb->Type = VIPS_INTERPRETATION_sRGB;
    const int failed =
        tiff ? vips_tiffsave(rgb, path.c_str(), "compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE, nullptr)
             : vips_jpegsave(rgb, path.c_str(), "Q", 95, nullptr);
    if (failed != 0) {
        fail("save");
    }
    for (VipsImage* image : {noise, bytes, rgb}) {
        g_object_unref(image);
    }
}

// A file of about kTargetBytes: a first try at 2,000 × 1,500, then scaled.
fs::path makeFile(const std::string& name, bool tiff) {
    const fs::path path = benchFolder() / name;
    writeNoise(path, 2000, 1500, tiff);
    const double scale = std::sqrt(kTargetBytes / static_cast<double>(fs::file_size(path)));
    writeNoise(path, static_cast<int>(2000 * scale), static_cast<int>(1500 * scale), tiff);
    return path;
}

struct Fixture {
    std::shared_ptr<ManagedObjectContext> stack;
    std::shared_ptr<Asset> jpeg;
    std::shared_ptr<Asset> tiff;
    fs::path jpegFile;
    fs::path tiffFile;
};

Fixture& fixture() {
    static Fixture made = [] {
        plimo::bench::setUpBenchConfig();
        ImageStore::shared();  // starts libvips through the image layer
        Fixture f;
        f.stack = plimo::bench::inMemoryCatalog();
        ObjectContext& main = *f.stack->mainContext();
        const auto asset = [&](const std::string& id, AssetType type, const fs::path& file) {
            auto made = main.insertNewObject<Asset>(Asset::entityName);
            made->setID(id);
            made->setType(rawValue(type));
            made->setIsDownloaded(true);
            fs::copy_file(file, *made->fileURL(), fs::copy_options::overwrite_existing);
            return made;
        };
        f.jpegFile = makeFile("photo.jpg", false);
        f.tiffFile = makeFile("scan.tiff", true);
        f.jpeg = asset("A1", AssetType::jpg, f.jpegFile);
        f.tiff = asset("A2", AssetType::tiff, f.tiffFile);
        return f;
    }();
    return made;
}

void barePNG(const fs::path& file) {
    VipsImage* image = vips_image_new_from_file(file.c_str(), nullptr);
    VipsImage* turned = nullptr;
    if (image == nullptr || vips_autorot(image, &turned, nullptr) != 0) {
        fail("load");
    }
    void* png = nullptr;
    std::size_t length = 0;
    if (vips_pngsave_buffer(turned, &png, &length, nullptr) != 0) {
        fail("vips_pngsave_buffer");
    }
    benchmark::DoNotOptimize(png);
    g_free(png);
    g_object_unref(turned);
    g_object_unref(image);
}

void ourPNG(Asset& asset) {
    const std::optional<std::vector<std::uint8_t>> png = asset.data(FileCutType::png);
    if (!png) {
        std::fprintf(stderr, "no PNG cut\n");
        std::abort();
    }
    benchmark::DoNotOptimize(png->data());
}

void comparePNGCut(benchmark::State& state, Asset& asset, const fs::path& file) {
    Measurement ours;
    Measurement bare;
    int runs = 0;
    for (auto _ : state) {
        plimo::bench::add(ours, measure([&] { ourPNG(asset); }));
        plimo::bench::add(bare, measure([&] { barePNG(file); }));
        ++runs;
    }
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(file)) / (1024 * 1024);
    state.counters["asset_ms"] = ours.seconds * 1000 / runs;
    state.counters["bare_ms"] = bare.seconds * 1000 / runs;
    state.counters["time_ratio"] = bare.seconds > 0 ? ours.seconds / bare.seconds : 0;
    state.counters["cpu_ratio"] = bare.cpuSeconds > 0 ? ours.cpuSeconds / bare.cpuSeconds : 0;
    state.counters["asset_peak_MB"] = ours.peakGrowthMB;
    state.counters["bare_peak_MB"] = bare.peakGrowthMB;
    state.counters["memory_ratio"] = bare.peakGrowthMB > 0 ? ours.peakGrowthMB / bare.peakGrowthMB : 0;
}

void JPEG(benchmark::State& state) { comparePNGCut(state, *fixture().jpeg, fixture().jpegFile); }
void TIFF(benchmark::State& state) { comparePNGCut(state, *fixture().tiff, fixture().tiffFile); }

BENCHMARK(JPEG)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(TIFF)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
