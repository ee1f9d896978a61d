// The live list model applying a change of 50 objects to 5,000 rows (a fetch, the
// difference, row removals and insertions), against a plain fetch of the same
// request after the same change, in one run. The ratio is what keeping a list
// live costs over fetching it again.
#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"

namespace {

constexpr int kRows = 5'000;
constexpr int kChanged = 50;

struct SpacesStore {
    std::shared_ptr<plimo::ObjectContext> context;
    std::vector<std::shared_ptr<plimo::Scope>> spaces;
};

SpacesStore& spacesStore() {
    static SpacesStore made = [] {
        SpacesStore store;
        store.context =
            plimo::ObjectContext::make(plimo::PersistentStore::openInMemory(plimo::currentModel()),
                                       plimo::ObjectContext::ConcurrencyType::mainQueue, "AppFetchedResultsBench");
        for (int i = 0; i < kRows; ++i) {
            auto space = store.context->insertNewObject<plimo::Scope>(plimo::Scope::entityName);
            char name[32];
            std::snprintf(name, sizeof name, "Space %05d", i);
            space->setId(std::to_string(i));
            space->setUuid(std::to_string(i));
            space->setName(name);
            space->setStatus("active");
            space->setAccessStatus("active");
            store.spaces.push_back(space);
        }
        store.context->save();
        return store;
    }();
    return made;
}

plimo::FetchRequest activeSpacesByName() {
    plimo::FetchRequest request(std::string(plimo::Scope::entityName),
                                plimo::equal("status", "active") && plimo::equal("accessStatus", "active"));
    request.sortDescriptors = {{"name", true}};
    return request;
}

// Takes 50 spaces spread over the list out of it, or puts them back.
void toggleFifty(SpacesStore& store, bool remove) {
    for (int i = 0; i < kChanged; ++i) {
        store.spaces[static_cast<std::size_t>(i * (kRows / kChanged))]->setStatus(remove ? "deleted" : "active");
    }
    store.context->processPendingChanges();
}

void BM_PlainRefetch(benchmark::State& state) {
    SpacesStore& store = spacesStore();
    const plimo::FetchRequest request = activeSpacesByName();
    bool remove = true;
    for (auto _ : state) {
        toggleFifty(store, remove);
        remove = !remove;
        benchmark::DoNotOptimize(store.context->fetch(request));
    }
    toggleFifty(store, false);
}
BENCHMARK(BM_PlainRefetch)->Unit(benchmark::kMillisecond);

void BM_FetchedResultsModelApply(benchmark::State& state) {
    SpacesStore& store = spacesStore();
    plimo::app::FetchedResultsModel model(store.context, activeSpacesByName());
    bool remove = true;
    for (auto _ : state) {
        toggleFifty(store, remove);
        remove = !remove;
        model.refetch();
        benchmark::DoNotOptimize(model.rowCount());
    }
    toggleFifty(store, false);
}
BENCHMARK(BM_FetchedResultsModelApply)->Unit(benchmark::kMillisecond);

}  // namespace
