// Sorting 5,000 kits for a search text (budget: 20 ms), against sorting their
// names as plain text. Two forms: the comparator that scores both names on every
// comparison (what a sort rule over stored kits does), and scores made once per
// kit before sorting.
#include <QString>
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "PlimoApp/Extensions/SearchScore.hpp"
#include "bench/support/KitNames.hpp"

namespace {

using plimo::app::KitSearchOrder;
using plimo::app::KitSortEntry;

std::vector<KitSortEntry> makeKits() {
    return plimo::bench::makeKitEntries({"UI", "Kit", "Icons", "Brand", "Mobile", "Web", "Design", "System",
                                         "Marketing", "Basic", "Toolkit", "Illustrations", "Dashboard", "ui"},
                                        5000, 11);
}

void BM_SortNamesAsText(benchmark::State& state) { plimo::bench::sortKitNamesAsText(state, makeKits()); }
BENCHMARK(BM_SortNamesAsText)->Unit(benchmark::kMillisecond);

void BM_SortKitsScoringEachComparison(benchmark::State& state) {
    const auto kits = makeKits();
    const KitSearchOrder order(QStringLiteral("ui"));
    for (auto _ : state) {
        auto sorted = kits;
        std::sort(sorted.begin(), sorted.end(), order);
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_SortKitsScoringEachComparison)->Unit(benchmark::kMillisecond);

void BM_SortKitsScoredOnce(benchmark::State& state) {
    const auto kits = makeKits();
    const KitSearchOrder order(QStringLiteral("ui"));
    for (auto _ : state) {
        std::vector<std::pair<double, const KitSortEntry*>> scored;
        scored.reserve(kits.size());
        for (const auto& kit : kits) {
            scored.emplace_back(order.score(kit.name), &kit);
        }
        std::sort(scored.begin(), scored.end(), [&order](const auto& a, const auto& b) {
            return order.before(*a.second, a.first, *b.second, b.first);
        });
        benchmark::DoNotOptimize(scored.data());
    }
}
BENCHMARK(BM_SortKitsScoredOnce)->Unit(benchmark::kMillisecond);

}  // namespace
