// Starting a drag of 200 selected assets out of a content page (the drag-begin rule,
// one pasteboard writer per asset, the promising mime data and the drag image) up to
// the point where Qt would run the drag, against building 200 plain QMimeData objects
// with an item entry each, in one run. Each iteration runs both sides, alternating
// which goes first; the counters give each side's time and their ratio (ours / bare).
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QStandardItemModel>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentPageTransfer.hpp"
#include "bench/support/InMemoryCatalog.hpp"

namespace {

using namespace plimo;
using namespace plimo::app;

constexpr int kDragged = 200;

// BENCHMARK_MAIN supplies main, so the application is made on the first call and later calls
// return the same one. QApplication keeps references to argc and argv, which is why they are
// static rather than locals. The platform variable has to be set before the constructor, which
// reads it to pick the plugin.
QApplication& dragBenchApp() {
    static int argc = 1;
    static char name[] = "AppDragBench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// Answers the page's lookups from `rows` by row number alone, so `rows` must hold an item for each
// model row, in the same order. The index is not range-checked.
class DragBenchPage : public ContentPage {
public:
    std::vector<std::shared_ptr<Item>> rows;
    std::optional<Selectable> object(const QModelIndex& index) const override {
        return Selectable{Selectable::Kind::item, nullptr, nullptr, rows[static_cast<std::size_t>(index.row())], {}};
    }
};

double dragBenchSeconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DragOf200Assets(benchmark::State& state) {
    dragBenchApp();
    plimo::bench::setUpBenchConfig();
    const std::shared_ptr<ManagedObjectContext> stack = plimo::bench::inMemoryCatalog();
    ObjectContext& main = *stack->mainContext();
    DragBenchPage page;
    QStandardItemModel model;
    for (int index = 0; index < kDragged; ++index) {
        auto asset = main.insertNewObject<Asset>(Asset::entityName);
        asset->setID("A" + std::to_string(index));
        asset->setType(rawValue(AssetType::png));
        asset->setIsDownloaded(true);
        auto item = main.insertNewObject<Item>(Item::entityName);
        item->setID("I" + std::to_string(index));
        item->setItemType(ItemType::asset);
        item->setAsset(asset);
        // The item and its model row are appended in the same pass, so row 7 of the model resolves
        // to the item with ID "I7".
        page.rows.push_back(item);
        model.appendRow(new QStandardItem(QString::number(index)));
    }
    main.save();
    page.grid()->setModel(&model);
    // Has to follow setModel, because a view gets a new, empty selection model with each model it
    // is given.
    page.grid()->selectAll();
    ContentPageTransfer::setDragRunner([](QDrag&) { return Qt::IgnoreAction; });  // stop where Qt would take over

    const auto ours = [&] {
        // A refused drag would return early and count as a very fast run, so it ends the benchmark
        // instead.
        if (!page.transfer().beginDrag(model.index(0, 0), Qt::NoModifier)) {
            std::abort();
        }
    };
    const auto bare = [&] {
        // The objects are freed when the lambda returns, so the bare time includes destroying them
        // as well as building them.
        std::vector<std::unique_ptr<QMimeData>> made;
        made.reserve(kDragged);
        for (int index = 0; index < kDragged; ++index) {
            auto data = std::make_unique<QMimeData>();
            data->setData(QStringLiteral("application/x-plimo-item"),
                          QByteArray("{\"id\":\"I") + QByteArray::number(index) + "\"}");
            made.push_back(std::move(data));
        }
        benchmark::DoNotOptimize(made.data());
    };
    double oursTotal = 0;
    double bareTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Swapping the order evens out what the first side leaves behind in caches and allocator
        // for the second. The benchmark's own time per iteration covers both sides together; only
        // the counters separate them.
        if (oursFirst) {
            oursTotal += dragBenchSeconds(ours);
            bareTotal += dragBenchSeconds(bare);
        } else {
            bareTotal += dragBenchSeconds(bare);
            oursTotal += dragBenchSeconds(ours);
        }
        oursFirst = !oursFirst;
    }
    const double runs = static_cast<double>(state.iterations());
    // Totals are in seconds: 0.5 s over 1,000 runs gives 500 µs. The ratio needs no division by
    // runs, since it cancels out.
    state.counters["ours_us"] = oursTotal / runs * 1e6;
    state.counters["bare_us"] = bareTotal / runs * 1e6;
    state.counters["ratio"] = bareTotal > 0 ? oursTotal / bareTotal : 0;
    // The runner was set through the class, not this page, so it would otherwise stay in place
    // after the function returns.
    ContentPageTransfer::setDragRunner(nullptr);
}
BENCHMARK(BM_DragOf200Assets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
