// A kit section page over 2,000 items, each against the bare store in one run:
// - opening it (the page's fetch, its cells for the first screen and their first
//   paint) against fetching the same rows with a bare FetchRequest;
// - applying 100 items inserted into the open section and saved (the live model's
//   difference and the grid's relayout and repaint) against fetching the section
//   again after the same insertion; the insertion itself is not timed;
// - the gallery layout of a second section of 2,000 items with 200 Markdown notes,
//   warmed up, against measuring every note afresh with QTextDocument;
// - heap per item: the open page (its live model and the cells of its first screen)
//   against a QStandardItemModel with the same number of icons in a shown icon-mode
//   QListView, and bytes per asset cell bound to an item without its thumbnail;
// - one step of a drag of files over the open section (the rows in the band at
//   the pointer, the drop position and the insertion bar moved) against the grid's
//   bare hit test at the same pointer;
// - the headline of the text cells: scrolling a section of 1,000 headings,
//   Markdown notes and text-style cards, each frame scrolling the grid, letting the event loop repaint it
//   and rendering its viewport at ratios 1 and 2, against a bare scroll area whose
//   viewport draws the same QTextDocuments (a card's: its sample) straight at its
//   scroll position, framed
//   the same way, both in one run with their wall and CPU ratios (and, for
//   reference, the documents drawn into an image alone); and starting to edit a
//   2,000-character note against setting its text into a bare QTextEdit.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDragMoveEvent>
#include <QIcon>
#include <QImage>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <malloc.h>

#include <benchmark/benchmark.h>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetMeta.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/StyledTextConversion.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/InlineNoteCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextStyleCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/GallerySource.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "bench/support/AppBenchMain.hpp"
#include "bench/support/InMemoryCatalog.hpp"
#include "bench/support/Measure.hpp"

namespace {

using namespace plimo;
using plimo::app::KitPageDescription;
using plimo::app::KitSectionPage;

constexpr int kSectionItems = 2'000;
constexpr int kInserted = 100;
constexpr int kGalleryNoteEvery = 10;  // 200 notes among 2,000 items
constexpr int kTextItems = 1'000;
constexpr int kHeadingEvery = 5;     // the others are notes
constexpr int kTextStyleEvery = 10;  // text-style cards among them
constexpr int kTextScrollStep = 53;  // points per frame
constexpr int kLongNoteLength = 2'000;

// A signed-in session over an in-memory store with one kit whose draft has one
// section of 2,000 asset items.
struct SectionLibrary {
    std::shared_ptr<Session> session;
    std::shared_ptr<ScopeKit> kit;
    std::shared_ptr<KitVersion> draft;
    std::shared_ptr<Section> section;
    std::shared_ptr<Section> guides;  // assets with a note every tenth item
    std::vector<std::shared_ptr<Item>> guideItems;
    std::shared_ptr<Section> notes;  // headings and notes, a long note first
    std::vector<std::shared_ptr<Item>> noteItems;
    std::string longNote;

    ObjectContext& main() const { return *session->mainMOC(); }

    std::shared_ptr<Item> addItem(const std::string& id, double order) const { return addItem(id, order, section); }

    std::shared_ptr<Item> addItem(const std::string& id, double order, const std::shared_ptr<Section>& in) const {
        auto item = main().insertNewObject<Item>(Item::entityName);
        item->setID(id);
        item->setKitID(kit->kitID());
        item->setVersionNumber(0);
        item->setVersion(draft);
        item->setStatus("active");
        item->setType("asset");
        item->setDisplayOrder(order);
        item->setSection(in);
        item->setSectionID(in->id());
        auto asset = main().insertNewObject<Asset>(Asset::entityName);
        asset->setName("Asset " + id);
        item->setAsset(asset);
        return item;
    }

