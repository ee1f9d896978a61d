// The inspector column's bookkeeping, each against a bare container in one run:
// - selecting 10,000 items one by one (ItemSelection::add, then the one coalesced
//   change notice on the UI clock) against inserting the same ids into a bare
//   std::unordered_map<std::string, std::string>;
// - the edit script between two lists of 2,000 tags (10 % moved, 5 % new) by
//   heckelDiff against building one std::unordered_map of the old list.
// The items live in an in-memory store made once, outside the timing.
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/HeckelDiff.hpp"
#include "PlimoApp/Misc/ItemSelection.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "bench/support/AppBenchMain.hpp"
#include "bench/support/InMemoryCatalog.hpp"

namespace {

using namespace plimo;
using plimo::app::ItemSelection;
using plimo::app::ItemSelectionDelegate;

constexpr int kSelected = 10'000;
constexpr int kTags = 2'000;

// items and ids run in parallel: ids[i] is the id of items[i]. The bare map can then insert the
// same ids without touching a model object.
struct SelectionLibrary {
    std::shared_ptr<Session> session;
    std::shared_ptr<ScopeKit> kit;
    std::vector<std::shared_ptr<Item>> items;
    std::vector<std::string> ids;
};

// Built on the first call and shared by the benchmarks after that. They call it before their timed
// loops, so the inserts and the save don't count.
const SelectionLibrary& selectionLibrary() {
    static const SelectionLibrary made = [] {
        SelectionLibrary library;
        library.session = bench::inMemorySession();
        ObjectContext& main = *library.session->mainMOC();
        auto scope = main.insertNewObject<Scope>(Scope::entityName);
        scope->setId("S1");
        scope->setUuid("S1");
        scope->setStatus("active");
        library.kit = main.insertNewObject<ScopeKit>(ScopeKit::entityName);
        library.kit->setKitID("K1");
        library.kit->setScope(scope);
        library.kit->setName("Brand");
        library.kit->setStatus("active");
        for (int index = 0; index < kSelected; ++index) {
            auto item = main.insertNewObject<Item>(Item::entityName);
            item->setID("ITEM-" + std::to_string(index));
            item->setKitID("K1");
            item->setType("asset");
            item->setStatus("active");
            library.items.push_back(item);
            library.ids.push_back(item->id());
        }
        main.save();
        return library;
    }();
    return made;
}

class CountingDelegate : public QObject, public ItemSelectionDelegate {
public:
    // The count grows over all iterations of a run; the benchmark divides it by their number at
    // the end.
    void itemSelectionDidChange(ItemSelection&) override { ++notices; }
    int notices = 0;
};

void BM_ItemSelectionAdd10000(benchmark::State& state) {
    const SelectionLibrary& library = selectionLibrary();
    // install() takes over ownership, and this plain pointer stays behind only to move the time
    // forward. It must not be used after the clock is replaced at the end of the function.
    auto* clock = new app::ManualClock;
    app::UIClock::install(std::unique_ptr<app::UIClock>(clock));
    // Declared outside the loop, so it outlives each selection that points to it.
    CountingDelegate delegate;
    for (auto _ : state) {
        ItemSelection selection;
        selection.setDelegate(&delegate);
        for (const std::shared_ptr<Item>& item : library.items) {
            // A notice is scheduled only when add() reports true, once per added item, which gives
            // the coalescing 10,000 requests to merge.
            if (selection.add(item, library.kit)) {
                selection.scheduleChange();
            }
        }
        // Moving the manual clock by the full delay makes the pending notice due at once, so no
        // real waiting enters the time.
        clock->advance(ItemSelection::kChangeDelay);
        benchmark::DoNotOptimize(selection.count());
        // Only detaching the delegate is left out of the timing. The selection itself is destroyed
        // at the end of the body, after timing resumes, just as the bare map's destruction is
        // timed.
        state.PauseTiming();
        selection.clearDelegate();
        state.ResumeTiming();
    }
    // Notices per iteration: 1 means that all the requests of a round were merged into one, while
    // 10,000 would mean one for each item.
    state.counters["notices"] = delegate.notices / static_cast<double>(state.iterations());
    // Takes the manual clock out again, so that it does not stay installed for the benchmarks that
    // follow.
    app::UIClock::install(nullptr);
}
BENCHMARK(BM_ItemSelectionAdd10000)->Unit(benchmark::kMicrosecond);

void BM_BareMapInsert10000(benchmark::State& state) {
    const SelectionLibrary& library = selectionLibrary();
    for (auto _ : state) {
        std::unordered_map<std::string, std::string> map;
        for (const std::string& id : library.ids) {
            map.emplace(id, "K1");
        }
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BM_BareMapInsert10000)->Unit(benchmark::kMicrosecond);

// 2,000 tags, then the same with a tenth moved elsewhere and one in twenty replaced by a new tag.
struct TagLists {
    std::vector<std::string> before;
    std::vector<std::string> after;
};

// Every tag stays unique within its list, because moves only reorder and new tags have a prefix
// and number of their own. The fixed seed gives the same edit script in each run.
const TagLists& tagLists() {
    static const TagLists made = [] {
        TagLists lists;
        for (int index = 0; index < kTags; ++index) {
            lists.before.push_back("tag-" + std::to_string(index));
        }
        lists.after = lists.before;
        std::mt19937 random(7);
        for (int moved = 0; moved < kTags / 10; ++moved) {
            const auto from = static_cast<std::ptrdiff_t>(random() % lists.after.size());
            // The tag is copied first, since erasing it destroys the element.
            std::string tag = lists.after[static_cast<std::size_t>(from)];
            lists.after.erase(lists.after.begin() + from);
            // After the erase 1,999 tags are left, with 2,000 places to insert at. The + 1 makes
            // the end of the list one of them.
            const auto to = static_cast<std::ptrdiff_t>(random() % (lists.after.size() + 1));
            lists.after.insert(lists.after.begin() + to, std::move(tag));
        }
        for (int fresh = 0; fresh < kTags / 20; ++fresh) {
            // The same position can be drawn twice, and then the later tag replaces the earlier
            // one, so at most 100 new tags remain.
            lists.after[random() % lists.after.size()] = "new-" + std::to_string(fresh);
        }
        return lists;
    }();
    return made;
}

void BM_HeckelDiff2000Tags(benchmark::State& state) {
    const TagLists& lists = tagLists();
    for (auto _ : state) {
        // Both lists are ready before the loop, so the time covers the diff and the release of its
        // result.
        const app::HeckelEdits edits = app::heckelDiff(lists.before, lists.after);
        benchmark::DoNotOptimize(edits.moves.size());
    }
}
BENCHMARK(BM_HeckelDiff2000Tags)->Unit(benchmark::kMicrosecond);

void BM_BareMapOfOldTags(benchmark::State& state) {
    const TagLists& lists = tagLists();
    for (auto _ : state) {
        // Maps each old tag to its position, one hash and one insert per tag, as a measure for a
        // single pass over the old list.
        std::unordered_map<std::string, int> map;
        for (std::size_t index = 0; index < lists.before.size(); ++index) {
            map.emplace(lists.before[index], static_cast<int>(index));
        }
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BM_BareMapOfOldTags)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return plimo::bench::runAppBenchmarks(argc, argv); }
