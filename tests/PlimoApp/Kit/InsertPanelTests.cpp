// The insert panel: its tiles by feature, the drag-insert data, the click hint,
// one drag per press, and the "Reorder"/"Done" button with its shortcuts.
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/InsertPanel.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// The tests drive an InsertPanel in a bare window, sending mouse and key events to it as a user
// would. The panel hands a started drag to the callback given at construction, so the tests pass
// one that records the data or the picture instead of running a drag. Tests on the fixture share
// its window, panel and list of recorded drags, made anew for each test. Time comes from the test
// clock: a check made without advancing it demands an immediate effect.
QStringList tileTitles(const InsertPanel& panel) {
    QStringList titles;
    for (const std::shared_ptr<InsertItem>& tile : panel.tiles()) {
        titles << tile->titleLabel()->text();
    }
    return titles;
}

TEST(InsertPanelTiles, FollowTheFeatures) {
    struct Case {
        bool fonts;
        bool textStyles;
        QStringList titles;
    };
    // The two features act independently: fonts adds "Font" and textStyles adds "Style", both
    // between "Color" and "Heading". The other four titles keep their order in each case.
    const Case cases[] = {
        {false, false, {"File", "Color", "Heading", "Note"}},
        {true, true, {"File", "Color", "Font", "Style", "Heading", "Note"}},
        {true, false, {"File", "Color", "Font", "Heading", "Note"}},
        {false, true, {"File", "Color", "Style", "Heading", "Note"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titles.join(QLatin1Char(',')).toStdString());
        // The callback can be null because this test presses no tile.
        const InsertPanel panel(c.fonts, c.textStyles, nullptr);
        EXPECT_EQ(tileTitles(panel), c.titles);
    }
}

TEST(DragInsertData, CarriesTheRawValueAndReadsOnlyExactValues) {
    const std::unique_ptr<QMimeData> font = makeDragInsertData(CatalogCreationType::font);
    // The format and the value are spelled out here, not taken from dragInsertMimeType(), so that
    // changing writer and reader together still fails the test. The raw value is "font_asset", not
    // the enumerator's name.
    EXPECT_EQ(font->data(QStringLiteral("application/x-plimo-drag-insert")), QByteArray("font_asset"));
    EXPECT_EQ(dragInsertType(*font), CatalogCreationType::font);
    EXPECT_EQ(dragInsertType(*makeDragInsertData(CatalogCreationType::heading)), CatalogCreationType::heading);

    for (const char* raw : {"FONT", "font", "Font", "FONT_ASSET", "Heading", ""}) {
        SCOPED_TRACE(raw);
        QMimeData data;
        data.setData(dragInsertMimeType(), QByteArray(raw));
        EXPECT_EQ(dragInsertType(data), std::nullopt) << "no insert drag";
    }
    // "heading" is a valid raw value, so what rules this data out is the missing drag-insert
    // format.
    QMimeData text;
    text.setText(QStringLiteral("heading"));
    EXPECT_EQ(dragInsertType(text), std::nullopt) << "plain text is no insert drag";
}

class InsertPanelFlow : public ::testing::Test {
protected:
    InsertPanelFlow() {
        // With both features off the tiles are File, Color, Heading and Note, which is what the
        // indexes 0 to 3 in the tests rely on. The callback owns the data it receives, so it
        // copies the raw value out before the data is freed.
        panel = new InsertPanel(false, false, [this](std::unique_ptr<QMimeData> data, const QPixmap&, QWidget*) {
            drags << QString::fromUtf8(data->data(dragInsertMimeType()));
        });
        window.setCentralWidget(new QWidget);
        // The window owns its central widget and that widget owns the panel, so the fixture never
        // deletes the panel itself.
        panel->setParent(window.centralWidget());
        window.resize(400, 500);
        window.show();
        panel->setPanelHidden(false);
    }
    // The index is not checked; it must be below the number of tiles.
    DragItemView* tile(int index) const { return panel->tiles()[static_cast<std::size_t>(index)]->dragView(); }

    QMainWindow window;
    InsertPanel* panel = nullptr;
    QStringList drags;
};

TEST_F(InsertPanelFlow, AShortClickRaisesTheTileAndShowsTheHintBesideIt) {
    DragItemView* file = tile(0);
    QTest::mousePress(file, Qt::LeftButton, {}, QPoint(10, 10));
    // The pointer moves from x 10 to x 11, and a single point still counts as a click.
    QTest::mouseRelease(file, Qt::LeftButton, {}, QPoint(11, 10));
    ASSERT_NE(file->hint(), nullptr);
    EXPECT_TRUE(file->isFloating());
    testClock().advance(0.05);
    EXPECT_TRUE(file->hint()->isVisible());
    // x = width() is the first column past the tile, so the hint touches the tile without covering
    // it. The vertical check allows one point because integer centres round.
    const QPoint tileRight = file->mapTo(window.window(), QPoint(file->width(), file->height() / 2));
    EXPECT_EQ(file->hint()->geometry().left(), tileRight.x()) << "to the tile's right";
    EXPECT_NEAR(file->hint()->geometry().center().y(), tileRight.y(), 1);
    for (const double ratio : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);  // drawn for the ratio it is shown at
        EXPECT_LE(testing::iconMismatch(*file->hint(), QRectF(QPointF(), QSizeF(file->hint()->size())),
                                        QStringLiteral("dragme_popout"), std::nullopt, Qt::white, ratio),
                  2);
    }

    // The next press takes it away.
    QTest::mousePress(file, Qt::LeftButton, {}, QPoint(10, 10));
    // The clock has not moved since the press, so the hint must go at once and not fade out first.
    EXPECT_EQ(file->hint(), nullptr);
}

