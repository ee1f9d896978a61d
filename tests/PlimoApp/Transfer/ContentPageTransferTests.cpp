/*
 * Drives a dashboard page's copying, dragging, dropping and previewing with synthetic Qt events
 * and direct calls, then checks the selection, toasts, menus, clipboard and drag data that result.
 * Most tests share one fixture that puts its own functions in place of the running of a drag and
 * the reading of its end, so a drag returns at once with the outcome the test chose. A test first
 * makes items in the draft kit, then show() turns them into model rows, and from there on the row
 * number names the item. Timed behaviour is moved on by a test clock, with short waits for the
 * work that needs the event loop.
 */
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTest>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Pasteboard/PasteboardWriter.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Import/PasteboardItems.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/Pasteboard/MimeDataPasteboard.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentPageTransfer.hpp"
#include "PlimoApp/UI/Dashboard/ContextMenus.hpp"
#include "PlimoApp/UI/Dashboard/PreviewView.hpp"
#include "tests/support/BusListener.hpp"
#include "tests/support/KitFixture.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// A page over rows of items of one kit, as a kit section page shows them.
class TransferPage : public ContentPage {
public:
    // Indexed by model row. The list and the model are separate, so show() fills both and row n of
    // the model stands for rows[n].
    std::vector<std::shared_ptr<Item>> rows;
    std::shared_ptr<KitVersion> version;

    std::optional<Selectable> object(const QModelIndex& index) const override {
        // The model can have a row that the list does not reach, and such a row has no object.
        if (index.row() >= static_cast<int>(rows.size())) {
            return std::nullopt;
        }
        return Selectable{Selectable::Kind::item, nullptr, version, rows[static_cast<std::size_t>(index.row())], {}};
    }
};

// What one drag put on its way: the items of its data, and the image (its size in
// device pixels).
struct RanDrag {
    // Copied out of the drag's mime data, so they can be read after the QDrag is gone.
    std::vector<PasteboardItem> items;
    QSize image;
    // Kept beside the size so that a test can read single pixels of what was dragged.
    QImage picture;
};

class ContentPageTransferFlow : public test::KitFixture {
protected:
    ContentPageTransferFlow() {
        page.version = draft;
        // The metrics test expects this name back as the source of its "Asset Used" events.
        page.setPageDescription(PageDescription::make(ReuseIdentifier{QStringLiteral("KitSectionPage")}));
        // QDrag::exec would run a loop of its own until the user let go. This runner copies the
        // data and the pixmap while the drag is alive and returns at once. It reads dropAction
        // when called, so a test can change the outcome between two drags.
        ContentPageTransfer::setDragRunner([this](QDrag& drag) {
            drags.push_back(
                {MimeDataPasteboard::itemsOf(*drag.mimeData()), drag.pixmap().size(), drag.pixmap().toImage()});
            return dropAction;
        });
        // The end point comes from the fixture instead of the real cursor, so a test decides
        // whether the drag ended over the page or far from it.
        ContentPageTransfer::setDragEndReader([this](Qt::DropAction action) {
            return ContentPageTransfer::DragEnd{action, dropPoint, true};
        });
    }
    // Both hooks are static and capture this fixture. Left in place, they would let a later drag
    // call into a destroyed object.
    ~ContentPageTransferFlow() override {
        ContentPageTransfer::setDragRunner(nullptr);
        ContentPageTransfer::setDragEndReader(nullptr);
    }

