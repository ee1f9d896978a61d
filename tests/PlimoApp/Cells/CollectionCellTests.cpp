/*
 * Runs a cell delegate on a real grid of 60 rows and checks which cells it makes, configures,
 * shows, recycles and paints. The journal cells write each hook into a list owned by the fixture,
 * and the tests read that list to judge the order of calls. With 50-point squares in a 200 × 100
 * grid, row and position follow from simple division, which the expected frames and pixels rely
 * on. A counter in the cell factory tells a recycled cell from a new one.
 */
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"
#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Writes its hooks into a shared journal as "<row text>:<hook>", so one line shows
// the order in which the delegate drove the cells.
class JournalCell : public CollectionCell {
public:
    explicit JournalCell(QStringList& journal) : journal_(journal) {}

    void bind(const QString& text) {
        text_ = text;
        journal_ << text + QStringLiteral(":configure");
    }
    void didDisplay() override { journal_ << text_ + QStringLiteral(":display"); }
    // text_ still names the row that is leaving, because only the next bind() changes it. The
    // journal therefore shows "0:reuse" before that same cell reports its new row.
    void prepareForReuse() override {
        journal_ << text_ + QStringLiteral(":reuse");
        CollectionCell::prepareForReuse();
    }
    void setSelected(bool selected, bool animated) override {
        journal_ << text_ + (selected ? QStringLiteral(":selected") : QStringLiteral(":deselected"));
        CollectionCell::setSelected(selected, animated);
    }
    void paint(QPainter& painter) override {
        painter.fillRect(bounds(), isSelected() ? Qt::red : Qt::blue);
        ++paints;
    }
    // Returning false leaves the press to the grid, so the row still gets selected. The cell only
    // notes the point it was given.
    bool mousePress(QMouseEvent*, const QPoint& at) override {
        pressedAt = at;
        return false;
    }

    QString text_;
    QPoint pressedAt{-1, -1};
    int paints = 0;

private:
    QStringList& journal_;
};

class LabelWidgetCell : public CollectionWidgetCell {};

class SquareSource : public FlowGridLayoutSource {
public:
    QSize itemSize(const QModelIndex&, int) const override { return {50, 50}; }
};

class CellGrid : public ::testing::Test {
protected:
    CellGrid() {
        for (int row = 0; row < 60; ++row) {
            model.appendRow(new QStandardItem(QString::number(row)));
        }
        grid.setLayoutSource(&source);
        grid.setSpacing(0, 0);
        grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        delegate = new CellDelegate(&grid);
        delegate->registerCell(QStringLiteral("Journal"), [this] {
            ++made;
            return std::make_unique<JournalCell>(journal);
        });
        delegate->setConfigure([](CollectionCell& cell, const QModelIndex& index) {
            static_cast<JournalCell&>(cell).bind(index.data().toString());
        });
        grid.resize(200, 100);  // 4 columns, 2 lines visible: rows 0-7
        grid.show();
        // The model comes last: size source, cell factory and configure callback are in place by
        // then, so the first cells are already made and bound through them.
        grid.setModel(&model);
    }

    // Gives null for a row that has no cell at the moment, so only rows in view may be
    // dereferenced. The cast holds because the only factory registered on this delegate makes
    // JournalCells.
    JournalCell* cell(int row) const { return static_cast<JournalCell*>(delegate->cellForIndex(model.index(row, 0))); }
    // Empties the journal while returning it, so the next call sees only what happened in between.
    QStringList take() { return std::exchange(journal, {}); }

    QStandardItemModel model;
    SquareSource source;
    FlowGridView grid;
    CellDelegate* delegate = nullptr;
    QStringList journal;
    int made = 0;
};

TEST_F(CellGrid, ConfiguresThenDisplaysOneCellPerVisibleRow) {
    ASSERT_EQ(delegate->visibleCells().size(), 8u);
    const QStringList log = take();
    EXPECT_EQ(log.first(), QStringLiteral("0:configure"));
    // Every row is configured before any is displayed.
    EXPECT_LT(log.lastIndexOf(QRegularExpression(QStringLiteral(".*:configure"))),
              log.indexOf(QRegularExpression(QStringLiteral(".*:display"))));
    EXPECT_TRUE(log.contains(QStringLiteral("7:display")));
    EXPECT_EQ(cell(8), nullptr);
    // Row 5 is the second column of the second line: 5 = 1 × 4 + 1, hence x = 50 and y = 50.
    EXPECT_EQ(cell(5)->frame(), QRect(50, 50, 50, 50));
}