TEST_F(InsertPanelFlow, AReleaseTwoPointsAwayShowsNoHint) {
    DragItemView* color = tile(1);
    QTest::mousePress(color, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(color, Qt::LeftButton, {}, QPoint(12, 10));
    testClock().advance(0.05);
    EXPECT_EQ(color->hint(), nullptr);
    EXPECT_FALSE(color->isFloating());
}

TEST_F(InsertPanelFlow, ManyMovesAfterOnePressStartOneDragAndLowerTheTile) {
    DragItemView* heading = tile(2);
    QTest::mousePress(heading, Qt::LeftButton, {}, QPoint(10, 10));
    // Six moves, at x 12, 15, 18, 21, 24 and 27; the first is already two points from the press,
    // and the later five must not start another drag.
    for (int x = 12; x < 30; x += 3) {
        // A move event names no button of its own; the held left button is passed in the set of
        // pressed buttons.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), heading->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(heading, &move);
    }
    EXPECT_EQ(drags, QStringList{QStringLiteral("heading")});
    EXPECT_FALSE(heading->isFloating());
    EXPECT_EQ(heading->shadowOpacity(), 0) << "lowered at once";
}

// Each tile's drag shows the kind's own picture, the 42-point raised tile.
TEST(InsertPanelDrag, EachTileCarriesItsKindsPicture) {
    // Declared before the window so that it is destroyed after the panel, whose callback holds a
    // reference to it.
    QList<QImage> pictures;
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    auto* panel = new InsertPanel(
        true, true, [&](std::unique_ptr<QMimeData>, const QPixmap& image, QWidget*) { pictures << image.toImage(); });
    panel->setParent(window.centralWidget());
    window.resize(400, 500);
    window.show();
    panel->setPanelHidden(false);

    // These must stand in the panel's tile order with both features on, since the loops below pair
    // kinds and tiles by index.
    const CatalogCreationType kinds[] = {CatalogCreationType::fileAsset, CatalogCreationType::colorAsset,
                                         CatalogCreationType::font,      CatalogCreationType::textStyle,
                                         CatalogCreationType::heading,   CatalogCreationType::inlineNote};
    ASSERT_EQ(panel->tiles().size(), std::size(kinds));
    for (std::size_t tile = 0; tile < std::size(kinds); ++tile) {
        DragItemView* square = panel->tiles()[tile]->dragView();
        QTest::mousePress(square, Qt::LeftButton, {}, QPoint(10, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(20, 10), square->mapToGlobal(QPointF(20, 10)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(square, &move);
        // The release ends this press before the next tile gets its own.
        QTest::mouseRelease(square, Qt::LeftButton, {}, QPoint(20, 10));
    }
    // One picture per tile; a missing or extra one would shift the pairing by index below.
    ASSERT_EQ(pictures.size(), qsizetype(std::size(kinds)));
    // The growth applies to both sides, hence twice.
    const int side = DragItemView::kSide + 2 * DragItemView::kDragGrowth;
    for (std::size_t tile = 0; tile < std::size(kinds); ++tile) {
        SCOPED_TRACE(dragImageName(kinds[tile]).toStdString());
        const QImage drawn = iconImage(dragImageName(kinds[tile]), QSize(side, side));
        ASSERT_FALSE(drawn.isNull()) << "the picture is among the resources";
        // QImage equality also compares the pixel format, and a picture that has been through a
        // QPixmap may have another one, so it is converted first.
        EXPECT_EQ(pictures[qsizetype(tile)].convertToFormat(drawn.format()), drawn);
        // Comparing only with earlier tiles covers each pair once, 15 pairs for six kinds.
        for (std::size_t other = 0; other < tile; ++other) {
            EXPECT_NE(pictures[qsizetype(other)], pictures[qsizetype(tile)]) << "each kind has its own";
        }
    }
}

// Counts the panel's requests to switch edit mode and mirrors them back.
class EditToggle : public QObject, public InsertPanelDelegate {
public:
    explicit EditToggle(InsertPanel& panel) : panel_(panel) {}
    // The panel only asks for the switch; its state changes when the delegate calls setEditing.
    void toggleEditing() override { panel_.setEditing(!panel_.isEditing()); }

private:
    InsertPanel& panel_;
};

TEST_F(InsertPanelFlow, ReorderAndDoneSwitchByButtonAndShortcut) {
    EditToggle toggle(*panel);
    panel->setDelegate(&toggle);
    // Qt triggers a window's shortcuts only while that window is active, so the key clicks below
    // depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    InsertActionItem& edit = panel->editItem();
    EXPECT_EQ(edit.titleLabel()->text(), QStringLiteral("Reorder"));

    QTest::keyClick(window.windowHandle(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(panel->isEditing());
    EXPECT_EQ(edit.titleLabel()->text(), QStringLiteral("Done"));
    EXPECT_TRUE(edit.titleLabel()->font().bold());
    // One shortcut serves both modes: its key is Ctrl+E until editing starts, then Ctrl+S, then
    // Ctrl+E again.
    EXPECT_EQ(panel->editShortcut()->key(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(edit.button()->toolTip(), QStringLiteral("Save and sync your changes (Ctrl+S)"));
    EXPECT_EQ(edit.view()->toolTip(), QStringLiteral("Turn on editing mode (Ctrl+E)")) << "the item keeps its own";

    panel->setEditing(true);  // twice: the same look
    EXPECT_EQ(edit.titleLabel()->text(), QStringLiteral("Done"));

    QTest::keyClick(window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(panel->isEditing()) << "Ctrl+S presses Done";
    EXPECT_EQ(panel->editShortcut()->key(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(edit.button()->toolTip(), QStringLiteral("Turn on editing mode (Ctrl+E)"));
}

TEST_F(InsertPanelFlow, AttachingTwiceKeepsOnePanelAtTheLeftEdge) {
    // The fixture's constructor has already shown the panel, so this is the second call, and it
    // must leave the geometry as it was.
    panel->setPanelHidden(false);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(0, 0, InsertPanel::kWidth, window.centralWidget()->height()));
    panel->setPanelHidden(true);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->isAttached());
}

}  // namespace
}  // namespace plimo::app
