// The panel of several selected assets over 1,000 selected assets of a kit's draft
// (5 tags each out of 60, 2 colours each out of 300), each against the bare work
// in one run:
// - MultiItemInspector::update() against a bare loop reading the same assets'
//   keyword lists and colours' file hashes into unordered maps;
// - adding a tag to all of them and taking it back (the action, its undo and the
//   panel's refresh after each through its observer) against the same action and
//   undo with no panel.
#include <QApplication>
#include <QCoreApplication>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/ActionCoordinator/ActionMultiAssetAddTags.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Misc/ItemSelection.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/MultiItemInspector.hpp"
#include "bench/support/AppBenchMain.hpp"
#include "bench/support/InMemoryCatalog.hpp"

namespace {

using namespace plimo;

constexpr int kSelected = 1'000;
constexpr int kTagsEach = 5;
constexpr int kTagPool = 60;
constexpr int kColoursEach = 2;
constexpr int kColourPool = 300;

// A signed-in session over an in-memory store with one editable draft of 1,000
// tagged, coloured assets, all selected.
struct MultiLibrary {
    std::shared_ptr<Session> session;
    std::shared_ptr<ScopeKit> kit;
    std::vector<std::shared_ptr<Item>> items;
    std::unique_ptr<app::ItemSelection> selection;

