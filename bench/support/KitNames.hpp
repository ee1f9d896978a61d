#pragma once

// Kits named from a few words, as a team's library names them, with a last use
// on about half of them: what the kit search and switcher benchmarks sort.
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "PlimoApp/Extensions/SearchScore.hpp"

namespace plimo::bench {

inline std::vector<plimo::app::KitSortEntry> makeKitEntries(const std::vector<QString>& words, int count,
                                                            unsigned seed) {
    std::mt19937 random(seed);
    std::vector<plimo::app::KitSortEntry> kits;
    kits.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        QString name;
        const int wordCount = 1 + static_cast<int>(random() % 3);
        for (int w = 0; w < wordCount; ++w) {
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

// The baseline: the kits' names sorted as plain text.
inline void sortKitNamesAsText(benchmark::State& state, const std::vector<plimo::app::KitSortEntry>& kits) {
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

}  // namespace plimo::bench
