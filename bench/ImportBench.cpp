// Import against the bare work it stands on, in one program.
//
// ResolveImages: 200 JPEG and PNG files of 5 to 20 MB (eight made here with
// libvips from noise, each reached under 25 names through hard links to spare the
// disk) resolved by an import job's parallel stage, against the bare work on the
// same files at the same concurrency (hardware threads): stat, a streamed SHA-1
// with OpenSSL and a libvips header read. No image is decoded by either side.
// WriteArchive: a Sketch bundle with a 15 MB "archive.json" packed by
// writeArchive(), against bare minizip writing the same four files at the same
// level. Each iteration runs both sides; the counters give each side's mean time,
// their ratio (ours / bare), each side's peak memory growth and that ratio.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <vips/vips.h>
#include <zip.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Import/SKImportBundle.hpp"

#include "bench/support/BenchFolder.hpp"
#include "bench/support/Measure.hpp"

namespace {

namespace fs = std::filesystem;
using plimo::bench::measure;
using plimo::bench::Measurement;

// 200 names over the eight originals give 200 / 8 = 25 each. A count that is not a multiple of
// eight would use some originals once more than others.
constexpr int kFiles = 200;

// A noise image of `side` pixels a side saved as `path`, made smaller until it is
// below the import limit.
void writeNoise(const fs::path& path, int side, bool jpeg) {
    // Seeded by the side, so a given side starts from the same pixels in every run and the file
    // sizes stay comparable.
    std::mt19937 random(static_cast<unsigned>(side));
    // Each retry takes a twentieth off the side, as from 2600 to 2470, and draws fresh noise from
    // the same generator. A failed save goes round again just as an oversized file does.
    for (;; side -= side / 20) {
        std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side * 3);
        for (unsigned char& value : pixels) {
            value = static_cast<unsigned char>(random());
        }
        // libvips keeps a pointer to these pixels rather than a copy, so the vector has to outlive
        // the image. Here the image is released before the vector goes out of scope.
        VipsImage* image = vips_image_new_from_memory(pixels.data(), pixels.size(), side, side, 3, VIPS_FORMAT_UCHAR);
        const int failed = jpeg ? vips_jpegsave(image, path.c_str(), "Q", 95, nullptr)
                                : vips_pngsave(image, path.c_str(), "compression", 1, nullptr);
        g_object_unref(image);
        // The save result is tested first because file_size() throws when the file is missing.
        if (failed == 0 && fs::file_size(path) < static_cast<std::uintmax_t>(plimo::Config::kMaxFileSize)) {
            return;
        }
    }
}

// Makes the files on the first call and returns the same list afterwards. ResolveImages() calls it
// ahead of its loop, which keeps this slow work out of the timings.
const std::vector<fs::path>& imageFiles() {
    static const std::vector<fs::path> files = [] {
        // libvips has to be started before its first call. WriteArchive() does the same, since a
        // filter may run either benchmark alone, and starting it twice does no harm.
        if (VIPS_INIT("ImportBench") != 0) {
            std::abort();
        }
        const fs::path folder = plimo::bench::benchFolder() / "images";
        fs::create_directories(folder);
        // Sides that give about 5, 10, 15 and 20 MB: noise PNG keeps ~3 bytes a pixel,
        // a JPEG of noise at quality 95 about 1.3.
        const int pngSides[] = {1300, 1830, 2240, 2600};
        // For example 3950 × 3950 pixels × 1.3 bytes is about 20.3 MB, and 1950 × 1950 × 1.3 about
        // 4.9 MB.
        const int jpegSides[] = {1950, 2750, 3400, 3950};
        std::vector<fs::path> originals;
        // PNG and JPEG are pushed in turn, so consecutive names switch format and the sizes rise
        // through each group of eight.
        for (int i = 0; i < 4; ++i) {
            originals.push_back(folder / ("source" + std::to_string(i) + ".png"));
            writeNoise(originals.back(), pngSides[i], false);
            originals.push_back(folder / ("source" + std::to_string(i) + ".jpg"));
            writeNoise(originals.back(), jpegSides[i], true);
        }
        std::vector<fs::path> names;
        for (int i = 0; i < kFiles; ++i) {
            // With eight originals, image0 and image8 both link to source0.png and image9 to
            // source0.jpg. The extension is taken from the original so that name and content
            // agree.
            const fs::path& original = originals[static_cast<std::size_t>(i) % originals.size()];
            names.push_back(folder / ("image" + std::to_string(i) + original.extension().string()));
            // This throws if the name already exists, so the folder must not hold links from an
            // earlier run.
            fs::create_hard_link(original, names.back());
        }
        return names;
    }();
    return files;
}