    // Call it once per test: it appends to the model without clearing it, so a second call would
    // leave more model rows than items. The list is filled before the grid gets the model, so that
    // object() can answer as soon as the grid asks.
    void show(std::vector<std::shared_ptr<Item>> items) {
        page.rows = std::move(items);
        for (std::size_t row = 0; row < page.rows.size(); ++row) {
            model.appendRow(new QStandardItem(QString::number(row)));
        }
        page.grid()->setModel(&model);
        page.resize(800, 600);
        page.show();
        // Laid out explicitly, since the tests ask for cell rectangles and send presses right
        // after this.
        page.grid()->relayout();
    }
    // Replaces the selection. After the clear, each row is added with Select, so {0, 2} leaves
    // both selected and an empty list leaves nothing selected.
    void select(std::initializer_list<int> rows) {
        page.grid()->selectionModel()->clear();
        for (const int row : rows) {
            page.grid()->selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select);
        }
    }
    std::vector<int> selectedRows() const {
        std::vector<int> rows;
        for (const QModelIndex& index : page.grid()->selectionModel()->selectedIndexes()) {
            rows.push_back(index.row());
        }
        // The selection model promises no order, and the tests compare against ascending lists.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Gives one id per dragged entry, in drag order. An entry without the item type or without an
    // id becomes "?", so it shows up in the comparison instead of shortening the list.
    std::vector<std::string> draggedIDs(const RanDrag& drag) const {
        std::vector<std::string> ids;
        for (const PasteboardItem& entry : drag.items) {
            const auto list = entry.propertyList(PasteboardType::plimoItem);
            ids.push_back(list && list->contains("id") ? (*list)["id"].get<std::string>() : "?");
        }
        return ids;
    }
    // Presses on the open preview and moves far enough to drag its item out.
    void dragOutOfPreview() {
        PreviewView* preview = page.previewView();
        const QPoint start(200, 200);
        QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, start);
        // 40 pixels sideways, well beyond Qt's default start distance of 10.
        const QPointF end(start + QPoint(40, 0));
        // Built by hand to say exactly what a drag needs: no button changed by this event, but the
        // left one is held during it.
        QMouseEvent move(QEvent::MouseMove, end, preview->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(preview, &move);
    }
    // The texts of the toasts the page shows now.
    QStringList toasts() const {
        QStringList texts;
        for (const Toast* toast : page.findChildren<Toast*>()) {
            // A toast that is hidden but not yet deleted is still a child of the page and must not
            // count. The label texts go into one flat list, so a toast with two labels would give
            // two entries.
            if (toast->isVisible()) {
                for (const QLabel* label : toast->findChildren<QLabel*>()) {
                    texts << label->text();
                }
            }
        }
        return texts;
    }

    // Declared before the page, so it is destroyed after it: the grid never outlives the model it
    // shows.
    QStandardItemModel model;
    TransferPage page;
    // Grows with each drag. A test that runs several cases clears it before it counts.
    std::vector<RanDrag> drags;
    // What the runner reports as the result of the drag. Qt::IgnoreAction stands for a drag no
    // target took.
    Qt::DropAction dropAction = Qt::CopyAction;
    QPoint dropPoint{-20000, -20000};  // far from every window of ours
};

