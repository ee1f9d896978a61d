// The content pages' two hot paths, each against the bare library in one run:
// - laying out and painting one viewport of a 5,000-item grid of mixed sizes
//   (with full-width rows and headers) in the FlowGridView, against QListView in
//   icon mode over the same model, which lays every item out before painting;
// - filtering and ranking 2,000 kits for one keystroke of the kit switcher (fold,
//   contains, score, order), against sorting their names as plain text.
#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Store/TextFolding.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/UI/Dashboard/KitSwitcher.hpp"
#include "bench/support/KitNames.hpp"

namespace {

using plimo::app::FlowGridLayoutSource;
using plimo::app::FlowGridView;
using plimo::app::KitSortEntry;

QApplication& contentBenchApp() {
    static int argc = 1;
    static char name[] = "AppContentBench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// Items of three sizes; every 40th row is a full-width text row, every 500th a header.
std::unique_ptr<QStandardItemModel> makeGridModel() {
    auto model = std::make_unique<QStandardItemModel>();
    std::mt19937 random(5);
    for (int row = 0; row < 5000; ++row) {
        auto* item = new QStandardItem(QStringLiteral("Asset %1").arg(row));
        const int kind = row % 500 == 0 ? 2 : (row % 40 == 0 ? 1 : 0);
        const int side = 100 + static_cast<int>(random() % 3) * 50;
        item->setData(kind, Qt::UserRole);
        item->setData(kind == 0 ? QSize(side, side) : QSize(0, kind == 1 ? 60 : 30), Qt::SizeHintRole);
        model->appendRow(item);
    }
    return model;
}

class GridBenchSource : public FlowGridLayoutSource {
public:
    Kind kind(const QModelIndex& index) const override {
        switch (index.data(Qt::UserRole).toInt()) {
        case 1: return Kind::fullWidth;
        case 2: return Kind::header;
        default: return Kind::item;
        }
    }
    QSize itemSize(const QModelIndex& index, int) const override { return index.data(Qt::SizeHintRole).toSize(); }
};

void paintViewport(QAbstractItemView& view, QImage& image) {
    image.fill(Qt::white);
    QPainter painter(&image);
    view.viewport()->render(&painter);
}

void BM_FlowGridViewport(benchmark::State& state) {
    contentBenchApp();
    const auto model = makeGridModel();
    const GridBenchSource source;
    FlowGridView view;
    view.setLayoutSource(&source);
    view.setSpacing(4, 4);
    view.setSectionInsets(QMargins(10, 10, 10, 32));
    view.resize(1000, 700);
    QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.setModel(model.get());  // a fresh layout each time
        paintViewport(view, image);
        view.setModel(nullptr);
    }
}
BENCHMARK(BM_FlowGridViewport)->Unit(benchmark::kMillisecond);

void BM_ListViewIconModeViewport(benchmark::State& state) {
    contentBenchApp();
    const auto model = makeGridModel();
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setUniformItemSizes(false);
    view.setSpacing(2);
    view.setResizeMode(QListView::Adjust);
    view.resize(1000, 700);
    QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.setModel(model.get());
        view.doItemsLayout();
        paintViewport(view, image);
        view.setModel(nullptr);
    }
}
BENCHMARK(BM_ListViewIconModeViewport)->Unit(benchmark::kMillisecond);

std::vector<KitSortEntry> makeSwitcherKits() {
    return plimo::bench::makeKitEntries({"UI", "Kit", "Icons", "Brand", "Café", "Web", "Design", "Été", "Système",
                                         "Logos", "Basic", "Toolkit", "Illus", "ui"},
                                        2000, 17);
}

void BM_SortKitNamesAsText(benchmark::State& state) { plimo::bench::sortKitNamesAsText(state, makeSwitcherKits()); }
BENCHMARK(BM_SortKitNamesAsText)->Unit(benchmark::kMillisecond);

// What the store's folded "contains" and the switcher's ranking do for one keystroke.
void BM_FilterAndRankKitsPerKeystroke(benchmark::State& state) {
    const auto kits = makeSwitcherKits();
    const QString typed = QStringLiteral("cafe");
    for (auto _ : state) {
        const std::string query = plimo::foldText("cafe", true, true);
        std::vector<KitSortEntry> matching;
        for (const auto& kit : kits) {
            if (plimo::foldText(plimo::app::toStdString(kit.name), true, true).find(query) != std::string::npos) {
                matching.push_back(kit);
            }
        }
        const std::vector<std::size_t> order = plimo::app::kitSwitcherOrder(matching, typed);
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_FilterAndRankKitsPerKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