    // A text style placed as a card: a size, an installed font and its file here.
    std::shared_ptr<Item> addTextStyleCard(const std::string& id, double order,
                                           const std::shared_ptr<Section>& in) const {
        std::shared_ptr<Item> item = addItem(id, order, in);
        const std::shared_ptr<Asset> asset = item->asset();
        asset->setID("A" + id);
        asset->setType(rawValue(AssetType::textStyle));
        asset->setName("Body " + id);
        asset->setMetaValue({{"family", "DejaVu Sans"},
                             {"font_name", "DejaVuSans"},
                             {"display_name", "DejaVu Sans"},
                             {"extension", "ttf"}},
                            AssetMeta::Key::font);
        asset->setMetaValue({{"size", "24px"}, {"line_height", "32px"}}, AssetMeta::Key::textStyle);
        asset->setIsDownloaded(true);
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
        SectionLibrary library;
        library.session = bench::inMemorySession();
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
        library.guides = main.insertNewObject<Section>(Section::entityName);
        library.guides->setID("SEC-2");
        library.guides->setKitID("K1");
        library.guides->setVersionNumber(0);
        library.guides->setVersion(library.draft);
        library.guides->setDisplayOrder(1);
        library.guides->setStatus("active");
        library.guides->setName("Guides");
        for (int i = 0; i < kSectionItems; ++i) {
            if (i % kGalleryNoteEvery == 0) {
                auto note =
                    Item::inlineNote("Use the **primary** mark on light backgrounds (item " + std::to_string(i) +
                                         ").\n\n- keep clear space of one *x-height*\n- never stretch it\n"
                                         "1. check contrast\n2. see https://plimo.example/guides/" +
                                         std::to_string(i),
                                     *library.guides);
                library.guideItems.push_back(note);
            } else {
                library.guideItems.push_back(library.addItem("G" + std::to_string(i), i, library.guides));
            }
        }
        library.notes = main.insertNewObject<Section>(Section::entityName);
        library.notes->setID("SEC-3");
        library.notes->setKitID("K1");
        library.notes->setVersionNumber(0);
        library.notes->setVersion(library.draft);
        library.notes->setDisplayOrder(2);
        library.notes->setStatus("active");
        library.notes->setName("Notes");
        while (library.longNote.size() < kLongNoteLength) {
            library.longNote += "Keep the **mark** clear of other elements. ";
        }
        library.longNote.resize(kLongNoteLength);
        library.noteItems.push_back(Item::inlineNote(library.longNote, *library.notes));
        for (int i = 1; i < kTextItems; ++i) {
            const std::string number = std::to_string(i);
            if (i % kTextStyleEvery == kTextStyleEvery / 2) {
                library.noteItems.push_back(library.addTextStyleCard("T" + number, i, library.notes));
                continue;
            }
            library.noteItems.push_back(
                i % kHeadingEvery == 0
                    ? Item::heading("Part " + number, *library.notes)
                    : Item::inlineNote("Note " + number +
                                           ": use the **primary** mark.\n- one\n- two, see [the guide]"
                                           "(https://plimo.example/" +
                                           number + ")",
                                       *library.notes));
        }
        main.save();
        return library;
    }();
    return made;
}

// Opens the page of `shown` (the 2,000 asset items when none) at 1120 × 720 and
// paints its first screen.
std::unique_ptr<KitSectionPage> openSectionPage(const SectionLibrary& library, QImage& canvas,
                                                const std::shared_ptr<Section>& shown = nullptr) {
    auto page = std::make_unique<KitSectionPage>();
    page->setPageDescription(KitPageDescription::section(library.kit, shown ? shown : library.section));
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

// The grid the gallery layout reads its width from, and an index per item.
struct GalleryGrid {
    plimo::app::FlowGridView grid;
    QStandardItemModel rows;

    GalleryGrid() {
        grid.resize(1120, 720);
        rows.setRowCount(kSectionItems);
    }
};

void BM_GalleryLayout(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    GalleryGrid shown;
    plimo::app::GallerySource source;
    const auto layOut = [&] {
        source.updateAssetSize(shown.grid);
        double height = 0;
        for (int row = 0; row < kSectionItems; ++row) {
            height +=
                source
                    .size(library.guideItems[static_cast<std::size_t>(row)].get(), shown.rows.index(row, 0), shown.grid)
                    .size.height();
        }
        return height;
    };
    layOut();  // the warm-up measures each note once
    for (auto _ : state) {
        benchmark::DoNotOptimize(layOut());
    }
}
BENCHMARK(BM_GalleryLayout)->Unit(benchmark::kMicrosecond);

void BM_GalleryMeasuringAfresh(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    GalleryGrid shown;
    plimo::app::GallerySource source;
    source.updateAssetSize(shown.grid);
    const double width = source.usableWidth(shown.grid);
    for (auto _ : state) {
        double height = 0;
        for (const std::shared_ptr<Item>& item : library.guideItems) {
            if (item->itemType() != ItemType::inlineNote) {
                height += source.assetSize().height();
                continue;
            }
            const std::unique_ptr<QTextDocument> document = plimo::app::toTextDocument(item->attributedString());
            document->setDocumentMargin(0);
            document->setTextWidth(width);
            height += document->size().height();
        }
        benchmark::DoNotOptimize(height);
    }
}
BENCHMARK(BM_GalleryMeasuringAfresh)->Unit(benchmark::kMicrosecond);

// Bytes the allocator hands out now.
double heapInUse() { return static_cast<double>(mallinfo2().uordblks); }

void BM_HeapPerItemSectionPage(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    QImage canvas(1120, 720, QImage::Format_ARGB32_Premultiplied);
    double perItem = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        std::unique_ptr<KitSectionPage> page = openSectionPage(library, canvas);
        QCoreApplication::processEvents();
        perItem = (heapInUse() - before) / kSectionItems;
        state.PauseTiming();
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_item"] = perItem;
}
BENCHMARK(BM_HeapPerItemSectionPage)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HeapPerItemStandardModel(benchmark::State& state) {
    // As many distinct pictures as a screen shows, shared the way a cache shares them.
    std::vector<QPixmap> pictures;
    for (int i = 0; i < 48; ++i) {
        QPixmap picture(200, 200);
        picture.fill(QColor::fromHsv(i * 7, 160, 220));
        pictures.push_back(picture);
    }
    QImage canvas(1120, 720, QImage::Format_ARGB32_Premultiplied);
    double perItem = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        {
            QStandardItemModel model;
            for (int i = 0; i < kSectionItems; ++i) {
                auto* row = new QStandardItem(QIcon(pictures[static_cast<std::size_t>(i) % pictures.size()]),
                                              QStringLiteral("Asset I%1").arg(i));
                row->setSizeHint(QSize(100, 100));
                model.appendRow(row);
            }
            QListView list;
            list.setViewMode(QListView::IconMode);
            list.setUniformItemSizes(true);
            list.setIconSize(QSize(96, 96));
            list.setGridSize(QSize(104, 104));
            list.setModel(&model);
            list.resize(1120, 720);
            list.show();
            QPainter painter(&canvas);
            list.render(&painter);
            painter.end();
            QCoreApplication::processEvents();
            perItem = (heapInUse() - before) / kSectionItems;
        }
    }
    state.counters["heap_bytes_per_item"] = perItem;
}
BENCHMARK(BM_HeapPerItemStandardModel)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_BytesPerAssetCell(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    constexpr int kCells = 200;
    std::vector<std::shared_ptr<Item>> items;
    for (const auto& object : library.main().fetch(library.sectionRequest())) {
        items.push_back(std::static_pointer_cast<Item>(object));
    }
    double perCell = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        std::vector<std::unique_ptr<plimo::app::AssetCell>> cells;
        for (int i = 0; i < kCells; ++i) {
            auto cell = std::make_unique<plimo::app::AssetCell>();
            cell->configure(items[static_cast<std::size_t>(i)], false);
            cells.push_back(std::move(cell));
        }
        perCell = (heapInUse() - before) / kCells;
    }
    state.counters["bytes_per_live_cell"] = perCell;
}
BENCHMARK(BM_BytesPerAssetCell)->Iterations(3)->Unit(benchmark::kMillisecond);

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

