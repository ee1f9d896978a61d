/*
 * Checks where the flow grid places rows and what follows from the placement: lazy layout, scroll
 * positions, visible ranges and hit tests. A small layout source reads the kind of a row from its
 * letter and its size from the size hint, so a layout can be written as a short string and worked
 * out by hand. After the rows change, a test calls relayout before it reads frames. Most expected
 * numbers rest on a view of 220 by 300 with items of 40 by 30, which gives five items to a line.
 */
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// Rows written as one letter each: 'i' an item (w x h from the tables below),
// 'f' a full-width row, 'h' a header. Sizes come from the row's size hint.
class LetterSource : public FlowGridLayoutSource {
public:
    // A letter other than "h" or "f" counts as an item.
    Kind kind(const QModelIndex& index) const override {
        const QString letter = index.data().toString();
        return letter == QLatin1String("h")   ? Kind::header
               : letter == QLatin1String("f") ? Kind::fullWidth
                                              : Kind::item;
    }
    // The int argument is ignored, so an item keeps its size when the view is resized and only the
    // line breaks move.
    QSize itemSize(const QModelIndex& index, int) const override { return index.data(Qt::SizeHintRole).toSize(); }
};

class FlowGrid : public ::testing::Test {
protected:
    FlowGrid() {
        grid.setModel(&model);
        grid.setLayoutSource(&source);
        // A scroll bar that appeared would take width from the lines and change the number of
        // items in each.
        grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid.resize(220, 300);
        grid.show();
    }

    void setRows(const QString& letters, QSize itemSize = {40, 30}) {
        model.clear();
        for (const QChar letter : letters) {
            auto* row = new QStandardItem(QString(letter));
            // Full-width rows and headers give a height of 20 and no width, since their width is
            // the grid's decision: 200 between the insets for the first, 220 for the second.
            row->setData(letter == QLatin1Char('i') ? itemSize : QSize(0, 20), Qt::SizeHintRole);
            model.appendRow(row);
        }
    }
    QRect frame(int row) const { return grid.itemFrame(model.index(row, 0)); }
    // Joins all frames into one string, so a failed comparison prints the whole layout and not a
    // single number.
    QString frames() const {
        QStringList parts;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QRect r = frame(row);
            parts << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        return parts.join(QStringLiteral(" | "));
    }

    QStandardItemModel model;
    LetterSource source;
    // The grid holds the addresses of the model and the source. Declared after them, it is
    // destroyed before them.
    FlowGridView grid;
};

