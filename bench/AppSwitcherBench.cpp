// Filtering and ranking 1,000 spaces as the space switcher does on each keystroke
// of "desi", against scoring the same names in a plain loop (the least any ranking
// must do). The ratio of the two is the switcher's own cost.
#include <QString>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "PlimoApp/Extensions/SearchScore.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/ScopeSwitcher.hpp"

namespace {

using plimo::app::KitSortEntry;

// The fixed seed makes every call return the same 1,000 entries, so both benchmarks work on
// identical names and their times can be compared.
std::vector<KitSortEntry> makeSpaces() {
    const std::vector<QString> words{"Design", "Acme",  "Brand", "Team",    "Studio", "Labs",
                                     "Mobile", "Ideas", "Web",   "Systems", "Old",    "designs"};
    std::mt19937 random(7);
    std::vector<KitSortEntry> spaces;
    for (int i = 0; i < 1000; ++i) {
        QString name;
        const int count = 1 + static_cast<int>(random() % 3);
        for (int w = 0; w < count; ++w) {
            name += (w > 0 ? QStringLiteral(" ") : QString()) + words[random() % words.size()];
        }
        std::optional<plimo::Date> used;
        // About one space in three gets a use date; the rest keep an empty optional. The cast to
        // 64 bits comes before the multiplication because the largest value, 999,999 seconds, is
        // 999,999,000,000 microseconds and would not fit in 32 bits.
        if (random() % 3 == 0) {
            used = plimo::Date(std::chrono::microseconds(static_cast<std::int64_t>(random() % 1'000'000) * 1'000'000));
        }
        // No word contains a digit, so the appended index keeps names distinct even when the same
        // words are drawn twice, as in "Acme Web17" and "Acme Web402".
        spaces.push_back({name + QString::number(i), used});
    }
    return spaces;
}

const QStringList& keystrokes() {
    static const QStringList typed{QStringLiteral("d"), QStringLiteral("de"), QStringLiteral("des"),
                                   QStringLiteral("desi")};
    return typed;
}

void BM_SwitcherRanksPerKeystroke(benchmark::State& state) {
    const auto spaces = makeSpaces();
    for (auto _ : state) {
        // One iteration covers all four prefixes, so the reported time is for four rankings, not
        // for one keystroke.
        for (const QString& text : keystrokes()) {
            benchmark::DoNotOptimize(plimo::app::ScopeSwitcher::rank(spaces, text));
        }
    }
}
BENCHMARK(BM_SwitcherRanksPerKeystroke)->Unit(benchmark::kMicrosecond);

void BM_PlainScoringLoopPerKeystroke(benchmark::State& state) {
    const auto spaces = makeSpaces();
    for (auto _ : state) {
        for (const QString& text : keystrokes()) {
            // A new vector for each keystroke puts one allocation into the baseline; reserving up
            // front keeps regrowth out of it.
            std::vector<double> scores;
            scores.reserve(spaces.size());
            for (const KitSortEntry& space : spaces) {
                scores.push_back(plimo::app::searchScore(space.name, text));
            }
            benchmark::DoNotOptimize(scores.data());
        }
    }
}
BENCHMARK(BM_PlainScoringLoopPerKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
