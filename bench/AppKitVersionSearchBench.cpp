// The kit search page over a kit version of 10,000 items (names, tags and three
// colours each, in 20 sections), each against the bare query in one run:
// - one keystroke's search: the page's search (a new live model of the matches,
//   their grouping by section and the grid's relayout, then the event loop's
//   repaint) against Item::query with the same search predicate and order alone
//   (budget 1.5×);
// - typing "logo" key by key into the page's field through key events (a press and
//   a release per letter, as a keyboard sends them), against the
//   four bare queries of "l", "lo", "log" and "logo" (budget 2×). Emptying the field
//   between rounds is not timed.
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSearchController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Search/SearchResultsModel.hpp"
#include "bench/support/AppBenchMain.hpp"
#include "bench/support/InMemoryCatalog.hpp"

namespace {

using namespace plimo;
using plimo::app::KitSearchController;

constexpr int kVersionItems = 10'000;
constexpr int kVersionSections = 20;

// Names, tags and colour names cycle through these, so "logo" matches one item in
// five by name and the colour words match across every section.
const std::array<const char*, 5> kSearchBenchNames = {"Logo", "Icon", "Banner", "Photo", "Badge"};
const std::array<const char*, 4> kSearchBenchTags = {"brand,primary", "marketing", "web,social", "print"};
const std::array<const char*, 6> kSearchBenchColors = {"Blue", "Red", "Yellow", "Green", "Black", "White"};

// A signed-in session over an in-memory store with one kit whose draft holds the
// 10,000 items.
struct SearchedVersion {
    std::shared_ptr<Session> session;
    std::shared_ptr<ScopeKit> kit;
    std::shared_ptr<KitVersion> draft;
};

const SearchedVersion& searchedVersion() {
    static const SearchedVersion made = [] {
        SearchedVersion library;
        library.session = bench::inMemorySession();
        ObjectContext& main = *library.session->mainMOC();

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
        library.kit->setName("Brand Basics");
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
        std::vector<std::shared_ptr<Section>> sections;
        for (int s = 0; s < kVersionSections; ++s) {
            auto section = main.insertNewObject<Section>(Section::entityName);
            section->setID("SEC-" + std::to_string(s));
            section->setKitID("K1");
            section->setVersionNumber(0);
            section->setVersion(library.draft);
            section->setDisplayOrder(s);
            section->setStatus("active");
            section->setName("Section " + std::to_string(s));
            sections.push_back(std::move(section));
        }
        for (int i = 0; i < kVersionItems; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const std::shared_ptr<Section>& in = sections[at % sections.size()];
            auto item = main.insertNewObject<Item>(Item::entityName);
            item->setID("I" + std::to_string(i));
            item->setKitID("K1");
            item->setVersionNumber(0);
            item->setVersion(library.draft);
            item->setStatus("active");
            item->setType("asset");
            item->setDisplayOrder(i);
            item->setSection(in);
            item->setSectionID(in->id());
            auto asset = main.insertNewObject<Asset>(Asset::entityName);
            asset->setName(std::string(kSearchBenchNames[at % kSearchBenchNames.size()]) + " " + std::to_string(i));
            asset->setType(i % 3 == 0 ? "SVG" : "PNG");
            asset->setWidth(static_cast<float>(100 + i % 7 * 10));
            asset->setHeight(100);
            asset->setKeywords(std::string(kSearchBenchTags[at % kSearchBenchTags.size()]));
            for (std::size_t c = 0; c < 3; ++c) {
                auto color = main.insertNewObject<Color>(Color::entityName);
                color->setName(std::string(kSearchBenchColors[(at + c * 2) % kSearchBenchColors.size()]));
                color->setAsset(asset);
            }
            item->setAsset(asset);
        }
        main.save();
        return library;
    }();
    return made;
}

// The texts of successive keystroke searches: a name and a colour word in turn.
const std::array<const char*, 2> kKeystrokeTexts = {"logo", "blue"};
// The field's texts while "logo" is typed.
const std::array<const char*, 4> kTypedTexts = {"l", "lo", "log", "logo"};

// A press and a release of `key` sent to `field`; nothing modified.
void typeKey(QWidget* field, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

// The timed steps are functions of their own, so a profiler can count each side's
// instructions per step (callgrind --toggle-collect on their names).
[[gnu::noinline]] std::size_t bareQuery(const SearchedVersion& library, const char* text) {
    return Item::query(Item::searchPredicate(*library.draft, text), Item::defaultSortDescriptors()).size();
}

// The kit search page of the version, shown at 1120 × 720 with an empty field.
std::unique_ptr<KitSearchController> openKitSearch(const SearchedVersion& library) {
    auto page = std::make_unique<KitSearchController>();
    page->setPageDescription(app::KitPageDescription::search(library.kit, library.draft, std::string()));
    page->resize(1120, 720);
    page->show();
    page->restoreState();
    QCoreApplication::processEvents();
    return page;
}

void closeKitSearch(std::unique_ptr<KitSearchController>& page) {
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One keystroke's search on the page and the repaint of what it shows.
[[gnu::noinline]] void searchKeystroke(KitSearchController& page, const char* text) {
    page.performSearch(QString::fromLatin1(text));
    QCoreApplication::processEvents();
}

// "logo" typed into `field` key by key, each key's search shown before the next.
[[gnu::noinline]] void typeLogo(QWidget* field) {
    for (const char* text : kTypedTexts) {
        const char letter = text[std::char_traits<char>::length(text) - 1];
        typeKey(field, static_cast<Qt::Key>(Qt::Key_A + (letter - 'a')), QString(QChar::fromLatin1(letter)));
        QCoreApplication::processEvents();
    }
}

void BM_BareKitVersionQuery(benchmark::State& state) {
    const SearchedVersion& library = searchedVersion();
    std::size_t step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareQuery(library, kKeystrokeTexts[step++ % kKeystrokeTexts.size()]));
    }
}
BENCHMARK(BM_BareKitVersionQuery)->Unit(benchmark::kMillisecond);

void BM_KitSearchPerKeystroke(benchmark::State& state) {
    const SearchedVersion& library = searchedVersion();
    std::unique_ptr<KitSearchController> page = openKitSearch(library);
    std::size_t step = 0;
    for (auto _ : state) {
        searchKeystroke(*page, kKeystrokeTexts[step++ % kKeystrokeTexts.size()]);
    }
    if (!page->results()->hasResults()) {
        state.SkipWithError("the search found nothing");
    }
    closeKitSearch(page);
}
BENCHMARK(BM_KitSearchPerKeystroke)->Unit(benchmark::kMillisecond);

void BM_BareQueriesOfTypedLogo(benchmark::State& state) {
    const SearchedVersion& library = searchedVersion();
    for (auto _ : state) {
        for (const char* text : kTypedTexts) {
            benchmark::DoNotOptimize(bareQuery(library, text));
        }
    }
}
BENCHMARK(BM_BareQueriesOfTypedLogo)->Unit(benchmark::kMillisecond);

void BM_TypingLogoIntoKitSearch(benchmark::State& state) {
    const SearchedVersion& library = searchedVersion();
    std::unique_ptr<KitSearchController> page = openKitSearch(library);
    app::VQTextField* field = page->searchItem()->textField();
    for (auto _ : state) {
        typeLogo(field);
        state.PauseTiming();
        field->selectAll();
        typeKey(field, Qt::Key_Backspace, QString());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (field->text().isEmpty() && page->results()->hasResults()) {
        state.SkipWithError("the emptied field still shows results");
    }
    closeKitSearch(page);
}
BENCHMARK(BM_TypingLogoIntoKitSearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return plimo::bench::runAppBenchmarks(argc, argv); }
