// Opening and saving a large design document in the stand-in host, against the
// bare work it stands on, in one program; each iteration runs both sides in turn.
//
// The document: 50 MB of JSON over 200 pages of 100 layers each (20,000 layers),
// with varied numbers so it compresses as real documents do.
// Open: SketchDocument::open() (entry checks, counted inflating, depth-checked
// parsing, the layer index) against bare minizip reads of the same JSON entries
// parsed into the same ordered JSON.
// Save after one changed page: SketchDocument::save() (a new archive beside the
// file, untouched entries copied as stored, the page written anew, flushed, renamed)
// against a durable copy of the file (copied beside it, flushed, renamed over the
// previous copy).
// Adding pulled symbols: SketchDocument::addLayer() of 1,000 and of 10,000 symbol
// masters of six children (about 5 KB of JSON) each, moved in as a pull hands them
// over, into an empty document (the ids checked against the document's, the layer
// index kept), against writing the same JSON with nlohmann (serialised into one
// text; the document writes its pages only when saved). Its time must grow with the
// count, not faster.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>

#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <nlohmann/json.hpp>

#include "Platform/Archive/ZipWriter.hpp"
#include "SketchHost/Document/SketchDocument.hpp"
#include "bench/support/BenchFolder.hpp"
#include "bench/support/BenchSketchDocument.hpp"
#include "bench/support/DurableCopy.hpp"
#include "bench/support/Measure.hpp"

