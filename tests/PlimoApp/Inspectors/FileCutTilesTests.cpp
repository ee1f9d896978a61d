// The asset inspector's file-cut tiles: their titles and tool tips, the copy on a
// double click, which rows may be dragged, and which drops count as a use.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QWidget>
#include <gtest/gtest.h>

#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoApp/UI/CollectionViewCells/FileCutCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentPageTransfer.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorController.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorListView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"
#include "tests/support/KitFixture.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Shows one item at a time in a real inspector column and drives the file-cut tiles by calling the
// panel directly, with no mouse events. Copies are judged by the tile, the clipboard and the
// recorded metrics; drags run through two hooks on ContentPageTransfer, one standing in for the
// drag itself and one for how it ended. Each test places its items in the kit's draft, shows them
// through the column's one item panel and finds tiles by section and row. The last test lets the
// file arrive through the background context instead.
class FileCutTiles : public test::KitFixture {
protected:
    FileCutTiles() {
        column.resize(240, 800);
        column.show();
    }
    // The hooks are static and the lambdas put in them capture a test's locals by reference, so
    // they must be gone before another test can start a drag.
    ~FileCutTiles() override {
        ContentPageTransfer::setDragRunner(nullptr);
        ContentPageTransfer::setDragEndReader(nullptr);
        ActionCoordinator::shared().clear();
    }

    // The two states get different ids, "d" and "n", so both can stand in one draft. Only the
    // downloaded one has bytes in the store.
    std::shared_ptr<Item> svg(bool downloaded) {
        std::shared_ptr<Item> item = placeAsset(*draft, downloaded ? "d" : "n", "Badge", AssetType::svg);
        if (downloaded) {
            storeFile(*item->asset(), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
        }
        return item;
    }
    // The panel belongs to the column and is configured again for each item, so a reference from
    // an earlier call shows whatever was configured last.
    ItemInspector& show(const std::shared_ptr<Item>& item) {
        ItemInspector* panel = column.itemVC();
        panel->configure(kit, item);
        column.show(panel);
        return *panel;
    }
    // The row is the cut's position in cuts(): with svg, pdf, eps, png, the PNG tile is row 3. A
    // cut that isn't offered gives the row one past the last tile, and a missing section gives
    // section -1.
    static IndexPath tile(ItemInspector& panel, FileCutType cut) {
        const auto at = std::find(panel.cuts().begin(), panel.cuts().end(), cut);
        return {panel.sectionIndex(InspectorSection::Identifier::alternateCuts).value_or(-1),
                static_cast<int>(at - panel.cuts().begin())};
    }

    // Destroyed before the KitFixture base, so the widgets go while the fixture's kit is still
    // there.
    InspectorController column;
};

TEST_F(FileCutTiles, TilesNameTheirCutAndADoubleClickCopiesIt) {
    ItemInspector& panel = show(svg(true));
    // Asserted, not just expected, because the row that tile() works out below rests on this list.
    ASSERT_EQ(panel.cuts(),
              (std::vector<FileCutType>{FileCutType::svg, FileCutType::pdf, FileCutType::eps, FileCutType::png}));
    const IndexPath png = tile(panel, FileCutType::png);
    auto* cell = qobject_cast<FileCutCell*>(panel.listView()->cellForRow(png));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->title(), QStringLiteral("PNG"));
    EXPECT_EQ(panel.listView()->widgetFor(*cell)->toolTip(), QStringLiteral("Drag as PNG"));

    test::RecordingMetrics metrics;
    panel.copyFileCut(std::nullopt);
    panel.copyFileCut(IndexPath{0, 0});  // the name row: no tile
    EXPECT_TRUE(metrics.events().empty());

    // The cell fetched earlier is read again after the copy, so the change has to show in that
    // same cell. The whole event list is compared, so one copy must count exactly once.
    panel.copyFileCut(png);
    EXPECT_EQ(cell->title(), QStringLiteral("Copied"));
    EXPECT_EQ(cell->titleColor(), QColor(255, 97, 97));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/png")));
    EXPECT_TRUE(panel.item()->lastUsed().has_value());
    EXPECT_EQ(
        metrics.events(),
        (std::vector<test::RecordingMetrics::Event>{{"File Cut Used", {{"method", "Double Click"}, {"type", "PNG"}}}}));
}

