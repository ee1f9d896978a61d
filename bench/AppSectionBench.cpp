// A kit section page over 2,000 items, each against the bare store in one run:
// - opening it (the page's fetch, its cells for the first screen and their first
//   paint) against fetching the same rows with a bare FetchRequest;
// - applying 100 items inserted into the open section and saved (the live model's
//   difference and the grid's relayout and repaint) against fetching the section
//   again after the same insertion; the insertion itself is not timed;
// - one step of a drag of files over the open section (the rows in the band at
//   the pointer, the drop position and the insertion bar moved) against the grid's
//   bare hit test at the same pointer.
#include <QApplication>
#include <QDragMoveEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/MainQueueBinding.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"

namespace {

using namespace plimo;
using plimo::app::KitPageDescription;
using plimo::app::KitSectionPage;

constexpr int kSectionItems = 2'000;
constexpr int kInserted = 100;

QApplication& sectionBenchApp() {
    static int argc = 1;
    static char name[] = "AppSectionBench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto made = std::make_unique<QApplication>(argc, argv);
        // The live model hears of changes through the main queue.
        plimo::app::bindMainQueueToEventLoop();
        return made;
    }();
    return *app;
}

// A signed-in session over an in-memory store with one kit whose draft has one
// section of 2,000 asset items.
struct SectionLibrary {
    std::shared_ptr<Session> session;
    std::shared_ptr<ScopeKit> kit;
    std::shared_ptr<KitVersion> draft;
    std::shared_ptr<Section> section;

    ObjectContext& main() const { return *session->mainMOC(); }

    std::shared_ptr<Item> addItem(const std::string& id, double order) const {
        auto item = main().insertNewObject<Item>(Item::entityName);
        item->setID(id);
        item->setKitID(kit->kitID());
        item->setVersionNumber(0);
        item->setVersion(draft);
        item->setStatus("active");
        item->setType("asset");
        item->setDisplayOrder(order);
        item->setSection(section);
        item->setSectionID(section->id());
        auto asset = main().insertNewObject<Asset>(Asset::entityName);
        asset->setName("Asset " + id);
        item->setAsset(asset);
        return item;
    }

    FetchRequest sectionRequest() const {
        FetchRequest request(std::string(Item::entityName),
                             equal("section", section->objectID()) && equal("status", Value(std::string("active"))));
        request.sortDescriptors = {SortDescriptor{"displayOrder", true}, SortDescriptor{"createdAt", true}};
        return request;
    }
};