TEST_F(FlowGrid, FlowsItemsIntoLinesBetweenFullWidthRowsAndHeaders) {
    // Left and right insets of 10 leave 200 of the 220. The top inset of 5 and the bottom one of 7
    // apply to each section: in the header case the item ends at 35, the header starts at 42 and
    // ends at 62, and the next item starts at 67.
    grid.setSectionInsets(QMargins(10, 5, 10, 7));
    // The first number separates items, the second lines. The second item starts at 10 + 40 + 4 =
    // 54, and the second line at 5 + 30 + 6 = 41.
    grid.setSpacing(4, 6);
    struct Case {
        const char* name;
        QString rows;
        QString frames;
    };
    // Lines are 200 wide: four 40-wide items with spacing 4 take 172, a fifth would reach 216.
    const Case cases[] = {
        {"items wrap at the line width", QStringLiteral("iiiii"),
         QStringLiteral("10,5 40x30 | 54,5 40x30 | 98,5 40x30 | 142,5 40x30 | 10,41 40x30")},
        {"a full-width row breaks the line", QStringLiteral("ifi"),
         QStringLiteral("10,5 40x30 | 10,41 200x20 | 10,67 40x30")},
        {"a header closes the section and spans the view", QStringLiteral("ihi"),
         QStringLiteral("10,5 40x30 | 0,42 220x20 | 10,67 40x30")},
        {"headers without items between them open no section", QStringLiteral("hhi"),
         QStringLiteral("0,0 220x20 | 0,20 220x20 | 10,45 40x30")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRows(c.rows);
        grid.relayout();
        EXPECT_EQ(frames(), c.frames);
    }
}

TEST_F(FlowGrid, AnItemWiderThanTheLineStillGetsALineOfItsOwn) {
    // With no insets or spacing set, the frames start at 0. The width of 500 is kept and not cut
    // down to the view's 220.
    setRows(QStringLiteral("ii"), {500, 30});
    grid.relayout();
    EXPECT_EQ(frames(), QStringLiteral("0,0 500x30 | 0,30 500x30"));
}

TEST_F(FlowGrid, TheContentHeightBecomesExactOnceEverythingIsLaidOut) {
    setRows(QString(2000, QLatin1Char('i')));  // five 40-wide items per 220-wide line
    grid.relayout();
    EXPECT_FALSE(grid.isFullyLaidOut()) << "only the first screen is laid out";
    // 2000 rows at five to a line make 400 lines.
    EXPECT_EQ(grid.contentHeight(), 400 * 30);  // the estimate of equal rows is exact
    // Reaching the last row forces the layout of all rows before it.
    grid.scrollTo(model.index(1999, 0));
    EXPECT_TRUE(grid.isFullyLaidOut());
    EXPECT_EQ(grid.contentHeight(), 400 * 30);
    // The viewport is 300 high and the bottom of a QRect is its last row of pixels, hence 299.
    EXPECT_EQ(grid.visualRect(model.index(1999, 0)).bottom(), 299) << "the last item sits at the bottom edge";
}

TEST_F(FlowGrid, TheAnchorKeepsItsPlaceWhenTheWidthChanges) {
    setRows(QString(300, QLatin1Char('i')));
    grid.relayout();
    grid.scrollTo(model.index(100, 0), QAbstractItemView::PositionAtTop);
    const QModelIndex first = grid.firstVisibleIndex();
    ASSERT_EQ(first.row(), 100);
    const int yBefore = grid.visualRect(first).top();

    grid.resize(130, 300);  // three items per line instead of five
    EXPECT_EQ(grid.visualRect(model.index(100, 0)).top(), yBefore);
    EXPECT_EQ(grid.firstVisibleIndex().row(), 99) << "row 99 shares the anchor's new line";

    grid.setLayoutAnchor(QPersistentModelIndex(model.index(150, 0)));
    // Centred, row 150 is not the first visible row, so this part depends on the anchor set above.
    grid.scrollTo(model.index(150, 0), QAbstractItemView::PositionAtCenter);
    const int anchorY = grid.visualRect(model.index(150, 0)).top();
    grid.resize(260, 300);
    EXPECT_EQ(grid.visualRect(model.index(150, 0)).top(), anchorY);
}

TEST_F(FlowGrid, TheBandQueryReturnsExactlyTheItemsCrossingIt) {
    grid.setSpacing(4, 10);
    setRows(QString(15, QLatin1Char('i')));  // lines at y 0-30, 40-70, 80-110
    grid.relayout();
    struct Case {
        int y;
        int halfHeight;
        QList<int> rows;
    };
    const Case cases[] = {
        {34, 4, {}},                                    // 30..38 lies in the gap
        {27, 4, {0, 1, 2, 3, 4}},                       // 23..31 reaches into the first line
        {36, 4, {}},                                    // 32..40 ends at the second line's top
        {75, 4, {}},                                    // 71..79 lies in the next gap
        {70, 12, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},  // 58..82 crosses two lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        QList<int> rows;
        // The band reaches half a height to both sides of y, and touching an edge does not count:
        // 32 to 40 misses the line that starts at 40.
        for (const QModelIndex& index : grid.indexesInBand(c.y, c.halfHeight)) {
            rows << index.row();
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(FlowGrid, VisibleRangeAndScrollBurstsAreReportedOncePerChange) {
    setRows(QString(500, QLatin1Char('i')));
    grid.relayout();
    // Ten lines of 30 fill the viewport of 300, so rows 0 to 49 cross it.
    ASSERT_EQ(grid.visibleRange(), (std::pair{0, 49}));
    QSignalSpy ranges(&grid, &FlowGridView::visibleRangeChanged);
    QSignalSpy ended(&grid, &FlowGridView::scrollingEnded);

    grid.verticalScrollBar()->setValue(10);  // still rows 0-54: line 10 starts at 300
    EXPECT_EQ(ranges.count(), 1) << "the range grew by the line that came into view";
    EXPECT_TRUE(grid.isScrolling());
    testClock().advance(0.1);
    grid.verticalScrollBar()->setValue(20);
    EXPECT_EQ(ranges.count(), 1) << "rows 0-54 still cross the viewport";
    testClock().advance(0.1);
    EXPECT_TRUE(grid.isScrolling()) << "motion 0.1 s ago keeps the burst going";
    // Now 0.2 s have passed since the last motion. The pause that ends a burst is thus longer than
    // 0.1 s, and each new motion starts it again.
    testClock().advance(0.1);
    EXPECT_FALSE(grid.isScrolling());
    ASSERT_EQ(ended.count(), 1);
    EXPECT_FALSE(ended[0][0].toBool()) << "20 points is no fast scroll";
    EXPECT_NEAR(grid.peakScrollSpeed(), 100.0, 1e-6);  // 10 points in 0.1 s

    grid.verticalScrollBar()->setValue(2000);
    testClock().advance(0.2);
    ASSERT_EQ(ended.count(), 2);
    EXPECT_TRUE(ended[1][0].toBool()) << "a jump of more than one viewport";
    EXPECT_EQ(grid.visibleRange(), (std::pair{330, 384}));
}

TEST_F(FlowGrid, ClicksAndRubberBandsSelectTheRowsUnderThem) {
    setRows(QString(20, QLatin1Char('i')));
    grid.relayout();
    // x 45 falls in the second column and y 35 in the second line: row 5 + 1.
    EXPECT_EQ(grid.indexAt(QPoint(45, 35)).row(), 6);
    EXPECT_FALSE(grid.indexAt(QPoint(205, 5)).isValid()) << "right of the last item of a line";
    // Selects row 8 first. It must be missing from the final list, which shows that the rubber
    // band replaces an earlier selection.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(130, 45));  // row 8
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, QPoint(30, 20));
    QTest::mouseMove(grid.viewport(), QPoint(60, 30));
    QTest::mouseMove(grid.viewport(), QPoint(90, 40));
    // The band from (30, 20) to (90, 40) touches the first three columns of the first two lines,
    // even where it covers an item only in part.
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(90, 40));
    QList<int> rows;
    for (const QModelIndex& index : grid.selectionModel()->selectedIndexes()) {
        rows << index.row();
    }
    // The selection model promises no order for its indexes, so they are sorted before the
    // comparison.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{0, 1, 2, 5, 6, 7}));
}

}  // namespace
}  // namespace plimo::app