// Workers share one counter instead of fixed slices, so a thread that drew small files goes on to
// take more and none sits idle while files remain.
void bareResolve(const std::vector<fs::path>& files) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    // hardware_concurrency() may return 0 when the count is unknown, and without the lower bound
    // no file would be processed.
    const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // One 1 MiB buffer per worker, reused for all its files, keeps the memory of this side
            // independent of file size.
            std::vector<unsigned char> buffer(1 << 20);
            // The atomic increment hands each index to exactly one worker. A worker leaves when
            // its index is past the end, so with 200 files the first to stop has drawn 200.
            for (std::size_t i = next++; i < files.size(); i = next++) {
                struct stat status {};
                ::stat(files[i].c_str(), &status);
                EVP_MD_CTX* context = EVP_MD_CTX_new();
                EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
                FILE* in = std::fopen(files[i].c_str(), "rb");
                for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
                    EVP_DigestUpdate(context, buffer.data(), got);
                }
                std::fclose(in);
                unsigned char digest[EVP_MAX_MD_SIZE];
                unsigned length = 0;
                EVP_DigestFinal_ex(context, digest, &length);
                EVP_MD_CTX_free(context);
                // Opening reads the header only. Pixels would be decoded when asked for, and width
                // and height do not ask.
                VipsImage* image = vips_image_new_from_file(files[i].c_str(), nullptr);
                benchmark::DoNotOptimize(vips_image_get_width(image) + vips_image_get_height(image));
                g_object_unref(image);
            }
        });
    }
    // The workers hold references to the counter and the file list, so they must end before this
    // function returns.
    for (std::thread& worker : workers) {
        worker.join();
    }
}

std::size_t ourResolve(const std::vector<fs::path>& files) {
    // A new job for each call, so no run starts from the state of the one before.
    auto job = std::make_shared<plimo::AssetImport>(files);
    std::mutex mutex;
    std::condition_variable done;
    std::size_t resolved = 0;
    bool finished = false;
    // Turns the callback into a blocking call: other kinds of status are ignored, and the finished
    // one delivers the item count. Notifying under the lock keeps the waiter from returning and
    // destroying the condition variable during the call.
    job->resolveInParallel([&](const plimo::AssetImport::URLProcessingStatus& status) {
        if (status.kind == plimo::AssetImport::URLProcessingStatus::Kind::finished) {
            const std::lock_guard lock(mutex);
            resolved = status.items.size();
            finished = true;
            done.notify_all();
        }
    });
    std::unique_lock lock(mutex);
    // The flag covers a job that finishes before the wait begins, as well as spurious wake-ups.
    done.wait(lock, [&] { return finished; });
    return resolved;
}

// Times are means, so 6 s over 3 runs shows as 2000 ms, while the ratio can use the totals because
// the run count cancels out. Peaks are not divided by the runs. A ratio whose bare side is zero is
// reported as 0.
void report(benchmark::State& state, const Measurement& ours, const Measurement& bare, int runs) {
    state.counters["ours_ms"] = ours.seconds / runs * 1000;
    state.counters["bare_ms"] = bare.seconds / runs * 1000;
    state.counters["time_ratio"] = bare.seconds > 0 ? ours.seconds / bare.seconds : 0;
    state.counters["ours_peak_MB"] = ours.peakGrowthMB;
    state.counters["bare_peak_MB"] = bare.peakGrowthMB;
    state.counters["memory_ratio"] = bare.peakGrowthMB > 0 ? ours.peakGrowthMB / bare.peakGrowthMB : 0;
}

