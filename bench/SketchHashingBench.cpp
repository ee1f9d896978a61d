// The plug-in's hashing of design objects against the bare work it stands on, in
// one program; each iteration runs both sides in turn.
//
// Hashing: 1,000 symbol archives of about 20 KB of JSON text each. Ours parses each
// archive, cleans it, turns it into its canonical form, writes that compactly and
// takes the SHA-1 (hashForLayerArchive); bare parses the same text, writes it
// compactly and takes the SHA-1 of those bytes.
// Gathering for "sync": a document of 2,000 objects (1,000 symbol masters, 500
// layer styles, 300 text styles, 200 colours). Ours copies them out of the
// document as text with their sync ids, builds each archive and hash and adds it to
// a push session; bare hashes the same archives, built beforehand, as the
// gathering hashes them (from their text); "tree_" hashes the same archives as
// trees, built beforehand too (hashForLayerArchive), for comparison.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Script/DocumentGatherer.hpp"
#include "SKPlimoPlugin/Sync/SKPHashing.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SketchHost/API/HostAPI.hpp"
#include "SketchHost/Document/SketchDocument.hpp"
#include "bench/support/BenchFolder.hpp"
#include "bench/support/BenchSketchDocument.hpp"
#include "bench/support/Measure.hpp"

namespace {

using plimo::bench::BenchDocument;
using plimo::bench::benchMaster;
using plimo::bench::measure;
using plimo::bench::Measurement;

const std::filesystem::path& syncDocument() {
    static const std::filesystem::path file = [] {
        const auto path = plimo::bench::benchFolder() / "sync.sketch";
        std::filesystem::remove(path);
        sk::SketchDocument::writeEmpty(path);
        auto document = sk::SketchDocument::open(path);
        std::uint32_t seed = 11;
        for (int index = 0; index < 1000; ++index) {
            document->addLayer(benchMaster(index, seed), std::nullopt);
        }
        for (int index = 0; index < 500; ++index) {
            document->putDocumentObject("layerStyles",
                                        {{"_class", "sharedStyle"},
                                         {"name", "Shadow " + std::to_string(index)},
                                         {"value", {{"shadows", {{{"blurRadius", index % 9}, {"offsetY", 2}}}}}}});
        }
        for (int index = 0; index < 300; ++index) {
            document->putDocumentObject("layerTextStyles", {{"_class", "sharedStyle"},
                                                            {"name", "Text " + std::to_string(index)},
                                                            {"value", {{"textStyle", {{"size", 10 + index % 30}}}}}});
        }
        for (int index = 0; index < 200; ++index) {
            document->putDocumentObject(
                "colorAssets",
                {{"_class", "MSImmutableColorAsset"},
                 {"name", "Colour " + std::to_string(index)},
                 {"color", {{"red", (index % 10) / 10.0}, {"green", 0.5}, {"blue", (index % 7) / 7.0}, {"alpha", 1}}}});
        }
        document->save();
        return path;
    }();
    return file;
}

void BM_HashSymbolArchives(benchmark::State& state) {
    std::vector<std::string> archives;
    std::uint32_t seed = 3;
    double bytes = 0;
    for (int index = 0; index < 1000; ++index) {
        archives.push_back(
            nlohmann::ordered_json{{"layer", benchMaster(index, seed)}, {"symbols", nlohmann::ordered_json::array()}}
                .dump());
        bytes += static_cast<double>(archives.back().size());
    }
    Measurement ours;
    Measurement bare;
    int runs = 0;
    for (auto _ : state) {
        plimo::bench::add(ours, measure([&] {
                              for (const std::string& text : archives) {
                                  benchmark::DoNotOptimize(skp::hashForLayerArchive(nlohmann::json::parse(text)));
                              }
                          }));
        plimo::bench::add(bare, measure([&] {
                              for (const std::string& text : archives) {
                                  benchmark::DoNotOptimize(skp::sha1(nlohmann::json::parse(text).dump()));
                              }
                          }));
        ++runs;
    }
    plimo::bench::reportRatios(state, ours, bare, runs);
    state.counters["archive_KB"] = bytes / 1000 / 1000;
}
BENCHMARK(BM_HashSymbolArchives)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_GatherDocumentForSync(benchmark::State& state) {
    BenchDocument document(sk::SketchDocument::open(syncDocument()));
    auto storage = std::make_shared<skp::SKPStorage>(document, document, 1);
    // The archives as the gathering builds them, for the bare sides: as text and as trees.
    std::vector<std::pair<std::string, skp::SketchArchive>> archives;  // with the object's type
    std::vector<nlohmann::json> trees;
    std::vector<nlohmann::json> colors;
    const skp::DocumentSnapshot prepared = skp::snapshotForPush(document, *storage, "sync");
    for (const skp::GatheredObject& object : prepared.objects) {
        skp::SessionEntry entry = skp::sessionEntryFor(object, prepared.formatVersion);
        if (object.type == "COLOR") {
            colors.push_back(entry.data["color"]);
            continue;
        }
        trees.push_back(entry.archive.parsed());
        archives.emplace_back(object.type, std::move(entry.archive));
    }
    Measurement ours;
    Measurement bare;
    Measurement tree;
    int runs = 0;
    std::size_t objects = 0;
    // The gathered session is freed outside the timing, as the bare side's archives
    // are: a push keeps its session until Plimo's reply, long after the gathering.
    std::shared_ptr<skp::SKPPushSession> gathered;
    const auto hashColors = [&] {
        for (const nlohmann::json& color : colors) {
            benchmark::DoNotOptimize(
                skp::hashForHue(color["hue"], color["saturation"], color["brightness"], color["alpha"]));
        }
    };
    for (auto _ : state) {
        plimo::bench::add(ours, measure([&] {
                              auto session = std::make_shared<skp::SKPPushSession>("sync", storage);
                              skp::addSnapshotToSession(skp::snapshotForPush(document, *storage, "sync"), *session);
                              objects = session->allObjects().size();
                              gathered = std::move(session);
                          }));
        gathered.reset();
        plimo::bench::add(bare, measure([&] {
                              for (const auto& [type, archive] : archives) {
                                  benchmark::DoNotOptimize(type == "SKETCH_SYMBOL" || type == "SKETCH_LAYER"
                                                               ? skp::hashForLayerArchiveText(archive.text())
                                                               : skp::hashForStyleArchiveText(archive.text()));
                              }
                              hashColors();
                          }));
        plimo::bench::add(tree, measure([&] {
                              for (const nlohmann::json& archive : trees) {
                                  benchmark::DoNotOptimize(archive.contains("style")
                                                               ? skp::hashForStyleArchive(archive)
                                                               : skp::hashForLayerArchive(archive));
                              }
                              hashColors();
                          }));
        ++runs;
    }
    plimo::bench::reportRatios(state, ours, bare, runs);
    plimo::bench::reportRatios(state, ours, tree, runs, "tree_");
    state.counters["objects"] = static_cast<double>(objects);
    // Page faults weigh most on a loaded machine: memory the process must first map.
    state.counters["ours_page_faults"] = ours.pageFaults / runs;
    state.counters["bare_page_faults"] = bare.pageFaults / runs;
}
BENCHMARK(BM_GatherDocumentForSync)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