TEST_F(CellGrid, RecyclesCellsThatLeaveTheViewport) {
    take();
    grid.verticalScrollBar()->setValue(500);  // rows 40-47
    EXPECT_EQ(cell(0), nullptr);
    ASSERT_NE(cell(40), nullptr);
    EXPECT_EQ(made, 8);  // the rows that left gave their cells to the rows that came
    const QStringList log = take();
    EXPECT_TRUE(log.contains(QStringLiteral("0:reuse")));
    EXPECT_TRUE(log.contains(QStringLiteral("40:configure")));
    EXPECT_TRUE(log.contains(QStringLiteral("40:display")));
    // The frame is in content coordinates: y stays 500 although the row now sits at the top of the
    // viewport.
    EXPECT_EQ(cell(40)->frame(), QRect(0, 500, 50, 50));
}

TEST_F(CellGrid, RemovedRowsGiveBackTheirCells) {
    model.removeRows(0, 60);
    grid.relayout();
    EXPECT_TRUE(delegate->visibleCells().empty());
    // The eight cells are kept for later rows instead of being destroyed, which the unchanged
    // counter confirms below.
    EXPECT_EQ(delegate->pooledCellCount(), 8u);
    model.appendRow(new QStandardItem(QStringLiteral("new")));
    grid.relayout();
    ASSERT_NE(cell(0), nullptr);
    EXPECT_EQ(made, 8);  // a pooled cell came back
    EXPECT_EQ(cell(0)->text_, QStringLiteral("new"));
}

TEST_F(CellGrid, SelectionAndPaintingReachTheCell) {
    take();
    grid.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select);
    EXPECT_TRUE(cell(2)->isSelected());
    // Comparing the whole list also rules out stray calls to the other visible cells.
    EXPECT_EQ(take(), QStringList{QStringLiteral("2:selected")});
    const QImage image = grid.viewport()->grab().toImage();
    // x = 125 falls in the third column (100 to 149) of the first line, which is row 2.
    EXPECT_EQ(image.pixelColor(125, 25), QColor(Qt::red));  // row 2, painted selected
    EXPECT_EQ(image.pixelColor(25, 75), QColor(Qt::blue));  // row 4
}

TEST_F(CellGrid, PressGoesToTheCellInItsCoordinatesAndHighlightsUntilRelease) {
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, QPoint(60, 70));
    // Row 5 starts at (50, 50), so the viewport point (60, 70) reaches the cell as (10, 20).
    EXPECT_EQ(cell(5)->pressedAt, QPoint(10, 20));
    EXPECT_TRUE(cell(5)->isHighlighted());
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(60, 70));
    EXPECT_FALSE(cell(5)->isHighlighted());
    EXPECT_TRUE(grid.selectionModel()->isSelected(model.index(5, 0)));  // the grid still selects
}

TEST_F(CellGrid, WidgetCellsFollowTheirRowsAndHideInThePool) {
    CellDelegate widgets(&grid);
    widgets.registerClass<LabelWidgetCell>(QStringLiteral("Widget"));
    // The grid was laid out before this second delegate existed, so its cells have to be requested
    // explicitly.
    widgets.syncCells();
    CollectionCell* row4 = widgets.cellForIndex(model.index(4, 0));
    ASSERT_NE(row4, nullptr);
    QWidget* view = row4->view();
    EXPECT_EQ(view->parentWidget(), grid.viewport());
    EXPECT_EQ(view->geometry(), QRect(0, 50, 50, 50));
    grid.verticalScrollBar()->setValue(30);
    // A widget cell's view is a child of the viewport and has to be moved on every scroll: 50 − 30
    // = 20.
    EXPECT_EQ(view->geometry(), QRect(0, 20, 50, 50));
    grid.verticalScrollBar()->setValue(600);
    // Recycled: hidden in the pool, or placed over the row it shows now.
    EXPECT_NE(row4->index().row(), 4);
    EXPECT_TRUE(view->isHidden() || view->geometry() == grid.visualRect(row4->index()));
}

}  // namespace
}  // namespace plimo::app