void ResolveImages(benchmark::State& state) {
    const std::vector<fs::path>& files = imageFiles();
    Measurement ours;
    Measurement bare;
    int runs = 0;
    for (auto _ : state) {
        plimo::bench::add(bare, measure([&] { bareResolve(files); }));
        std::size_t resolved = 0;
        plimo::bench::add(ours, measure([&] { resolved = ourResolve(files); }));
        // A run that lost files would look faster than it is, so it ends the benchmark before any
        // counters are reported.
        if (resolved != files.size()) {
            state.SkipWithError("not every file resolved");
            return;
        }
        ++runs;
    }
    report(state, ours, bare, runs);
}
// The bare side works in its own threads, whose CPU time the main thread's clock would miss, hence
// real time.
BENCHMARK(ResolveImages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

const fs::path& bundleFolder() {
    static const fs::path folder = [] {
        const fs::path at = plimo::bench::benchFolder() / "bundle";
        fs::create_directories(at);
        // Sketch archives are JSON: repetitive keys around varying numbers.
        std::string json = "{\"layers\":[";
        // A fixed seed keeps the numbers, and with them the compressibility, the same between
        // runs.
        std::mt19937 random(7);
        // The size is checked before each append, so the text passes 15,000,000 bytes by less than
        // one entry plus the closing part.
        while (json.size() < 15'000'000) {
            json += "{\"_class\":\"shapePath\",\"do_objectID\":\"" + std::to_string(random()) +
                    "\",\"frame\":{\"x\":" + std::to_string(random() % 1000) +
                    ",\"y\":" + std::to_string(random() % 1000) + "}},";
        }
        // Every entry ends with a comma, so an empty object closes the list and keeps the JSON
        // valid.
        json += "{}]}";
        std::FILE* out = std::fopen((at / "archive.json").c_str(), "wb");
        std::fwrite(json.data(), 1, json.size(), out);
        std::fclose(out);
        std::vector<unsigned char> pixels(64 * 64 * 3, 200);
        VipsImage* image = vips_image_new_from_memory(pixels.data(), pixels.size(), 64, 64, 3, VIPS_FORMAT_UCHAR);
        vips_pngsave(image, (at / "preview.png").c_str(), nullptr);
        g_object_unref(image);
        for (const char* name : {"filecut-svg.svg", "filecut-pdf.pdf"}) {
            std::FILE* cut = std::fopen((at / name).c_str(), "wb");
            std::fputs("<svg width='64' height='64'/>", cut);
            std::fclose(cut);
        }
        return at;
    }();
    return folder;
}

// Reads each file whole and hands it to minizip in one write. The names come from the bundle
// class, so a file added to that list must also be made in bundleFolder().
void bareArchive(const fs::path& target) {
    zipFile archive = zipOpen64(target.c_str(), APPEND_STATUS_CREATE);
    std::vector<char> buffer;
    for (const char* name : plimo::SKImportBundle::kFileNames) {
        std::FILE* in = std::fopen((bundleFolder() / name).c_str(), "rb");
        std::fseek(in, 0, SEEK_END);
        // Shrinking keeps the capacity, so the buffer stays as large as the biggest file read so
        // far.
        buffer.resize(static_cast<std::size_t>(std::ftell(in)));
        std::fseek(in, 0, SEEK_SET);
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), in));
        std::fclose(in);
        zip_fileinfo info{};
        zipOpenNewFileInZip64(archive, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                              0);
        zipWriteInFileInZip(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
        zipCloseFileInZip(archive);
    }
    // Closing writes the central directory, without which the archive is unreadable, so it belongs
    // to the measured work.
    zipClose(archive, nullptr);
}

void WriteArchive(benchmark::State& state) {
    if (VIPS_INIT("ImportBench") != 0) {
        std::abort();
    }
    // Evaluating bundleFolder() here writes the source files before the loop, and it needs libvips
    // running for its preview image.
    const auto bundle = plimo::makeImportBundle({{"type", "SKETCH_SYMBOL"},
                                                 {"sync_id", "bench"},
                                                 {"hash", "h"},
                                                 {"hashing_version", 3},
                                                 {"bundle_url", bundleFolder().string()}});
    Measurement ours;
    Measurement bare;
    int runs = 0;
    for (auto _ : state) {
        // Each side has its own target, which it writes again in every iteration.
        plimo::bench::add(bare, measure([&] { bareArchive(plimo::bench::benchFolder() / "bare.zip"); }));
        plimo::bench::add(ours, measure([&] { bundle->writeArchive(plimo::bench::benchFolder() / "ours.zip"); }));
        ++runs;
    }
    report(state, ours, bare, runs);
}
BENCHMARK(WriteArchive)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