// Pressing a selected item drags the whole selection, while pressing an unselected one first makes
// it the selection. With rows 0, 1, 3 and 4 selected and row 1 pressed, all four stay selected,
// but the heading in row 3 has nothing to give, so three ids travel. With rows 0 and 1 selected
// and row 2 pressed, only row 2 is left selected and dragged. The last case shows that the heading
// becomes selected even though no drag follows.
TEST_F(ContentPageTransferFlow, DragBeginsByTheSelectionRule) {
    show({placeAsset(*draft, "A0", "Zero"), placeAsset(*draft, "A1", "One"), placeAsset(*draft, "A2", "Two"),
          makeItem(*draft, "H3", ItemType::heading), placeAsset(*draft, "A4", "Four")});
    struct Case {
        const char* name;
        std::initializer_list<int> selected;
        int pressed;
        Qt::KeyboardModifiers modifiers;
        bool begins;
        std::vector<int> selectedAfter;
        std::vector<std::string> dragged;  // writers for assets only
    };
    const Case cases[] = {
        {"Shift refuses", {0, 1}, 0, Qt::ShiftModifier, false, {0, 1}, {}},
        {"Ctrl refuses", {0, 1}, 2, Qt::ControlModifier, false, {0, 1}, {}},
        {"a selected item drags the selection",
         {0, 1, 3, 4},
         1,
         Qt::NoModifier,
         true,
         {0, 1, 3, 4},
         {"A0", "A1", "A4"}},
        {"an unselected item drags alone", {0, 1}, 2, Qt::NoModifier, true, {2}, {"A2"}},
        {"a heading alone gives nothing to drag", {}, 3, Qt::NoModifier, false, {3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selected);
        drags.clear();
        // The return value tells whether a drag was run, and it has to agree with what the runner
        // recorded below.
        EXPECT_EQ(page.transfer().beginDrag(model.index(c.pressed, 0), c.modifiers), c.begins);
        EXPECT_EQ(selectedRows(), c.selectedAfter);
        if (c.begins) {
            ASSERT_EQ(drags.size(), 1u);
            EXPECT_EQ(draggedIDs(drags.front()), c.dragged);
        } else {
            EXPECT_TRUE(drags.empty());
        }
    }
}

TEST_F(ContentPageTransferFlow, PressAndMoveStartsTheDragOfThePressedItem) {
    show({placeAsset(*draft, "A0", "Zero"), placeAsset(*draft, "A1", "One")});
    // visualRect() is in viewport coordinates, which is why the mouse events go to the viewport
    // and not to the grid itself.
    const QPoint start = page.grid()->visualRect(model.index(1, 0)).center();
    QTest::mousePress(page.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 0)),
                     page.grid()->viewport()->mapToGlobal(QPointF(start + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(page.grid()->viewport(), &move);
    // The release comes after the drag has already run, and the count of one below shows that it
    // starts no second drag.
    QTest::mouseRelease(page.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 0));
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(draggedIDs(drags.front()), std::vector<std::string>{"A1"});
}

TEST_F(ContentPageTransferFlow, DragImagesFitTheirLimits) {
    std::shared_ptr<Item> color = placeAsset(*draft, "C0", "Red", AssetType::color);
    // A colour asset gets no file here. Its value lives in a Color object that points to the
    // asset, and the drag image takes its fill from there: (1, 0, 0, 1) must come out as 255, 0,
    // 0.
    auto swatch = main().insertNewObject<Color>(Color::entityName);
    swatch->setAsset(color->asset());
    swatch->update(ColorValue(1, 0, 0, 1));
    show({color});
    select({0});
    ASSERT_TRUE(page.transfer().beginDrag(model.index(0, 0), Qt::NoModifier));
    EXPECT_EQ(drags.back().image, QSize(100, 100));
    const QImage image = page.transfer().dragImage(model.index(0, 0), *color).toImage();
    // Read at the centre, so that the check is about the fill and not about how the edges are
    // drawn.
    EXPECT_EQ(image.pixelColor(50, 50), QColor(255, 0, 0));
}

TEST_F(ContentPageTransferFlow, ADragEndedOutsideTellsEveryDraggedItemsUse) {
    show({placeAsset(*draft, "A0", "Zero"), placeAsset(*draft, "A1", "One"), placeAsset(*draft, "A2", "Two")});
    test::BusListener bus;
    test::RecordingMetrics metrics;
    // The source is the reuse identifier given to the page in the fixture's constructor. One such
    // event is expected for each item used.
    const test::RecordingMetrics::Event used{"Asset Used", {{"source", "KitSectionPage"}}};

    struct Case {
        const char* name;
        Qt::DropAction action;
        QPoint end;
        std::size_t uses;
    };
    // Rows 0 and 2 are dragged in all three cases. A use counts only if some target took the data
    // and the drag ended away from our windows, so only the last case gives two events. The page's
    // point is computed here, after show(), when the page has its place on screen.
    const Case cases[] = {
        {"refused by every target", Qt::IgnoreAction, {-20000, -20000}, 0},
        {"over our own window", Qt::CopyAction, page.mapToGlobal(QPoint(10, 10)), 0},
        {"taken outside", Qt::CopyAction, {-20000, -20000}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        metrics.clear();
        dropAction = c.action;
        dropPoint = c.end;
        select({0, 2});
        ASSERT_TRUE(page.transfer().beginDrag(model.index(0, 0), Qt::NoModifier));
        // Builds a list of c.uses equal events: an empty one for 0, two for the last case.
        EXPECT_EQ(metrics.events(), std::vector<test::RecordingMetrics::Event>(c.uses, used));
    }
    // Where there is no bus to listen to, this part is skipped and the metrics alone decide. The
    // listener has been on since before the first case, and the two messages match the two items
    // of the last one.
    if (bus.available()) {
        EXPECT_EQ(bus.received(2), std::vector<std::string>(2, "DragDidEndOutside com.plimoapp.Plimo"));
    }
}

TEST_F(ContentPageTransferFlow, DoubleClickCopiesADownloadedAssetAndSaysSo) {
    // The spaces and the line break are there on purpose: the toast must show the trimmed name,
    // 'Logo'.
    std::shared_ptr<Item> logo = placeAsset(*draft, "A0", "  Logo \n", AssetType::png);
    storeFile(*logo->asset());
    logo->asset()->setIsDownloaded(true);
    std::shared_ptr<Item> remote = placeAsset(*draft, "A1", "Remote", AssetType::png);
    std::shared_ptr<Item> unknown = placeAsset(*draft, "A2", "Odd", AssetType::unknown);
    show({logo, remote, unknown});
    test::RecordingMetrics metrics;

    // Puts something else on the clipboard first, so that finding the item there afterwards proves
    // that the double click wrote it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseDClick(page.grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       page.grid()->visualRect(model.index(0, 0)).center());
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Copied 'Logo'")});
    const std::optional<std::vector<std::shared_ptr<Item>>> copied = pasteboardItems(QtPasteboard::general(), &main());
    ASSERT_TRUE(copied);
    // Compares pointers: reading the clipboard against the main context has to find the very item
    // that was copied, not build a new one.
    EXPECT_EQ(copied->front(), logo);
    EXPECT_EQ(metrics.events(), (std::vector<test::RecordingMetrics::Event>{{"Copied Assets", {}}}));
    // The notice slides out after its time and leaves the page.
    testing::testClock().advanceInSteps(3.5, AnimationEngine::kFrameInterval);
    // Waits with the event loop running, because a toast that has slid out may still be waiting
    // for its deletion.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.findChildren<Toast*>().isEmpty(); }));

    // The wait above does not stop the test when it fails, so a leftover toast is removed here
    // before it can disturb the next check.
    qDeleteAll(page.findChildren<Toast*>());
    page.copyItem(model.index(1, 0));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Downloading...")});
    // Removes the notice at once instead of running the clock, so that the next check sees only
    // what the next call shows.
    qDeleteAll(page.findChildren<Toast*>());
    // An asset of unknown type gives no notice, neither of a copy nor of a download.
    page.copyItem(model.index(2, 0));
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(QtPasteboard::general().items().front().writer()->writableTypes().front(), PasteboardType::plimoItem);
}

}  // namespace
}  // namespace plimo::app