// The same 1,000 texts as laid-out documents one under the other, 800 wide: a
// note's or heading's text, a card's sample.
struct StraightDocuments {
    static constexpr double kWidth = 800;
    std::vector<std::unique_ptr<QTextDocument>> documents;
    std::vector<double> tops;
    std::vector<double> heights;
    double bottom = 0;

    explicit StraightDocuments(const SectionLibrary& library) {
        for (const std::shared_ptr<Item>& item : library.noteItems) {
            documents.push_back(item->itemType() == ItemType::asset
                                    ? plimo::app::TextStyleCell::sampleDocument(item->asset())
                                    : plimo::app::toTextDocument(item->attributedString()));
            documents.back()->setDocumentMargin(0);
            documents.back()->setTextWidth(kWidth);
            tops.push_back(bottom);
            heights.push_back(documents.back()->size().height());
            bottom += heights.back() + 4;
        }
    }
    double topOfFrame(int step) const { return (step * kTextScrollStep) % std::max(1, static_cast<int>(bottom) - 720); }
    // Draws the documents that cross the 720 points from `top`.
    void draw(QPainter& painter, double top) const {
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const double height = heights[i];
            if (tops[i] + height < top || tops[i] > top + 720) {
                continue;
            }
            painter.save();
            painter.translate(38, tops[i] - top);
            documents[i]->drawContents(&painter, QRectF(0, 0, kWidth, height));
            painter.restore();
        }
    }
};

