/*
 * Checks the small row views of the collection: the button cell's colours, the basic cell's lit
 * state, the footer's button and the loading cell's ring. The first three are built on their own
 * and asked directly for colours, geometry or clicks. The loading cell is tested in a real grid
 * with a one-row model, because its spinning starts when the grid displays it and stops when the
 * grid takes it back for reuse.
 */
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQProgressLayer.hpp"
#include "PlimoApp/UI/CollectionViewCells/BasicCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/ButtonCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/ButtonFooterView.hpp"
#include "PlimoApp/UI/CollectionViewCells/LoadingCell.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Runs each style through a highlight and back. The order matters, as a fresh cell reports the
// accent colour whatever its style and takes the style's own label colour after the first change
// of highlight.
TEST(ButtonCellTest, ColoursByStyleAndHighlight) {
    const QColor white(Qt::white);
    struct Case {
        PMButtonStyle style;
        const char* name;
        QColor label;
        QColor litLabel;
        bool filled;
        bool litFilled;
        // The expected shape colour without highlight; the highlighted shape is compared by its
        // fill alone.
        QColor shape;
    };
    const Case cases[] = {
        {PMButtonStyle::primary, "primary", style::accentColor(), white, false, true, style::accentColor()},
        {PMButtonStyle::secondary, "secondary", style::accentColor(), white, false, true, style::accentColor()},
        {PMButtonStyle::cancel, "cancel", style::mediumTextColor(), white, false, true, style::lightTextColor()},
        {PMButtonStyle::subtle, "subtle", style::mediumTextColor(), style::accentColor(), true, true,
         style::fillColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonCell cell;
        cell.setStyle(c.style);
        EXPECT_EQ(cell.textColor(), style::accentColor());  // until the first highlight change
        cell.setHighlighted(true, false);
        EXPECT_EQ(cell.textColor(), c.litLabel);
        // The shape is computed from style and highlight alone, without a cell. The subtle style
        // is the one that is filled in both states.
        EXPECT_EQ(ButtonCell::shape(c.style, true).filled, c.litFilled);
        cell.setHighlighted(false, false);
        EXPECT_EQ(cell.textColor(), c.label);
        EXPECT_EQ(ButtonCell::shape(c.style, false).filled, c.filled);
        EXPECT_EQ(ButtonCell::shape(c.style, false).color, c.shape);
    }
}

TEST(BasicCellTest, LitWhenSelectedOrHighlightedUnlessNoHighlightColour) {
    BasicCell cell;
    EXPECT_FALSE(cell.isLit());
    EXPECT_EQ(cell.titleColor(), style::mediumTextColor());
    cell.setSelected(true, false);  // selected without highlight counts
    EXPECT_TRUE(cell.isLit());
    EXPECT_EQ(cell.titleColor(), QColor(Qt::white));
    EXPECT_EQ(cell.accessoryTint(), QColor(Qt::white));
    // With no highlight colour there is no dark background for white text, so the cell must go
    // back to its normal colours although it is still selected.
    cell.setHighlightedBackgroundColor(std::nullopt);
    EXPECT_FALSE(cell.isLit());
    EXPECT_EQ(cell.titleColor(), style::mediumTextColor());
    EXPECT_EQ(cell.accessoryTint(), style::iconColor());
}

class FooterClicks : public QObject, public ButtonFooterDelegate {
public:
    void buttonFooterViewSelected(ButtonFooterView&) override { ++clicks; }
    int clicks = 0;
};

TEST(ButtonFooterViewTest, ButtonFillsTheFooterAndReportsClicks) {
    ButtonFooterView footer;
    footer.view()->resize(240, 30);
    footer.view()->show();
    // The button is inset by 12 on both sides and keeps a height of 24 with one pixel left under
    // it: in a 240 by 30 footer that is x 12, y 5, width 216.
    EXPECT_EQ(footer.button()->geometry(), QRect(12, 30 - 1 - 24, 240 - 24, 24));
    QTest::mouseClick(footer.button(), Qt::LeftButton);  // no delegate: nothing
    FooterClicks clicks;
    footer.setDelegate(&clicks);
    QTest::mouseClick(footer.button(), Qt::LeftButton);
    EXPECT_EQ(clicks.clicks, 1);
}

// Lays the loading row out across the full width. The size therefore carries a height of 200 and
// leaves the width at 0.
class WideRow : public FlowGridLayoutSource {
public:
    Kind kind(const QModelIndex&) const override { return Kind::fullWidth; }
    QSize itemSize(const QModelIndex&, int) const override { return {0, 200}; }
};

TEST(LoadingCellTest, RingIsCentredAndSpinsFromDisplayUntilReuse) {
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("loading")));
    WideRow source;
    FlowGridView grid;
    grid.setLayoutSource(&source);
    auto* cells = new CellDelegate(&grid);
    LoadingCell::registerIn(*cells);
    grid.resize(300, 300);
    grid.show();
    grid.setModel(&model);
    // The cast holds because LoadingCell is the type registered with this delegate and the model
    // has a single row.
    auto* cell = static_cast<LoadingCell*>(cells->cellForIndex(model.index(0, 0)));
    ASSERT_NE(cell, nullptr);
    const QRectF frame = cell->loaderFrame();
    EXPECT_EQ(frame.size(), QSizeF(80, 80));
    // Compared as QRectF, whose centre is exact. An integer QRect of 300 by 200 at the origin
    // reports 149, 99 instead of 150, 100.
    EXPECT_EQ(frame.center(), QRectF(cell->bounds()).center());
    EXPECT_EQ(cell->loader().lineWidth(), 8);
    EXPECT_EQ(cell->loader().indeterminateIndicatorSize(), 0.8);
    EXPECT_TRUE(cell->loader().isSpinning());
    // The drawn arc already has the length of the indeterminate indicator, so the ring is visible
    // before any animation step has run.
    EXPECT_DOUBLE_EQ(cell->loader().strokeEnd() - cell->loader().strokeStart(), 0.8) << "the arc shows at once";

    // A new size keeps the ring centred, so the frame's position has to be worked out again from
    // the cell's bounds.
    cell->setLoaderSize(QSizeF(24, 24));
    EXPECT_EQ(cell->loaderFrame().center(), QRectF(cell->bounds()).center());
    EXPECT_EQ(cell->loaderFrame().size(), QSizeF(24, 24));
    cell->setLoaderSize(QSizeF(24, 0));  // no height of its own: the ring keeps its 80
    EXPECT_EQ(cell->loaderFrame().size(), QSizeF(24, 80));

    // Removing the row and laying out again makes the grid give the cell back. The pointer is read
    // afterwards, so the test relies on the cell being kept for reuse rather than deleted.
    model.removeRow(0);
    grid.relayout();
    EXPECT_FALSE(cell->loader().isSpinning());  // reused: still until displayed again
}

}  // namespace
}  // namespace plimo::app