namespace plimo::app {
namespace {

// The four rows cover what the preview can meet: files on disk in rows 0 and 2, a heading in row 1
// and an asset without a file in row 3.
TEST_F(ContentPageTransferFlow, SpacePreviewsArrowsPageAndEscapeSelectsTheLastShown) {
    std::vector<std::shared_ptr<Item>> items{placeAsset(*draft, "A0", "Zero"),
                                             makeItem(*draft, "H1", ItemType::heading), placeAsset(*draft, "A2", "Two"),
                                             placeAsset(*draft, "A3", "Remote")};
    for (int row : {0, 2}) {
        storeFile(*items[static_cast<std::size_t>(row)]->asset());
        items[static_cast<std::size_t>(row)]->asset()->setIsDownloaded(true);
    }
    show(items);
    page.activateWindow();
    // Key events and focus depend on an active window, so the test stops here if the window does
    // not become one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

    // Row 3 was given no file, so Space must leave the preview closed and explain why in a toast.
    select({3});
    page.grid()->setFocus();
    QTest::keyClick(page.grid(), Qt::Key_Space);
    EXPECT_FALSE(page.isPreviewing());
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Preview unavailable")});

    select({0});
    page.grid()->setFocus();
    QTest::keyClick(page.grid(), Qt::Key_Space);
    ASSERT_TRUE(page.isPreviewing());
    PreviewView* preview = page.previewView();
    EXPECT_EQ(preview->currentIndex().row(), 0);
    QTest::keyClick(preview, Qt::Key_Right);  // over the heading
    EXPECT_EQ(preview->currentIndex().row(), 2);
    // Press and release are sent separately, because the toolbar is hidden only while Alt is down
    // and a full click would end before it could be checked.
    QTest::keyPress(preview, Qt::Key_Alt);
    EXPECT_FALSE(preview->statusToolbar()->isVisible());
    QTest::keyRelease(preview, Qt::Key_Alt);
    EXPECT_TRUE(preview->statusToolbar()->isVisible());
    QTest::keyClick(preview, Qt::Key_Escape);
    EXPECT_FALSE(page.isPreviewing());
    // The preview was opened from row 0 and had moved on to row 2 when it closed, so the selection
    // moves along to row 2.
    EXPECT_EQ(selectedRows(), std::vector<int>{2});
}

// Calls the static function that works out the markers, so the items need neither a page nor
// files.
TEST_F(ContentPageTransferFlow, PreviewMarkersFollowTheItemsSyncState) {
    using Marker = PreviewView::Marker;
    std::shared_ptr<Item> fresh = placeAsset(*draft, "N0", "New", AssetType::png);
    std::shared_ptr<Item> sketch = placeAsset(*draft, "N1", "Symbol", AssetType::skSymbol);
    std::shared_ptr<Item> synced = placeAsset(*draft, "S0", "Synced", AssetType::png);
    synced->setLastSync(at(1));
    std::shared_ptr<Item> unknown = placeAsset(*draft, "U0", "Odd", AssetType::unknown);
    unknown->setLastSync(at(1));
    std::shared_ptr<Item> refused = placeAsset(*draft, "R0", "Refused", AssetType::png);
    refused->setLastSync(at(1));
    // This item has both a last sync and an error. The error decides, even though it was synced
    // before.
    refused->setSyncErrorCode(SyncError::Code::permissionDenied);
    struct Case {
        const char* name;
        std::shared_ptr<Item> item;
        std::vector<Marker> markers;
    };
    // The lists are compared in order: for a new item with a badge, uploading comes before type.
    // An unknown type gets the error marker although it was synced and carries no error code.
    const Case cases[] = {
        {"never synced", fresh, {Marker::uploading}},
        {"never synced, with a badge", sketch, {Marker::uploading, Marker::type}},
        {"synced, no badge", synced, {}},
        {"unknown type", unknown, {Marker::error}},
        {"synced, then refused", refused, {Marker::error}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreviewView::markers(*c.item), c.markers);
    }
}

}  // namespace
}  // namespace plimo::app

