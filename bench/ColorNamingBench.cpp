// The cost of naming a colour against the cost of one CIE 1994 distance in LAB.
// Naming converts the colour once and measures it against every thesaurus entry,
// so one name should cost little more than 229 distances: compare the time per
// item of NameOfAColour with OneLabDistance and with DistancesToTheWholeThesaurus.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "PlimoCore/Colors/ColorThesaurus.hpp"
#include "PlimoCore/Colors/LAB.hpp"
#include "PlimoCore/Colors/RGBA.hpp"
#include "PlimoCore/Colors/WaddaColor.hpp"
#include "PlimoCore/Colors/XYZ.hpp"

namespace {

constexpr std::size_t kColorCount = 10'000;

const std::vector<plimo::RGBA>& randomColors() {
    static const std::vector<plimo::RGBA> colors = [] {
        std::mt19937 random(42);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<plimo::RGBA> made;
        made.reserve(kColorCount);
        for (std::size_t i = 0; i < kColorCount; ++i) {
            made.emplace_back(unit(random), unit(random), unit(random), 1.0);
        }
        return made;
    }();
    return colors;
}

void OneLabDistance(benchmark::State& state) {
    std::vector<plimo::LAB> labs;
    for (const plimo::RGBA& color : randomColors()) {
        labs.emplace_back(plimo::XYZ(color));
    }
    std::size_t index = 0;
    for (auto _ : state) {
        const plimo::LAB& reference = labs[index];
        const plimo::LAB& other = labs[(index + 1) % kColorCount];
        benchmark::DoNotOptimize(reference.distance(other));
        index = (index + 1) % kColorCount;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OneLabDistance);

// The floor that naming stands on: one colour measured against every entry.
void DistancesToTheWholeThesaurus(benchmark::State& state) {
    const plimo::ColorNameTable table = plimo::ColorThesaurusNames();
    const std::vector<plimo::RGBA>& colors = randomColors();
    std::size_t index = 0;
    for (auto _ : state) {
        const plimo::LAB lab{plimo::XYZ(colors[index])};
        double sum = 0.0;
        for (const plimo::ColorNameTable::Entry& entry : table) {
            sum += entry.lab.distance(lab);
        }
        benchmark::DoNotOptimize(sum);
        index = (index + 1) % kColorCount;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DistancesToTheWholeThesaurus);

void NameOfAColour(benchmark::State& state) {
    (void)plimo::colorThesaurusRows();  // the one-time read of the table is not part of a name
    (void)plimo::WaddaColor(0, 0, 0, 1).closestMatch();
    const std::vector<plimo::RGBA>& colors = randomColors();
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plimo::WaddaColor(colors[index]).closestMatch());
        index = (index + 1) % kColorCount;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NameOfAColour)->Iterations(kColorCount)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
