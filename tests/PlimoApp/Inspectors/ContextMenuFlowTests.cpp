// A user of the demo space takes a picture out of "Brand Basics": right-click, Copy
// as... PNG puts the picture and a file on the clipboard; in the inspector a double
// click on the PNG tile copies it too and says "Copied". A colour's "Copy as..."
// lists its notations; choosing one copies it and says so over the dashboard.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>

#include "PlimoCore/Colors/ColorFormat.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/UI/CollectionViewCells/FileCutCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorListView.hpp"
#include "tests/PlimoApp/Inspectors/BrandBasicsFlow.hpp"
#include "tests/support/RecordingMetrics.hpp"

namespace plimo::app {
namespace {

// Copies assets the way a user does, from a right-click menu in the grid and from a tile in the
// inspector, and checks what arrives on the system clipboard. A test first opens a section, finds
// its asset's row by name and then sends real mouse or context menu events to the grid. The menu
// is read back from the page, and its entries are triggered directly instead of being clicked.
// Since the clipboard is shared by the whole application, it must be cleared between two copies
// that are checked in the same way.
class ContextMenuFlow : public testing::BrandBasicsFlow {
protected:
    // The event is delivered with sendEvent, which returns only after the page has handled it, so
    // the menu can be asked for right away.
    QMenu* rightClick(int row) {
        FlowGridView* grid = sectionPage()->grid();
        // Scrolling comes first because visualRect is relative to the viewport: for a row out of
        // view, the centre would lie outside the area that can be clicked.
        grid->scrollTo(index(row));
        const QPoint at = grid->visualRect(index(row)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &click);
        return sectionPage()->shownContextMenu();
    }
    // Looks only at the menu it is given, not into submenus, so an entry under "Copy as..." takes
    // a second call with that submenu.
    static QAction* entry(const QMenu& menu, const QString& title) {
        for (QAction* action : menu.actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        return nullptr;
    }
    // The clipboard offers the PNG picture and a file that exists.
    static void expectPictureAndFile() {
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        EXPECT_FALSE(copied->data(QStringLiteral("image/png")).isEmpty()) << copied->formats().join(", ").toStdString();
        // The fatal checks leave only this helper, not the test that called it. They protect the
        // front() call below from an empty list.
        ASSERT_TRUE(copied->hasUrls()) << copied->formats().join(", ").toStdString();
        const QList<QUrl> urls = copied->urls();
        ASSERT_FALSE(urls.isEmpty()) << copied->data(QStringLiteral("text/uri-list")).toStdString();
        const QString file = urls.front().toLocalFile();
        EXPECT_TRUE(file.endsWith(QStringLiteral(".png"))) << file.toStdString();
        // The URL alone is not enough: a program that pastes the file opens it by path, so it must
        // be on disk by now.
        EXPECT_TRUE(std::filesystem::exists(file.toStdString()));
    }
};

TEST_F(ContextMenuFlow, CopyAsPNGFromTheMenuAndFromTheInspectorTile) {
    openSection("Photography", "Swatch", false);
    // An ASSERT inside openSection returns from that method only. Without this check the test
    // would go on with a page that never opened.
    ASSERT_FALSE(HasFatalFailure());
    const int swatch = rowOf("Swatch");
    const std::shared_ptr<Item> item = itemAt(swatch);
    ASSERT_NE(item, nullptr);
    // The menu offers the copy formats for a file only once it is downloaded; before that the item
    // has just a "downloading..." line.
    ASSERT_TRUE(waitFor([&] { return item->asset()->isDownloaded(); })) << "the grid downloads what it shows";

    QMenu* menu = rightClick(swatch);
    ASSERT_NE(menu, nullptr);
    QAction* copyAs = entry(*menu, QStringLiteral("Copy as..."));
    ASSERT_NE(copyAs, nullptr);
    ASSERT_NE(copyAs->menu(), nullptr);
    QAction* png = entry(*copyAs->menu(), QStringLiteral("PNG"));
    ASSERT_NE(png, nullptr);
    png->trigger();
    expectPictureAndFile();
    menu->close();

    // Emptied so that the second check cannot pass on what the menu entry left behind.
    QApplication::clipboard()->clear();
    click(swatch);
    // The panel follows the click only after the selection's notice delay, so shownPanel() could
    // still be null before this wait.
    ASSERT_TRUE(waitShown(QStringLiteral("Swatch")));
    ItemInspector* panel = shownPanel();
    const std::optional<int> cuts = panel->sectionIndex(InspectorSection::Identifier::alternateCuts);
    ASSERT_TRUE(cuts.has_value());
    const auto at = std::find(panel->cuts().begin(), panel->cuts().end(), FileCutType::png);
    ASSERT_NE(at, panel->cuts().end());
    // A tile's row equals the position of its type in cuts(): were PNG the fourth type, its tile
    // would be row 3.
    const IndexPath pngTile{*cuts, static_cast<int>(at - panel->cuts().begin())};
    auto* tile = qobject_cast<FileCutCell*>(panel->listView()->cellForRow(pngTile));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(panel->listView()->widgetFor(*tile)->toolTip(), QStringLiteral("Drag as PNG"));
    // Created after the menu copy, so that the list compared below holds only what the double
    // click reports.
    test::RecordingMetrics metrics;
    QTest::mouseDClick(panel->listView()->widgetFor(*tile), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(tile->title(), QStringLiteral("Copied"));
    EXPECT_EQ(tile->titleColor(), QColor(255, 97, 97));
    expectPictureAndFile();
    // The whole list is compared, so an extra event, such as a double click counted twice, fails
    // as well.
    EXPECT_EQ(
        metrics.events(),
        (std::vector<test::RecordingMetrics::Event>{{"File Cut Used", {{"method", "Double Click"}, {"type", "PNG"}}}}));
}

// The notation is copied through the menu, then the toast is watched on the test clock until it
// has faded.
TEST_F(ContextMenuFlow, ACopiedColourNotationSaysSoOverTheDashboardForThreeSeconds) {
    openSection("Colour & Type", "Plimo Orange", false);
    ASSERT_FALSE(HasFatalFailure());
    const int orange = rowOf("Plimo Orange");
    const std::shared_ptr<Color> color = itemAt(orange)->asset()->primaryColor();
    ASSERT_NE(color, nullptr);
    QMenu* menu = rightClick(orange);
    ASSERT_NE(menu, nullptr);
    QAction* copyAs = entry(*menu, QStringLiteral("Copy as..."));
    ASSERT_NE(copyAs, nullptr);
    ASSERT_NE(copyAs->menu(), nullptr);
    // The entry's title is the notation itself, so the expected text comes from the model and not
    // from a fixed string.
    const QString hex = QString::fromStdString(color->string(ColorFormat::Hex));
    QAction* first = entry(*copyAs->menu(), hex);
    ASSERT_NE(first, nullptr) << hex.toStdString();
    first->trigger();
    menu->close();
    EXPECT_EQ(QApplication::clipboard()->text(), hex);

    // The toast is found by object name among the dashboard's children, so that name must stay as
    // it is for this lookup.
    auto* toast = dashboard()->findChild<Toast*>(QStringLiteral("copiedFormatToast"));
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->isDisplayed());
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->titleLabel()->text(), QStringLiteral("Copied HEX"));
    // Advancing in frame-sized steps gives the animation its intermediate ticks. At 2.9 seconds
    // the toast has 0.1 left to stand.
    testing::testClock().advanceInSteps(2.9, AnimationEngine::kFrameInterval);
    EXPECT_TRUE(toast->isDisplayed()) << "it stays three seconds";
    // The 0.1 completes the three seconds, the animation's duration covers the fade, and 0.05 is a
    // margin for rounding to whole frames.
    testing::testClock().advanceInSteps(0.1 + Toast::kAnimationDuration + 0.05, AnimationEngine::kFrameInterval);
    EXPECT_FALSE(toast->isDisplayed());
    EXPECT_FALSE(toast->isVisible());
}

}  // namespace
}  // namespace plimo::app
