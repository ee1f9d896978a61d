// Sorting 5,000 kits for a search text (budget: 20 ms), against sorting their
// names as plain text. Two forms: the comparator that scores both names on every
// comparison (what a sort rule over stored kits does), and scores made once per
// kit before sorting.
#include <QString>
#include <algorithm>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "PlimoApp/Extensions/SearchScore.hpp"

namespace {

using plimo::app::KitSearchOrder;
using plimo::app::KitSortEntry;

std::vector<KitSortEntry> makeKits() {
    const std::vector<QString> words{"UI",     "Kit",       "Icons", "Brand",   "Mobile",        "Web",       "Design",
                                     "System", "Marketing", "Basic", "Toolkit", "Illustrations", "Dashboard", "ui"};
    std::mt19937 random(11);
    std::vector<KitSortEntry> kits;
    for (int i = 0; i < 5000; ++i) {
        QString name;
        const int count = 1 + static_cast<int>(random() % 3);
        for (int w = 0; w < count; ++w) {
            name += (w > 0 ? QStringLiteral(" ") : QString()) + words[random() % words.size()];
        }
        std::optional<plimo::Date> used;
        if (random() % 2 == 0) {
            used = plimo::Date(std::chrono::microseconds(static_cast<std::int64_t>(random() % 1'000'000) * 1'000'000));
        }
        kits.push_back({name + QString::number(i % 7), used});
    }
    return kits;
}

void BM_SortNamesAsText(benchmark::State& state) {
    const auto kits = makeKits();
    for (auto _ : state) {
        std::vector<QString> names;
        names.reserve(kits.size());
        for (const auto& kit : kits) {
            names.push_back(kit.name);
        }
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
}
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
