// Copying catalog items to a pasteboard and reading them back, against the bare
// work they stand on, in one program. Each iteration runs both sides, alternating,
// so the machine's ups and downs fall on both; the counters give each side's figure
// and their ratio (ours / bare).
//
// Write: 1,000 ItemPasteboardItems of downloaded SVG assets built and written to a
// MemoryPasteboard, against building the same type lists, temporary paths and
// object-ID texts bare. Promised data makes nothing more until a reader asks.
// Read: pasteboardItems() in another context over those 1,000 writers (each entry's
// "uri" asked of its writer and parsed, the items fetched), against existingObject()
// for the same IDs in a fresh context. Both sides start from a fresh context of the
// same store, and they take turns going first: the side that goes second finds the
// heap and the caches as the first left them, and neither should always be that one.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Pasteboard/MemoryPasteboard.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/ObjectURI.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Import/ItemPasteboardItem.hpp"
#include "PlimoCore/Import/PasteboardItems.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "bench/support/InMemoryCatalog.hpp"
#include "bench/support/Measure.hpp"

namespace {

using namespace plimo;
using plimo::bench::measure;
using plimo::bench::Measurement;

constexpr int kItems = 1000;

struct Fixture {
    std::shared_ptr<ManagedObjectContext> stack;
    std::vector<std::shared_ptr<Item>> items;
};

Fixture& fixture() {
    static Fixture made = [] {
        plimo::bench::setUpBenchConfig();
        Fixture f;
        f.stack = plimo::bench::inMemoryCatalog();
        ObjectContext& main = *f.stack->mainContext();
        for (int index = 0; index < kItems; ++index) {
            const std::string id = "I" + std::to_string(index);
            auto asset = main.insertNewObject<Asset>(Asset::entityName);
            asset->setID("A" + std::to_string(index));
            asset->setType(rawValue(AssetType::svg));
            asset->setIsDownloaded(true);
            auto item = main.insertNewObject<Item>(Item::entityName);
            item->setID(id);
            item->setItemType(ItemType::asset);
            item->setAsset(asset);
            f.items.push_back(item);
        }
        main.save();
        return f;
    }();
    return made;
}

void ourWrite(MemoryPasteboard& pasteboard) {
    std::vector<std::shared_ptr<PasteboardWriter>> writers;
    writers.reserve(kItems);
    for (const auto& item : fixture().items) {
        writers.push_back(ItemPasteboardItem::make(item));
    }
    pasteboard.clearContents();
    if (!pasteboard.writeObjects(writers)) {
        std::abort();
    }
}

void bareWrite() {
    const PersistentStore& store = fixture().stack->mainContext()->store();
    std::vector<std::pair<std::vector<std::string>, std::string>> entries;
    entries.reserve(kItems);
    for (const auto& item : fixture().items) {
        const std::shared_ptr<Asset> asset = item->asset();
        std::vector<std::string> types = {std::string(PasteboardType::plimoItem)};
        for (const std::string_view type : asset->pasteboardTypes()) {
            types.emplace_back(type);
        }
        types.push_back(asset->tempFileURL(FileCutType::svg)->string());
        entries.emplace_back(std::move(types), uriRepresentation(store, item->objectID()));
    }
    benchmark::DoNotOptimize(entries.data());
}

void Write(benchmark::State& state) {
    MemoryPasteboard pasteboard;
    Measurement ours;
    Measurement bare;
    int runs = 0;
    for (auto _ : state) {
        plimo::bench::add(ours, measure([&] { ourWrite(pasteboard); }));
        plimo::bench::add(bare, measure(bareWrite));
        ++runs;
    }
    state.counters["ours_ms"] = ours.seconds * 1000 / runs;
    state.counters["bare_ms"] = bare.seconds * 1000 / runs;
    state.counters["time_ratio"] = bare.seconds > 0 ? ours.seconds / bare.seconds : 0;
    state.counters["cpu_ratio"] = bare.cpuSeconds > 0 ? ours.cpuSeconds / bare.cpuSeconds : 0;
}

void Read(benchmark::State& state) {
    MemoryPasteboard pasteboard;
    ourWrite(pasteboard);
    const auto& store = fixture().stack->mainContext()->sharedStore();
    Measurement ours;
    Measurement bare;
    int runs = 0;
    for (auto _ : state) {
        // Fresh contexts on both sides: every object is read from the store.
        const auto other = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
        const auto fresh = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
        const auto ourRead = [&] {
            plimo::bench::add(ours, measure([&] {
                                  const auto found = pasteboardItems(pasteboard, other.get());
                                  if (!found || found->size() != kItems) {
                                      std::fprintf(stderr, "items not read back\n");
                                      std::abort();
                                  }
                              }));
        };
        const auto bareRead = [&] {
            plimo::bench::add(bare, measure([&] {
                                  for (const auto& item : fixture().items) {
                                      benchmark::DoNotOptimize(fresh->existingObject(item->objectID()));
                                  }
                              }));
        };
        plimo::bench::inTurns(runs, ourRead, bareRead);
        ++runs;
    }
    state.counters["ours_ms"] = ours.seconds * 1000 / runs;
    state.counters["bare_ms"] = bare.seconds * 1000 / runs;
    state.counters["time_ratio"] = bare.seconds > 0 ? ours.seconds / bare.seconds : 0;
    state.counters["cpu_ratio"] = bare.cpuSeconds > 0 ? ours.cpuSeconds / bare.cpuSeconds : 0;
}

BENCHMARK(Write)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(Read)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