namespace plimo::app {
namespace {

TEST_F(ContentPageTransferFlow, PreviewMarkersOpenTheMenusOfTheGridsBadges) {
    std::shared_ptr<Item> waiting = placeAsset(*draft, "W0", "Waiting", AssetType::png);
    std::shared_ptr<Item> failed = placeAsset(*draft, "F0", "Failed", AssetType::png);
    // Neither item has been synced. The error code is what sets them apart, and it leads to
    // another marker with another menu.
    failed->setSyncErrorCode(SyncError::Code::serverError);
    for (const std::shared_ptr<Item>& item : {waiting, failed}) {
        storeFile(*item->asset());
        item->asset()->setIsDownloaded(true);
    }
    show({waiting, failed});
    const auto titles = [](const QMenu& menu) {
        QStringList shown;
        for (const QAction* action : menu.actions()) {
            shown << action->text();
        }
        return shown;
    };
    struct Case {
        const char* name;
        int row;
        QString marker;
        QStringList menu;
    };
    // The second expected menu is built by errorContextMenu() itself, so this test checks that the
    // marker opens that menu and does not repeat its wording.
    const Case cases[] = {
        {"waiting to sync", 0, QStringLiteral("uploading"), {QStringLiteral("Waiting to sync")}},
        {"a sync problem", 1, QStringLiteral("error"), titles(*errorContextMenu(failed))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.showPreview(model.index(c.row, 0));
        ASSERT_TRUE(page.isPreviewing());
        QWidget* marker = nullptr;
        // The marker is found by its identifier and not by its place in the toolbar. If none
        // matches, the pointer stays null and the assertion below stops the test before the click.
        for (const std::shared_ptr<Toolbar::Item>& item : page.previewView()->statusToolbar()->items) {
            if (item->identifier == c.marker) {
                marker = item->view();
            }
        }
        ASSERT_NE(marker, nullptr);
        QTest::mouseClick(marker, Qt::LeftButton);
        ASSERT_NE(page.shownContextMenu(), nullptr);
        EXPECT_EQ(titles(*page.shownContextMenu()), c.menu);
        // Menu and preview are both closed before the next case, so that it cannot find the menu
        // of the row before.
        page.shownContextMenu()->close();
        page.closePreview(false);
    }
}

TEST_F(ContentPageTransferFlow, ThePreviewDragsItsItemAloneAsThePageWould) {
    std::vector<std::shared_ptr<Item>> items{placeAsset(*draft, "A0", "Zero"), placeAsset(*draft, "A1", "One")};
    for (const std::shared_ptr<Item>& item : items) {
        storeFile(*item->asset());
        item->asset()->setIsDownloaded(true);
    }
    show(items);
    // Both rows are selected on purpose. In the grid, a drag from row 1 would take both items,
    // whereas the preview must take only the one it shows.
    select({0, 1});
    page.showPreview(model.index(1, 0));
    ASSERT_TRUE(page.isPreviewing());
    dragOutOfPreview();
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(draggedIDs(drags.front()), std::vector<std::string>{"A1"});
    EXPECT_EQ(selectedRows(), (std::vector<int>{0, 1})) << "the grid's selection stays";
}

}  // namespace
}  // namespace plimo::app

#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DropOverlay.hpp"

namespace plimo::app {
namespace {

// Uses no kit: the page has no version and no rows, which is the state in which a drop has nowhere
// to go.
TEST(ContentPageDrops, ABasePageRefusesDropsAndTellsOutsideDragsWhy) {
    ContentNavigator navigator;
    navigator.resize(800, 600);
    navigator.show();
    // The navigator owns the page through setParent() below and deletes it when the test ends.
    auto* page = new TransferPage();
    page->setParent(&navigator);
    page->setGeometry(0, 0, 800, 600);
    page->show();
    // The events keep only a pointer to this data, so it has to outlive them all.
    QMimeData data;
    data.setText(QStringLiteral("from another program"));

    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page->grid()->viewport(), &enter);
    DropOverlay* overlay = page->dropOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->titleLabel()->text(), QStringLiteral("You can't do that here"));
    EXPECT_EQ(overlay->detailLabel()->text(), QStringLiteral("Open a Kit then try again"));
    // Showing the overlay is not an acceptance: the drag is still answered with IgnoreAction.
    EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);

