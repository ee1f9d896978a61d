// Scrolling a grid of 3,000 asset cells whose thumbnails are already in memory, at
// 1200 × 800 and pixel ratios 1 and 2: per frame, set the scroll position, let
// pending deliveries run and render the viewport into an image. The baseline is a
// QListView in icon mode with the same images as QIcons, the same item size and
// count. Reported per frame: mean and p95 (budget: 1.5× and 2× the list view's).
//
// The cells are the grid's own (delegate, recycling, the asset cell's content view
// with its image, badges and name band); the store's reply is the thumbnail handed
// over at display, as a warm memory cache answers.
#include <QApplication>
#include <QIcon>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCellContentView.hpp"
#include "bench/support/AppBenchMain.hpp"

namespace {

using namespace plimo::app;

constexpr int kCells = 3000;
constexpr int kSide = 120;
constexpr int kFrames = 240;
constexpr int kScrollStep = 37;  // points per frame: lines come and go every few frames

const std::vector<QImage>& thumbnails() {
    static const std::vector<QImage> images = [] {
        std::vector<QImage> made;
        for (int i = 0; i < 16; ++i) {
            QImage image(2 * kSide, 2 * kSide, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor::fromHsv(i * 22, 160, 220));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::white);
            painter.drawEllipse(image.rect().adjusted(40, 40, -40, -40));
            made.push_back(image);
        }
        return made;
    }();
    return images;
}

// An asset cell's look with its thumbnail handed over at display.
class WarmAssetCell : public CollectionCell {
public:
    void didDisplay() override {
        const QRectF bounds = this->bounds();
        content_.setDimensions(QSizeF(2 * kSide, 2 * kSide), false);
        content_.layout(bounds, bounds.adjusted(2, 2, -2, -2));
        content_.layoutImageLayer();
        content_.setImage(thumbnails()[static_cast<std::size_t>(index().row()) % thumbnails().size()]);
        setNeedsDisplay();
    }
    void prepareForReuse() override {
        content_.clearImage();
        CollectionCell::prepareForReuse();
    }
    void applyLayoutAttributes(const QRect& frame, bool animated) override {
        CollectionCell::applyLayoutAttributes(frame, animated);
        const QRectF bounds = this->bounds();
        content_.layout(bounds, bounds.adjusted(2, 2, -2, -2));
    }
    void paint(QPainter& painter) override { content_.paint(painter, ratio); }

    static inline double ratio = 1;

private:
    AssetCellContentView content_;
};

class FixedSquares : public FlowGridLayoutSource {
public:
    QSize itemSize(const QModelIndex&, int) const override { return {kSide, kSide}; }
};

struct FrameTimes {
    double mean = 0;
    double p95 = 0;
};

FrameTimes summarize(std::vector<double>& times) {
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (const double t : times) {
        sum += t;
    }
    return {sum / static_cast<double>(times.size()), times[times.size() * 95 / 100]};
}

// Scrolls `view` frame by frame, rendering its viewport each time; the times in ms.
std::vector<double> scrollFrames(QAbstractItemView& view, double ratio) {
    QImage target(QSize(1200, 800) * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    std::vector<double> times;
    times.reserve(kFrames);
    QScrollBar* bar = view.verticalScrollBar();
    for (int frame = 0; frame < kFrames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        bar->setValue((frame * kScrollStep) % std::max(1, bar->maximum()));
        QCoreApplication::processEvents();
        QPainter painter(&target);
        view.viewport()->render(&painter);
        painter.end();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return times;
}

void report(benchmark::State& state, std::vector<double>& times) {
    const FrameTimes summary = summarize(times);
    state.counters["frame_mean_ms"] = summary.mean;
    state.counters["frame_p95_ms"] = summary.p95;
}

void BM_ListViewIcons(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0));
    QStandardItemModel model;
    for (int i = 0; i < kCells; ++i) {
        auto* item =
            new QStandardItem(QIcon(QPixmap::fromImage(thumbnails()[static_cast<std::size_t>(i) % 16])), QString());
        item->setSizeHint(QSize(kSide, kSide));
        model.appendRow(item);
    }
    QListView list;
    list.setViewMode(QListView::IconMode);
    list.setUniformItemSizes(true);
    list.setIconSize(QSize(kSide - 20, kSide - 20));
    list.setGridSize(QSize(kSide, kSide));
    list.setModel(&model);
    list.resize(1200, 800);
    list.show();
    std::vector<double> times;
    for (auto _ : state) {
        times = scrollFrames(list, ratio);
    }
    report(state, times);
}
BENCHMARK(BM_ListViewIcons)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridOfAssetCells(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0));
    WarmAssetCell::ratio = ratio;
    QStandardItemModel model;
    for (int i = 0; i < kCells; ++i) {
        model.appendRow(new QStandardItem());
    }
    FixedSquares source;
    FlowGridView grid;
    grid.setLayoutSource(&source);
    grid.setSpacing(0, 0);
    auto* cells = new CellDelegate(&grid);
    cells->registerClass<WarmAssetCell>(QStringLiteral("AssetCell"));
    grid.resize(1200, 800);
    grid.show();
    grid.setModel(&model);
    std::vector<double> times;
    for (auto _ : state) {
        times = scrollFrames(grid, ratio);
    }
    report(state, times);
    state.counters["live_cells"] = static_cast<double>(cells->visibleCells().size() + cells->pooledCellCount());
    state.counters["bytes_per_cell_object"] = static_cast<double>(sizeof(WarmAssetCell));
    state.counters["bytes_per_asset_cell_object"] = static_cast<double>(sizeof(AssetCell));
}
BENCHMARK(BM_GridOfAssetCells)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return plimo::bench::runAppBenchmarks(argc, argv); }