    ObjectContext& main() const { return *session->mainMOC(); }
};

// Not const, because the tag benchmarks change the assets. They share this one library, so each of
// them has to undo what it adds.
MultiLibrary& multiLibrary() {
    static MultiLibrary made = [] {
        MultiLibrary library;
        library.session = bench::inMemorySession();
        ObjectContext& main = library.main();
        auto scope = main.insertNewObject<Scope>(Scope::entityName);
        scope->setId("S1");
        scope->setUuid("S1");
        scope->setName("Studio");
        scope->setStatus("active");
        library.kit = main.insertNewObject<ScopeKit>(ScopeKit::entityName);
        library.kit->setKitID("K1");
        library.kit->setScope(scope);
        library.kit->setName("Brand");
        library.kit->setStatus("active");
        library.kit->setPermissions("view,edit_content");
        auto draft = main.insertNewObject<KitVersion>(KitVersion::entityName);
        draft->setKitID("K1");
        draft->setVersionNumber(0);
        draft->setScopeID("S1");
        draft->setStatus("active");
        library.selection = std::make_unique<app::ItemSelection>();
        for (int i = 0; i < kSelected; ++i) {
            auto item = main.insertNewObject<Item>(Item::entityName);
            item->setID("I" + std::to_string(i));
            item->setKitID("K1");
            item->setVersionNumber(0);
            item->setVersion(draft);
            item->setStatus("active");
            item->setType("asset");
            auto asset = main.insertNewObject<Asset>(Asset::entityName);
            asset->setID("A" + std::to_string(i));
            asset->setType("COLOR");
            asset->setName("Asset " + std::to_string(i));
            std::vector<std::string> tags;
            for (int t = 0; t < kTagsEach; ++t) {
                // Asset 0 gets tags 0, 13, 26, 39 and 52; asset 10 gets 10, 23, 36, 49 and 2. The
                // steps of 13 never meet within five tags, so an asset has no tag twice, and the
                // factor 7 shares no divisor with 60, so the whole pool is used.
                tags.push_back("tag" + std::to_string((i * 7 + t * 13) % kTagPool));
            }
            asset->setKeywordArray(tags);
            item->setAsset(asset);
            for (int c = 0; c < kColoursEach; ++c) {
                // Asset 0 takes shades 0 and 1, asset 1 takes 2 and 3, and asset 150 starts again
                // at 0. Each shade is therefore shared by six or seven of the 1,000 assets.
                const int shade = (i * kColoursEach + c) % kColourPool;
                auto color = main.insertNewObject<Color>(Color::entityName);
                color->setAsset(asset);
                // Shade 150 gives 0.5, 0.5 and 0.75. The conversion to double prevents an integer
                // division, which would turn the first component into 0 for every shade. All
                // components stay between 0 and 1, and no two shades give the same first
                // component.
                color->update(ColorValue(shade / double(kColourPool), 0.5, 1.0 - shade / double(2 * kColourPool), 1));
            }
            library.items.push_back(item);
            // The selection is filled while the library is built, so the benchmarks measure the
            // panel and the action without the cost of selecting.
            library.selection->add(item, library.kit);
        }
        main.save();
        return library;
    }();
    return made;
}

// Delivers what is already posted first, then lets the event loop handle whatever else is pending,
// including events that the first step caused.
void turnEventLoop() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void BM_BareSharedAttributes(benchmark::State& state) {
    MultiLibrary& library = multiLibrary();
    for (auto _ : state) {
        std::unordered_map<std::string, int> tags;
        // Keyed by file hash, so equal colours of different assets end up in one entry. Tags are
        // counted per name in the same way, so both maps hold only distinct values.
        std::unordered_map<std::string, std::shared_ptr<Color>> colours;
        for (const std::shared_ptr<Item>& item : library.items) {
            const std::shared_ptr<Asset> asset = item->asset();
            for (const std::string& tag : asset->keywordArray()) {
                ++tags[tag];
            }
            for (std::shared_ptr<Color>& colour : asset->colors()) {
                // std::move is only a cast here. The pointer is emptied inside the assignment,
                // after fileHash() has been read for the key.
                colours[colour->fileHash()] = std::move(colour);
            }
        }
        benchmark::DoNotOptimize(tags.size() + colours.size());
    }
}
BENCHMARK(BM_BareSharedAttributes)->Unit(benchmark::kMillisecond);

void BM_MultiInspectorUpdate(benchmark::State& state) {
    MultiLibrary& library = multiLibrary();
    app::MultiItemInspector panel;
    // The panel gets its selection once, before timing starts; the loop then repeats update() over
    // an unchanged selection.
    panel.updateFromSelection(*library.selection);
    for (auto _ : state) {
        panel.update();
        benchmark::DoNotOptimize(panel.tags().size() + panel.colors().size());
    }
    // Read after the loop, so they show what the last update left in the panel and how much it had
    // to handle.
    state.counters["tags"] = double(panel.tags().size());
    state.counters["colours"] = double(panel.colors().size());
}
BENCHMARK(BM_MultiInspectorUpdate)->Unit(benchmark::kMillisecond);

// Adds "benchmark" to all selected assets and undoes it, saving after each as the
// application's save does; with `panel`, waits for its refresh after each.
void addToAllAndUndo(MultiLibrary& library, bool withPanel) {
    // Each round needs a new action object, since the coordinator is handed this one and undoes it
    // below.
    ActionCoordinator::shared().run(std::make_shared<ActionMultiAssetAddTags>(library.items, "benchmark"));
    library.main().processPendingChanges();
    if (withPanel) {
        turnEventLoop();
    }
    ActionCoordinator::shared().undo();
    library.main().processPendingChanges();
    if (withPanel) {
        turnEventLoop();
    }
}

void BM_AddToAllBare(benchmark::State& state) {
    MultiLibrary& library = multiLibrary();
    for (auto _ : state) {
        addToAllAndUndo(library, false);
    }
    // The coordinator is shared by the whole process and outlives this benchmark. Clearing it
    // after the loop costs no measured time and keeps these actions from reaching the next
    // benchmark.
    ActionCoordinator::shared().clear();
}
BENCHMARK(BM_AddToAllBare)->Unit(benchmark::kMillisecond);

void BM_AddToAllWithPanel(benchmark::State& state) {
    MultiLibrary& library = multiLibrary();
    app::MultiItemInspector panel;
    // The panel gets a size and is shown, so its refreshes include the layout and painting of a
    // visible widget.
    panel.resize(240, 800);
    panel.show();
    panel.updateFromSelection(*library.selection);
    // Handles the events of the first show and fill before the loop, so the first iteration
    // doesn't pay for them.
    turnEventLoop();
    for (auto _ : state) {
        addToAllAndUndo(library, true);
    }
    ActionCoordinator::shared().clear();
}
BENCHMARK(BM_AddToAllWithPanel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return plimo::bench::runAppBenchmarks(argc, argv); }