    QDragLeaveEvent leave;
    QApplication::sendEvent(page->grid()->viewport(), &leave);
    EXPECT_FALSE(overlay->isVisible());

    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared by hand, so that an accepted event at the end could only be the work of a handler.
    drop.setAccepted(false);
    QApplication::sendEvent(page->grid()->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
}

}  // namespace
}  // namespace plimo::app

#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageFileType.hpp"
#include "PlimoCore/ImageStore/ImageRequest.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitContentPage.hpp"
#include "PlimoApp/UI/Preview/ImagePreviewCell.hpp"
#include "tests/support/ImageFixtures.hpp"

namespace plimo::app {
namespace {

// Runs the UI clock forward in small steps until `condition` holds (at most 2 s of it).
bool runClockUntil(const std::function<bool()>& condition) {
    // 40 steps of 0.05 s make the 2 s. The condition is tested before each step, so one that
    // already holds moves the clock not at all.
    for (int step = 0; step < 40 && !condition(); ++step) {
        testing::testClock().advance(0.05);
        testing::waitRunningDueTimers(condition, 50);
    }
    // Asked once more, because the last step may be the one that fulfilled it.
    return condition();
}

TEST_F(ContentPageTransferFlow, AWindowResizeAsksForThumbnailsOnlyOnceItPauses) {
    std::vector<std::shared_ptr<Item>> items;
    for (const char* id : {"A0", "A1", "A2"}) {
        items.push_back(placeAsset(*draft, id, id, AssetType::png));
        storeFile(*items.back()->asset());
    }
    // The cells of a kit's pages.
    const CellDelegate* cells = installKitItemCells(
        page, [this](const QModelIndex& index) { return page.rows[static_cast<std::size_t>(index.row())]; },
        [] { return false; });
    show(items);
    auto* first = qobject_cast<AssetCell*>(cells->cellForIndex(model.index(0, 0)));
    ASSERT_NE(first, nullptr);
    // The request is optional and is read without a check further down, so the test may go on only
    // once there is one.
    ASSERT_TRUE(testing::waitRunningDueTimers([&] { return first->thumbnailRequest().has_value(); }, 10'000));
    testing::testClock().advance(ContentPage::kLiveResizeIdle);  // the first showing's resize is over
    // Kept as a plain number, since the cell's request changes later in the test.
    const double asked = first->thumbnailRequest()->rect.width;

    // The window narrows in steps: the cell follows, stretching the picture it has.
    for (const int width : {700, 560}) {
        // Taken before the resize, so that the wait below ends when the layout has really given
        // the cell another width. The clock stands still between the two widths, so the idle time
        // cannot run out between them.
        const int cellWidth = first->frame().width();
        page.resize(width, 600);
        ASSERT_TRUE(testing::waitRunningDueTimers([&] { return first->frame().width() != cellWidth; }, 10'000));
        EXPECT_EQ(first->thumbnailRequest()->rect.width, asked) << "nothing is asked for while resizing";
    }
    testing::testClock().advance(ContentPage::kLiveResizeIdle);
    EXPECT_NE(first->thumbnailRequest()->rect.width, asked) << "the new size is asked for once it pauses";
}

TEST_F(ContentPageTransferFlow, ThePreviewZoomsOutOfItsGridCellAndBackIntoIt) {
    std::vector<std::shared_ptr<Item>> items{placeAsset(*draft, "A0", "Zero"), placeAsset(*draft, "A1", "One")};
    for (const std::shared_ptr<Item>& item : items) {
        storeFile(*item->asset());
        item->asset()->setIsDownloaded(true);
    }
    show(items);
    select({1});
    page.showPreview(model.index(1, 0));
    PreviewView* preview = page.previewView();
    ASSERT_NE(preview, nullptr);
    auto* cell = dynamic_cast<ImagePreviewCell*>(preview->currentCell());
    ASSERT_NE(cell, nullptr) << "a picture's page is an image cell";
    EXPECT_EQ(cell->item(), items[1]);
    // Holds both ends of the zoom, the grid cell's frame and the place in the preview. It is kept
    // for the whole test, because closing must end on the frame that opening started from.
    const PreviewTransition zoom = preview->transition(model.index(1, 0));
    ASSERT_TRUE(zoom.gridFrame.has_value());
    EXPECT_TRUE(cell->isTransitioning()) << "opening starts on the grid's cell";
    ASSERT_TRUE(runClockUntil([&] { return !cell->isTransitioning(); }));
    EXPECT_EQ(cell->geometry(), zoom.target);

    // Closing has two stages: the page stops previewing at once, while the preview widget stays
    // visible until its zoom has ended. The checks below follow that order.
    QTest::keyClick(preview, Qt::Key_Escape);
    EXPECT_FALSE(page.isPreviewing()) << "the page has its keyboard back at once";
    EXPECT_TRUE(cell->isTransitioning());
    ASSERT_TRUE(runClockUntil([&] { return !preview->isVisible(); }));
    EXPECT_FALSE(cell->isTransitioning());
    EXPECT_EQ(cell->geometry(), *zoom.gridFrame) << "it closes onto the grid's cell";
}

// A drag out of the preview shows what the preview shows: a picture's image at the
// size it is shown there; for a file, the thumbnail the grid's cells hold in memory,
// fitted as the asset is drawn into 100 × 100, or without one the unknown file's
// picture. Nothing is loaded for it.
TEST_F(ContentPageTransferFlow, ADragOutOfThePreviewShowsThePreviewsPicture) {
    const std::shared_ptr<Item> photo = placeAsset(*draft, "P0", "Photo", AssetType::png);
    // The colour is ARGB: ff is the alpha, then 22, 66 and aa are the red, green and blue that the
    // first case looks for at the centre. The asset's width and height below match the 60 × 40 of
    // the file.
    const test::Bytes png = test::encodedSolid(ImageFileType::png, 60, 40, 0xff2266aa);
    storeFile(*photo->asset(), std::string(png.begin(), png.end()));
    photo->asset()->setWidth(60);
    photo->asset()->setHeight(40);
    const std::shared_ptr<Item> brochure = placeAsset(*draft, "F1", "Brochure", AssetType::pdf);
    const std::shared_ptr<Item> report = placeAsset(*draft, "F2", "Report", AssetType::pdf);
    for (const std::shared_ptr<Item>& file : {brochure, report}) {
        storeFile(*file->asset());
        file->asset()->setWidth(200);
        file->asset()->setHeight(100);
    }
    // The brochure's thumbnail is in memory, as a grid cell of it left it: solid blue.
    std::vector<std::uint8_t> blue;
    // 40 × 20 pixels of four bytes each, so 3200 bytes in all.
    for (int pixel = 0; pixel < 40 * 20; ++pixel) {
        blue.insert(blue.end(), {255, 0, 0, 255});  // premultiplied ARGB32, little-endian
    }
    // Stored at 40 × 20 while the drag is expected at 84 × 42: the thumbnail is enlarged on the
    // way and keeps the 2:1 shape of the 200 × 100 asset.
    ImageStore::shared().storeThumbnail(
        Image(40, 20, std::move(blue)),
        ImageRequest::make(std::string(AssetCell::kReuseIdentifier), *brochure->asset(), Size{40, 20}, nullptr));
    show({photo, brochure, report});

    struct Case {
        const char* name;
        int row;
        QSize size;  // none: the size the preview shows the picture at
        QColor centre;
    };
    const Case cases[] = {
        {"a picture", 0, QSize(), QColor(0x22, 0x66, 0xaa)},
        {"a file with its thumbnail in memory", 1, QSize(84, 42), QColor(0, 0, 255)},
        {"a file without one", 2, QSize(ContentPageTransfer::kMaxDragImageSide, ContentPageTransfer::kMaxDragImageSide),
         QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select({c.row});
        page.showPreview(model.index(c.row, 0));
        ASSERT_TRUE(page.isPreviewing());
        PreviewView* preview = page.previewView();
        QSize expected = c.size;
        // Only a picture is shown by an image cell. Its size is known once its image has arrived,
        // so the wait has to come before the frame is read and the drag begins.
        if (auto* image = qobject_cast<ImagePreviewCell*>(preview->currentCell())) {
            ASSERT_TRUE(runClockUntil([&] { return !image->imageLayer().image().isNull(); }));
            expected = image->imageFrame().size().toSize();
        }
        drags.clear();
        dragOutOfPreview();
        ASSERT_EQ(drags.size(), 1u);
        const QImage& picture = drags.front().picture;
        EXPECT_EQ(picture.size(), expected);
        // The last case has no colour of its own to look for, so its invalid QColor limits the
        // check to the size.
        if (c.centre.isValid()) {
            EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), c.centre);
        }
        QTest::keyClick(preview, Qt::Key_Escape);
        // Waits for the closing zoom to end, so that the next case does not open its preview while
        // this one is still on its way out.
        ASSERT_TRUE(runClockUntil([&] { return !preview->isVisible(); }));
    }
}

}  // namespace
}  // namespace plimo::app