namespace {

using plimo::bench::measure;
using plimo::bench::Measurement;

constexpr int kPages = 200;
constexpr int kLayersPerPage = 100;

nlohmann::ordered_json benchLayer(int page, int index, std::uint32_t& seed) {
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (int i = 0; i < 19; ++i) {
        points.push_back({{"_class", "curvePoint"},
                          {"cornerRadius", 0},
                          {"curveFrom", "{" + std::to_string(next() % 1000 / 997.0) + ", 0.5}"},
                          {"curveTo", "{" + std::to_string(next() % 1000 / 991.0) + ", 0.25}"},
                          {"point", "{" + std::to_string(next() % 1000 / 983.0) + ", 1}"}});
    }
    return {{"_class", "shapePath"},
            {"do_objectID", std::to_string(page) + "-" + std::to_string(index) + "-" + std::to_string(next())},
            {"name", "Layer " + std::to_string(index)},
            {"frame", {{"x", next() % 2000}, {"y", next() % 2000}, {"width", next() % 300}, {"height", next() % 300}}},
            {"style", {{"opacity", (next() % 100) / 100.0}, {"blendMode", 0}}},
            {"points", points}};
}

const std::filesystem::path& largeDocument() {
    static const std::filesystem::path file = [] {
        const auto path = plimo::bench::benchFolder() / "large.sketch";
        plimo::ZipWriter writer(path);
        const auto add = [&](const std::string& name, const nlohmann::ordered_json& value) {
            const std::string text = value.dump();
            writer.addEntry(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        };
        nlohmann::ordered_json references = nlohmann::ordered_json::array();
        std::uint32_t seed = 7;
        add("meta.json", {{"version", sk::kDocumentFormatVersion}});
        for (int page = 0; page < kPages; ++page) {
            nlohmann::ordered_json layers = nlohmann::ordered_json::array();
            for (int index = 0; index < kLayersPerPage; ++index) {
                layers.push_back(benchLayer(page, index, seed));
            }
            const std::string id = "PAGE-" + std::to_string(page);
            add("pages/" + id + ".json", {{"_class", "page"},
                                          {"do_objectID", id},
                                          {"name", "Page " + std::to_string(page)},
                                          {"layers", layers}});
            references.push_back({{"_class", "MSJSONFileReference"}, {"_ref", "pages/" + id}});
        }
        add("document.json", {{"_class", "document"}, {"do_objectID", "DOC"}, {"pages", references}});
        writer.finish();
        return path;
    }();
    return file;
}

// The parsed entries are kept until the end, as a document keeps its pages.
std::size_t bareOpen(const std::filesystem::path& file) {
    unzFile zip = unzOpen64(file.c_str());
    std::vector<nlohmann::ordered_json> entries;
    std::vector<char> buffer(1 << 16);
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unzOpenCurrentFile(zip);
        std::string text;
        for (int count; (count = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;) {
            text.append(buffer.data(), static_cast<std::size_t>(count));
        }
        unzCloseCurrentFile(zip);
        entries.push_back(nlohmann::ordered_json::parse(text));
    }
    unzClose(zip);
    return entries.size();
}

// Bytes of JSON the document holds, inflated.
double inflatedMegabytes(const std::filesystem::path& file) {
    unzFile zip = unzOpen64(file.c_str());
    double bytes = 0;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        bytes += static_cast<double>(info.uncompressed_size);
    }
    unzClose(zip);
    return bytes / 1e6;
}

void BM_OpenLargeDocument(benchmark::State& state) {
    const auto& file = largeDocument();
    Measurement ours;
    Measurement bare;
    int runs = 0;
    for (auto _ : state) {
        const auto oursOnce = [&] {
            plimo::bench::add(ours, measure([&] {
                                  const auto document = sk::SketchDocument::open(file);
                                  benchmark::DoNotOptimize(document->layers().size());
                              }));
        };
        const auto bareOnce = [&] {
            plimo::bench::add(bare, measure([&] { benchmark::DoNotOptimize(bareOpen(file)); }));
        };
        plimo::bench::inTurns(runs, oursOnce, bareOnce);
        ++runs;
    }
    state.counters["ours_faults"] = ours.pageFaults / runs;
    state.counters["bare_faults"] = bare.pageFaults / runs;
    plimo::bench::reportRatios(state, ours, bare, runs);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    state.counters["json_MB"] = inflatedMegabytes(file);
}
BENCHMARK(BM_OpenLargeDocument)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_SaveAfterOneChangedPage(benchmark::State& state) {
    const auto& file = largeDocument();
    const auto ours = plimo::bench::benchFolder() / "ours.sketch";
    const auto copy = plimo::bench::benchFolder() / "copy.sketch";
    std::filesystem::copy_file(file, ours, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    auto document = sk::SketchDocument::open(ours);
    // The files written so far go to disk now: otherwise the first flush of a run,
    // on either side, would write them too.
    for (const auto& written : {file, ours, copy}) {
        plimo::bench::flushPath(written, O_RDONLY);
    }
    Measurement oursTotal;
    Measurement bareTotal;
    int runs = 0;
    for (auto _ : state) {
        // One layer of one page goes: that page is written anew, the other 199 copied.
        document->select({document->layers()[static_cast<std::size_t>(runs) * kLayersPerPage].objectID});
        document->removeSelection();
        // Both sides replace the file they wrote before, as a save does.
        const auto oursOnce = [&] { plimo::bench::add(oursTotal, measure([&] { document->save(); })); };
        const auto bareOnce = [&] {
            plimo::bench::add(bareTotal, measure([&] { plimo::bench::durableCopy(file, copy); }));
        };
        plimo::bench::inTurns(runs, oursOnce, bareOnce);
        ++runs;
    }
    plimo::bench::reportRatios(state, oursTotal, bareTotal, runs);
}
BENCHMARK(BM_SaveAfterOneChangedPage)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_AddPulledSymbols(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::uint32_t seed = 11;
    std::vector<nlohmann::ordered_json> symbols;
    for (int index = 0; index < count; ++index) {
        symbols.push_back(plimo::bench::benchMaster(index, seed, 6));
    }
    const auto file = plimo::bench::benchFolder() / "pull.sketch";
    Measurement ours;
    Measurement bare;
    int runs = 0;
    for (auto _ : state) {
        std::filesystem::remove(file);
        sk::SketchDocument::writeEmpty(file);
        auto document = sk::SketchDocument::open(file);
        std::vector<nlohmann::ordered_json> pulled = symbols;  // a pull's own objects, moved in
        const auto oursOnce = [&] {
            plimo::bench::add(ours, measure([&] {
                                  for (nlohmann::ordered_json& symbol : pulled) {
                                      document->addLayer(std::move(symbol), std::nullopt);
                                  }
                              }));
        };
        const auto bareOnce = [&] {
            plimo::bench::add(bare, measure([&] {
                                  std::string text;
                                  for (const nlohmann::ordered_json& symbol : symbols) {
                                      text += symbol.dump();
                                  }
                                  benchmark::DoNotOptimize(text.data());
                              }));
        };
        plimo::bench::inTurns(runs, oursOnce, bareOnce);
        benchmark::DoNotOptimize(document->layers().size());
        ++runs;
    }
    plimo::bench::reportRatios(state, ours, bare, runs);
    // Per run, to divide the larger count's by the smaller's.
    state.counters["ours_cpu_ms"] = ours.cpuSeconds / runs * 1000;
    state.counters["ours_faults"] = ours.pageFaults / runs;
}
BENCHMARK(BM_AddPulledSymbols)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