// Starts from a row that may be dragged and changes one condition at a time: the file, the asset
// type, the section.
TEST_F(FileCutTiles, OnlyADownloadedFilesCutRowsMayBeDragged) {
    struct Case {
        const char* name;
        std::shared_ptr<Item> item;
        bool cutRow;  // a file-cut row, else the name row
        bool allowed;
    };
    const std::shared_ptr<Item> colour = placeAsset(*draft, "c", "Orange", AssetType::color);
    auto color = main().insertNewObject<Color>(Color::entityName);
    color->setAsset(colour->asset());
    color->update(ColorValue(1, 0.5, 0, 1));
    // Marked as downloaded so that a missing download can't be the reason the colour is refused.
    colour->asset()->setIsDownloaded(true);
    const Case cases[] = {
        {"downloaded file, cut row", svg(true), true, true},
        {"not downloaded", svg(false), true, false},
        {"a colour", colour, true, false},
        {"another section", svg(true), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemInspector& panel = show(c.item);
        const std::optional<int> cuts = panel.sectionIndex(InspectorSection::Identifier::alternateCuts);
        // If the panel has no alternate-cuts section, a case that asks for a cut row falls back to
        // {0, 0} instead of reading an empty optional.
        const IndexPath path = c.cutRow && cuts ? IndexPath{*cuts, 0} : IndexPath{0, 0};
        // The three answers have to agree: a row that may not be dragged also yields no writer and
        // starts no drag.
        EXPECT_EQ(panel.canDragFileCut(path), c.allowed);
        EXPECT_EQ(panel.fileCutWriter(path) != nullptr, c.allowed);
        EXPECT_EQ(panel.beginDrag(*panel.listView(), path), c.allowed);
    }
}

TEST_F(FileCutTiles, ADragCarriesTheCutAndCountsOnlyDropsOutside) {
    ItemInspector& panel = show(svg(true));
    const IndexPath png = tile(panel, FileCutType::png);
    QStringList carried;
    // Takes the place of the blocking drag loop. The formats are copied out here, while the QDrag
    // and its mime data are certain to exist.
    ContentPageTransfer::setDragRunner([&carried](QDrag& drag) {
        carried = drag.mimeData()->formats();
        return Qt::CopyAction;
    });
    // The window's outer frame in screen coordinates. For a 240 by 800 frame at the origin,
    // bottomRight() is (239, 799), so the point 50 further each way is (289, 849), clear of the
    // window.
    const QRect frame = column.window()->frameGeometry();
    struct Case {
        const char* name;
        Qt::DropAction action;
        QPoint at;
        bool active;
        bool counted;
    };
    // A drop counts if it was accepted and landed outside the window or came while the program was
    // inactive. The last case shares its point with the first and differs only in `active`, so
    // position alone can't decide.
    const Case cases[] = {
        {"inside the window", Qt::CopyAction, frame.center(), true, false},
        {"cancelled", Qt::IgnoreAction, frame.bottomRight() + QPoint(50, 50), false, false},
        {"outside the window", Qt::CopyAction, frame.bottomRight() + QPoint(50, 50), true, true},
        {"inside while another program is active", Qt::CopyAction, frame.center(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The runner reports a copy every time, so the case's own action is put in here; that is
        // how "cancelled" becomes an ignored drop. It is set again each round because it refers to
        // that round's case.
        ContentPageTransfer::setDragEndReader([&c](Qt::DropAction action) {
            return ContentPageTransfer::DragEnd{action == Qt::IgnoreAction ? action : c.action, c.at, c.active};
        });
        test::RecordingMetrics metrics;
        // Without this, the tile selected in the previous round would satisfy the selection check
        // below.
        panel.listView()->clearSelection();
        // True for the cancelled case too: the result tells that a drag began, not how it ended.
        ASSERT_TRUE(panel.beginDrag(*panel.listView(), png));
        EXPECT_EQ(panel.listView()->selectedRow(), png) << "the dragged tile is selected";
        EXPECT_TRUE(carried.contains(QStringLiteral("image/png"))) << carried.join(", ").toStdString();
        EXPECT_TRUE(carried.contains(QStringLiteral("text/uri-list"))) << carried.join(", ").toStdString();
        // A drag's event carries only the method, while a double click's also names the type.
        const std::vector<test::RecordingMetrics::Event> expected =
            c.counted ? std::vector<test::RecordingMetrics::Event>{{"File Cut Used", {{"method", "Drag"}}}}
                      : std::vector<test::RecordingMetrics::Event>{};
        EXPECT_EQ(metrics.events(), expected);
    }
}

// A download that ended before the panel listened for its announcement still shows:
// the file's arrival in the store, merged from the background context as a
// download stores it, brings the picture to the tiles.
TEST_F(FileCutTiles, AFileThatArrivesUnannouncedShowsInTheTiles) {
    const std::shared_ptr<Item> item = svg(false);
    // Saved first so that the background context can fetch the asset by its id.
    main().save();
    ItemInspector& panel = show(item);
    const int cuts = panel.sectionIndex(InspectorSection::Identifier::alternateCuts).value_or(-1);
    ASSERT_GE(cuts, 0);
    // Looks the cell up on each call, since a refresh may replace it; a missing cell counts as no
    // picture.
    const auto tileShowsThePicture = [&] {
        const auto* cell = qobject_cast<const FileCutCell*>(panel.listView()->cellForRow({cuts, 0}));
        return cell != nullptr && !cell->image().isNull();
    };
    EXPECT_FALSE(tileShowsThePicture());

    // Only the id crosses to the other context, which fetches its own object for the asset.
    const std::string assetID = item->asset()->id();
    background().performAndWait([&] {
        const std::shared_ptr<Asset> stored = Asset::fetch(assetID, &background());
        // Inside the lambda a failed assertion leaves only the lambda, so the wait below still
        // runs.
        ASSERT_NE(stored, nullptr);
        storeFile(*stored, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
        background().save();
    });
    EXPECT_TRUE(testing::waitRunningDueTimers(tileShowsThePicture, 60'000));
}

}  // namespace
}  // namespace plimo::app