SectionLibrary& sectionLibrary() {
    static SectionLibrary made = [] {
        sectionBenchApp();
        if (!Config::currentIfInstalled()) {
            Config::setup(
                Config(Config::Service::production(),
                       {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                       "com.plimoapp.Plimo"));
        }
        SectionLibrary library;
        auto stack = ManagedObjectContext::make({}, ManagedObjectContext::StoreType::inMemory, currentModel());
        library.session = std::make_shared<Session>("42", std::nullopt, stack);
        Session::setCurrent(library.session);
        library.session->setSyncEnabled(false);
        ObjectContext& main = library.main();

        auto scope = main.insertNewObject<Scope>(Scope::entityName);
        scope->setId("S1");
        scope->setUuid("S1");
        scope->setName("Studio");
        scope->setStatus("active");
        scope->setAccessStatus("active");
        scope->setAccessRole("admin");
        library.kit = main.insertNewObject<ScopeKit>(ScopeKit::entityName);
        library.kit->setKitID("K1");
        library.kit->setScope(scope);
        library.kit->setName("Brand");
        library.kit->setStatus("active");
        library.kit->setAccessStatus("active");
        library.kit->setAccessRole("admin");
        library.kit->setPermissions("view");
        library.kit->setUseVersion(0);
        library.draft = main.insertNewObject<KitVersion>(KitVersion::entityName);
        library.draft->setKitID("K1");
        library.draft->setVersionNumber(0);
        library.draft->setVersionIdentifier("0.0");
        library.draft->setScopeID("S1");
        library.draft->setStatus("active");
        library.section = main.insertNewObject<Section>(Section::entityName);
        library.section->setID("SEC-1");
        library.section->setKitID("K1");
        library.section->setVersionNumber(0);
        library.section->setVersion(library.draft);
        library.section->setDisplayOrder(0);
        library.section->setStatus("active");
        library.section->setName("Logos");
        for (int i = 0; i < kSectionItems; ++i) {
            library.addItem("I" + std::to_string(i), i);
        }
        main.save();
        return library;
    }();
    return made;
}

// Opens the section page at 1120 × 720 and paints its first screen.
std::unique_ptr<KitSectionPage> openSectionPage(const SectionLibrary& library, QImage& canvas) {
    auto page = std::make_unique<KitSectionPage>();
    page->setPageDescription(KitPageDescription::section(library.kit, library.section));
    page->resize(1120, 720);
    page->show();
    page->restoreState();
    QPainter painter(&canvas);
    page->render(&painter);
    return page;
}

void BM_BareSectionFetch(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    const FetchRequest request = library.sectionRequest();
    for (auto _ : state) {
        benchmark::DoNotOptimize(library.main().fetch(request));
    }
}
BENCHMARK(BM_BareSectionFetch)->Unit(benchmark::kMillisecond);

void BM_SectionPageOpen(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    QImage canvas(1120, 720, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        std::unique_ptr<KitSectionPage> page = openSectionPage(library, canvas);
        state.PauseTiming();
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SectionPageOpen)->Unit(benchmark::kMillisecond);

// Inserts 100 items spread over the section, or deletes the ones inserted last,
// and saves.
void toggleHundred(const SectionLibrary& library, std::vector<std::shared_ptr<Item>>& inserted) {
    if (inserted.empty()) {
        for (int i = 0; i < kInserted; ++i) {
            inserted.push_back(library.addItem("N" + std::to_string(i), i * (kSectionItems / kInserted) + 0.5));
        }
    } else {
        for (const std::shared_ptr<Item>& item : inserted) {
            library.main().deleteObject(*item);
        }
        inserted.clear();
    }
    library.main().save();
}

void BM_RefetchAfterInsertion(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    const FetchRequest request = library.sectionRequest();
    std::vector<std::shared_ptr<Item>> inserted;
    for (auto _ : state) {
        state.PauseTiming();
        toggleHundred(library, inserted);
        state.ResumeTiming();
        benchmark::DoNotOptimize(library.main().fetch(request));
        state.PauseTiming();
        toggleHundred(library, inserted);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RefetchAfterInsertion)->Unit(benchmark::kMillisecond);

void BM_SectionPageAppliesInsertion(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    QImage canvas(1120, 720, QImage::Format_ARGB32_Premultiplied);
    std::unique_ptr<KitSectionPage> page = openSectionPage(library, canvas);
    auto* model = qobject_cast<plimo::app::FetchedResultsModel*>(page->grid()->model());
    int batches = 0;
    QObject::connect(model, &plimo::app::FetchedResultsModel::didChangeContent, [&batches] { ++batches; });
    std::vector<std::shared_ptr<Item>> inserted;
    // The model applies a change when the event loop hands it over; the grid then
    // lays out and paints the screen again.
    const auto applied = [&](int before) {
        while (batches == before) {
            QCoreApplication::processEvents();
        }
        QPainter painter(&canvas);
        page->render(&painter);
    };
    for (auto _ : state) {
        state.PauseTiming();
        int before = batches;
        toggleHundred(library, inserted);
        state.ResumeTiming();
        applied(before);
        state.PauseTiming();
        before = batches;
        toggleHundred(library, inserted);
        applied(before);
        state.ResumeTiming();
    }
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_SectionPageAppliesInsertion)->Unit(benchmark::kMillisecond);

// The pointer of a drag step: alternately over the left and the right half of a
// cell in the middle of the first screen, so the bar moves every step.
QPoint dragStepPoint(const KitSectionPage& page, int step) {
    const QRect cell = page.grid()->visualRect(page.grid()->model()->index(20, 0));
    return QPoint(cell.left() + (step % 2 == 0 ? cell.width() / 4 : cell.width() * 3 / 4), cell.center().y());
}

void BM_BareGridIndexAt(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    QImage canvas(1120, 720, QImage::Format_ARGB32_Premultiplied);
    std::unique_ptr<KitSectionPage> page = openSectionPage(library, canvas);
    int step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(page->grid()->indexAt(dragStepPoint(*page, ++step)));
    }
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_BareGridIndexAt)->Unit(benchmark::kMicrosecond);

void BM_SectionDragMoveStep(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    // Only an editor's page takes the drag.
    library.kit->setPermissions("view,edit_content");
    QImage canvas(1120, 720, QImage::Format_ARGB32_Premultiplied);
    std::unique_ptr<KitSectionPage> page = openSectionPage(library, canvas);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/dropped.png"))});
    int step = 0;
    for (auto _ : state) {
        QDragMoveEvent move(dragStepPoint(*page, ++step), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        benchmark::DoNotOptimize(page->dragOperation(move));
    }
    if (page->dropTarget().kind == plimo::app::SectionDropTarget::Kind::none) {
        state.SkipWithError("the drag found no place");
    }
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    library.kit->setPermissions("view");
}
BENCHMARK(BM_SectionDragMoveStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
