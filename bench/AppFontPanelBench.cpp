// One keystroke in the font panel's family search over 5,000 installed families:
// the provider's filter, the list model's reset and the first 30 rows laid out,
// against a bare QStringListModel in a QListView filtered with the same test. The
// ratio of the two is the panel's own cost per keystroke.
#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Fonts/FontListing.hpp"
#include "PlimoCore/Models/Catalog/InstalledFontProvider.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/UI/Panels/FontPanel/FontPanel.hpp"

namespace {

using plimo::app::FontPanel;

constexpr int kFamilies = 5000;
constexpr int kLaidOutRows = 30;

std::vector<std::string> familyNames() {
    const std::vector<std::string> words{"Sans", "Serif", "Mono", "Display", "Round", "Grotesk", "Slab", "Text"};
    std::vector<std::string> names;
    for (int i = 0; i < kFamilies; ++i) {
        names.push_back("Family " + std::to_string(i) + " " + words[static_cast<std::size_t>(i) % words.size()] + " " +
                        words[static_cast<std::size_t>(i / 8) % words.size()]);
    }
    return names;
}

// Two queries in turn, so that each keystroke changes the list.
const QString& keystroke(std::int64_t iteration) {
    static const QString first = QStringLiteral("sans");
    static const QString second = QStringLiteral("san");
    return iteration % 2 == 0 ? first : second;
}

void BM_FontPanelKeystroke(benchmark::State& state) {
    std::vector<plimo::InstalledFamily> listed;
    for (const std::string& name : familyNames()) {
        plimo::FontFace regular;
        regular.family = name;
        regular.file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        regular.format = "TrueType";
        listed.push_back({name, {regular}});
    }
    FontPanel panel(FontPanel::Create{plimo::InsertMark::section(nullptr), false},
                    [&listed](const std::string&) { return std::make_unique<plimo::InstalledFontProvider>(listed); });
    panel.resize(500, 560);
    panel.show();
    plimo::app::FlowGridView& list = *panel.collectionView();
    std::int64_t iteration = 0;
    for (auto _ : state) {
        panel.loadFamilies(keystroke(iteration++));
        list.relayout();
        benchmark::DoNotOptimize(list.itemFrame(list.model()->index(kLaidOutRows - 1, 0)));
    }
    state.counters["rows"] = static_cast<double>(list.model()->rowCount());
}
BENCHMARK(BM_FontPanelKeystroke)->Unit(benchmark::kMicrosecond);

void BM_BareListModelKeystroke(benchmark::State& state) {
    QStringList names;
    for (const std::string& name : familyNames()) {
        names.append(QString::fromStdString(name));
    }
    QStringListModel model;
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(500, 320);
    view.show();
    std::int64_t iteration = 0;
    for (auto _ : state) {
        // The same test as the installed fonts' filter: lower-cased name holds the
        // lower-cased, trimmed query.
        const QString query = keystroke(iteration++).trimmed().toLower();
        QStringList found;
        for (const QString& name : names) {
            if (name.toLower().contains(query)) {
                found.append(name);
            }
        }
        model.setStringList(found);
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.visualRect(model.index(kLaidOutRows - 1, 0)));
    }
    state.counters["rows"] = static_cast<double>(model.rowCount());
}
BENCHMARK(BM_BareListModelKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    plimo::app::UIClock::install(std::make_unique<plimo::app::ManualClock>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