// A bare scroll area whose viewport draws the documents at the scroll position and
// nothing else: the plain Qt counterpart of the page's grid. Like the grid it
// repaints its viewport on each scroll step (the page's title bar over the grid
// keeps Qt from moving what is drawn).
class StraightScrollArea : public QAbstractScrollArea {
public:
    explicit StraightScrollArea(const StraightDocuments& documents) : documents_(documents) {
        viewport()->setAutoFillBackground(true);
        viewport()->setPalette(QPalette(Qt::white));
        verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(documents.bottom) - 720));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(viewport());
        documents_.draw(painter, verticalScrollBar()->value());
    }
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    const StraightDocuments& documents_;
};

// One side of the scrolling comparison: a scroll bar moved `kTextScrollStep` points
// per frame and the viewport that shows it. A frame moves the bar, lets the event
// loop repaint, and renders the viewport at the benchmark's pixel ratio, as a
// screen of that ratio would be painted.
struct ScrollingSide {
    QScrollBar* bar = nullptr;
    QWidget* viewport = nullptr;
    int step = 0;

    void frame(QImage& into) {
        bar->setValue((++step * kTextScrollStep) % std::max(1, bar->maximum()));
        QCoreApplication::processEvents();
        QPainter painter(&into);
        viewport->render(&painter);
    }
};

constexpr int kFramesPerRun = 40;

// One run of each side, each in a function of its own (never merged with the
// other) so that an instruction count
// (callgrind --toggle-collect=*oursFrames* or *bareFrames*) tells them apart. GCC
// would fold the two identical bodies into one unless told to leave them alone; clang
// does not fold functions and knows no such attribute.
#if defined(__clang__)
#define PLIMO_BENCH_SEPARATE [[gnu::noinline]]
#else
#define PLIMO_BENCH_SEPARATE [[gnu::noipa]]
#endif

PLIMO_BENCH_SEPARATE void oursFrames(ScrollingSide& ours, QImage& into) {
    for (int i = 0; i < kFramesPerRun; ++i) {
        ours.frame(into);
    }
}

PLIMO_BENCH_SEPARATE void bareFrames(ScrollingSide& bare, QImage& into) {
    for (int i = 0; i < kFramesPerRun; ++i) {
        bare.frame(into);
    }
}

