// The kit's inputs, each against the bare work it stands on, in one run:
// - a container menu of 1,000 rows filtered per keystroke (scores, the model
//   update and the list's height) against scoring the same names in a plain loop;
// - the screen loupe's magnifying step per pointer move from a screen snapshot
//   against one plain QImage scale of the same area.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "PlimoApp/Extensions/SearchScore.hpp"
#include "PlimoApp/PUIKit/ColorPicker/LoupeBackend.hpp"
#include "PlimoApp/PUIKit/ContainerMenu.hpp"

namespace {

using plimo::app::ContainerMenu;
using plimo::app::ListSection;
using plimo::app::searchScore;

// Each benchmark calls this first, and only the first call creates the application. QApplication
// keeps references to argc and argv for its whole life, which is why they and the object are
// static.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "AppInputsBench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static QApplication application(argc, argv);
    }
}

// Two random words and the index make a name such as "Brand Kit 17". The index keeps the names
// distinct even when the words repeat, and the fixed seed gives both benchmarks the same list.
std::vector<QString> makeNames() {
    const std::vector<QString> words{"Brand", "Icons", "Mobile",    "Web",     "Design",    "System",
                                     "Basic", "Kit",   "Marketing", "Toolkit", "Dashboard", "Illustrations"};
    std::mt19937 random(7);
    std::vector<QString> names;
    for (int i = 0; i < 1000; ++i) {
        names.push_back(words[random() % words.size()] + QLatin1Char(' ') + words[random() % words.size()] +
                        QLatin1Char(' ') + QString::number(i));
    }
    return names;
}

// Both filter benchmarks walk through these in a cycle: the sixth step starts again at "b". Each
// round therefore mixes broad and narrow matches.
const QStringList kKeystrokes = {"b", "br", "bra", "bran", "brand"};

// Keeps the names that match at all, best first, as a switcher does.
class ScoringMenu : public ContainerMenu {
public:
    explicit ScoringMenu(std::vector<QString> names) : names_(std::move(names)) {}

    void filterChanged(const QString& text) override {
        // The pairs point into names_, which does not change while they live, so sorting moves
        // pointers and no strings. A name is copied only when its row is made.
        std::vector<std::pair<double, const QString*>> scored;
        scored.reserve(names_.size());
        for (const QString& name : names_) {
            // The limit is inclusive: a score of 1 keeps the name, 0.9 drops it.
            if (const double score = searchScore(name, text); score >= 1) {
                scored.emplace_back(score, &name);
            }
        }
        // The stable sort leaves names with equal scores in the order of names_, so rows don't
        // swap places arbitrarily between keystrokes.
        std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        ListSection section;
        section.items.reserve(scored.size());
        for (const auto& [score, name] : scored) {
            section.items.push_back({*name, {}, {}, {}});
        }
        // The whole section is replaced at each keystroke. The model has to hold the new rows
        // before reload() is called.
        model()->setSections({std::move(section)});
        reload();
    }

private:
    std::vector<QString> names_;
};

void BM_ScoreNamesInALoop(benchmark::State& state) {
    ensureApplication();
    const std::vector<QString> names = makeNames();
    int keystroke = 0;
    for (auto _ : state) {
        const QString& text = kKeystrokes[keystroke++ % kKeystrokes.size()];
        double total = 0;
        for (const QString& name : names) {
            total += searchScore(name, text);
        }
        // The sum exists only to give the scores a use, so the compiler can't drop the loop.
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ScoreNamesInALoop)->Unit(benchmark::kMicrosecond);

void BM_ContainerMenuFiltersPerKeystroke(benchmark::State& state) {
    ensureApplication();
    ScoringMenu menu(makeNames());
    // The menu gets its size once, before the loop, so this is not part of a keystroke's time.
    menu.resize(menu.sizeHint());
    int keystroke = 0;
    for (auto _ : state) {
        menu.filterChanged(kKeystrokes[keystroke++ % kKeystrokes.size()]);
        // Reading the height inside the loop makes it part of the timed step.
        benchmark::DoNotOptimize(menu.listHeight());
    }
}
BENCHMARK(BM_ContainerMenuFiltersPerKeystroke)->Unit(benchmark::kMicrosecond);

QImage makeSnapshot() {
    QImage snapshot(1920, 1080, QImage::Format_RGB32);
    std::mt19937 random(3);
    for (int y = 0; y < snapshot.height(); ++y) {
        // Format_RGB32 stores each pixel in 32 bits, which is what makes a scan line readable as
        // an array of QRgb.
        auto* line = reinterpret_cast<QRgb*>(snapshot.scanLine(y));
        for (int x = 0; x < snapshot.width(); ++x) {
            // Red is random, while green and blue repeat every 256 pixels: the pixel at x 300, y
            // 260 gets green 44 and blue 4. Neighbouring pixels differ, so no area is flat.
            line[x] = qRgb(static_cast<int>(random() % 256), x % 256, y % 256);
        }
    }
    return snapshot;
}

void BM_PlainScaleOfTheArea(benchmark::State& state) {
    ensureApplication();
    const QImage snapshot = makeSnapshot();
    int step = 0;
    for (auto _ : state) {
        // x runs from 400 to 1199 and y from 300 to 699; step 900 gives (500, 400). The 40 × 40
        // area around the centre thus stays inside the 1920 × 1080 snapshot and needs no clipping.
        const QPoint centre(400 + step % 800, 300 + step % 400);
        ++step;
        // 40 pixels become 200, five times the size, with QImage's default fast transformation,
        // which does no smoothing.
        const QImage scaled = snapshot.copy(centre.x() - 20, centre.y() - 20, 40, 40).scaled(200, 200);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}
BENCHMARK(BM_PlainScaleOfTheArea)->Unit(benchmark::kMicrosecond);

void BM_LoupeMagnifiesPerPointerMove(benchmark::State& state) {
    ensureApplication();
    const QImage snapshot = makeSnapshot();
    int step = 0;
    for (auto _ : state) {
        // The same path of centres as in the plain scale, so both benchmarks magnify the same
        // places of the same snapshot.
        const QPoint centre(400 + step % 800, 300 + step % 400);
        ++step;
        const QImage loupe = plimo::app::magnifyLoupe(snapshot, centre);
        benchmark::DoNotOptimize(loupe.constBits());
    }
}
BENCHMARK(BM_LoupeMagnifiesPerPointerMove)->Unit(benchmark::kMicrosecond);

}  // namespace