// Scrolling the section of 1,000 headings and notes, each frame painted, against
// the bare scroll area drawing the same documents straight into its viewport, in
// one run: the sides take turns, `kFramesPerRun` frames each, and the counters give
// each side's time per frame, the ratios of ours to the bare side's over all runs,
// and the median, lowest and highest of the runs' own ratios.
void BM_TextItemsScrollingAgainstViewport(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    const double ratio = static_cast<double>(state.range(0));
    QImage canvas(1120, 720, QImage::Format_ARGB32_Premultiplied);
    std::unique_ptr<KitSectionPage> page = openSectionPage(library, canvas, library.notes);
    const StraightDocuments documents(library);
    StraightScrollArea area(documents);
    area.resize(1120, 720);
    area.show();
    QImage oursFrame(QSize(1120, 720) * ratio, QImage::Format_ARGB32_Premultiplied);
    oursFrame.setDevicePixelRatio(ratio);
    QImage bareFrame = oursFrame;
    // The bare side measured every document when it was made: the grid measures its
    // rows as they first come into view, so it is scrolled to its end once first.
    QScrollBar* oursBar = page->grid()->verticalScrollBar();
    for (int last = -1; oursBar->maximum() != last;) {
        last = oursBar->maximum();
        oursBar->setValue(last);
        QCoreApplication::processEvents();
    }
    oursBar->setValue(0);
    ScrollingSide ours{oursBar, page->grid()->viewport()};
    ScrollingSide bare{area.verticalScrollBar(), area.viewport()};
    plimo::bench::Measurement oursTotal;
    plimo::bench::Measurement bareTotal;
    plimo::bench::RunRatios ratios;
    int runs = 0;
    for (auto _ : state) {
        plimo::bench::Measurement oursRun;
        plimo::bench::Measurement bareRun;
        plimo::bench::inTurns(
            runs, [&] { oursRun = plimo::bench::measure([&] { oursFrames(ours, oursFrame); }); },
            [&] { bareRun = plimo::bench::measure([&] { bareFrames(bare, bareFrame); }); });
        plimo::bench::add(oursTotal, oursRun);
        plimo::bench::add(bareTotal, bareRun);
        ratios.add(oursRun, bareRun);
        ++runs;
    }
    plimo::bench::reportRatios(state, oursTotal, bareTotal, static_cast<double>(runs) * kFramesPerRun);
    plimo::bench::reportSpread(state, ratios);
    state.SetLabel(ratio > 1 ? "2x, per frame" : "1x, per frame");
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
// Eleven runs of 40 frames a side: one run of the default length (half a second)
// was one or two turns, whose ratio moved with whatever else the machine did.
BENCHMARK(BM_TextItemsScrollingAgainstViewport)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(11);

// For reference: the documents alone, drawn into an image with no widget and no
// event loop. Each iteration is one frame.
void BM_TextDocumentsDrawnIntoImage(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0));
    const StraightDocuments documents(sectionLibrary());
    QImage frame(QSize(1120, 720) * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    int step = 0;
    for (auto _ : state) {
        frame.fill(Qt::white);
        QPainter painter(&frame);
        documents.draw(painter, documents.topOfFrame(++step));
    }
    state.SetLabel(ratio > 1 ? "2x" : "1x");
}
BENCHMARK(BM_TextDocumentsDrawnIntoImage)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_NoteEditStart(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    library.kit->setPermissions("view,edit_content");  // the editor opens only where the user may edit
    QImage canvas(1120, 720, QImage::Format_ARGB32_Premultiplied);
    std::unique_ptr<KitSectionPage> page = openSectionPage(library, canvas, library.notes);
    const QModelIndex index = page->indexOf(*library.noteItems.front());
    auto* cells = qobject_cast<plimo::app::CellDelegate*>(page->grid()->itemDelegate());
    for (auto _ : state) {
        if (!page->beginEditing(index, false)) {
            state.SkipWithError("the note did not open");
            break;
        }
        state.PauseTiming();
        if (auto* cell = dynamic_cast<plimo::app::InlineNoteCell*>(cells->cellForIndex(index))) {
            cell->endEditing();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    library.kit->setPermissions("view");
}
BENCHMARK(BM_NoteEditStart)->Unit(benchmark::kMicrosecond);

void BM_BareTextEditSetText(benchmark::State& state) {
    const SectionLibrary& library = sectionLibrary();
    const QString text = QString::fromStdString(library.longNote);
    QTextEdit edit;
    edit.resize(800, 400);
    edit.show();
    for (auto _ : state) {
        edit.setPlainText(text);
        benchmark::DoNotOptimize(edit.document()->size());
        state.PauseTiming();
        edit.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareTextEditSetText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return plimo::bench::runAppBenchmarks(argc, argv); }
