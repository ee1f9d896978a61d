/*
 * Checks where list rows place their parts and which lines and colours they use. The layout tests
 * pass a row rectangle and ready-made text widths to static functions and compare the returned
 * rectangles, so no widget or painting is involved. The separator and background tests ask cell
 * objects instead, and several assertions build on setters called earlier on the same object, so
 * their order matters. The last test paints a menu row into an image and reads single pixels back.
 */
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/ListCell.hpp"
#include "PlimoApp/PUIKit/MenuItemCell.hpp"
#include "PlimoApp/PUIKit/SectionListModel.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using Style = ListCell::Style;

TEST(ListCellLayout, EachStylePlacesItsParts) {
    const QRect cell(0, 0, 300, 40);
    const CellLayout basic = ListCell::layout(Style::basic, cell, 12, {}, 50, 0);
    EXPECT_EQ(basic.title.left(), 12);
    // QRect::right() is left + width - 1, so the added 1 gives the edge just past the title. The
    // title runs to the right inset, 288, and is not held to the 50 passed as its width.
    EXPECT_EQ(basic.title.right() + 1, 300 - 12);
    EXPECT_NEAR(basic.title.center().y(), 20, 1);
    EXPECT_TRUE(basic.image.isEmpty());
    EXPECT_TRUE(basic.detail.isEmpty());

    // A square as tall as the row, the title 6 after it; or only the given width.
    const CellLayout square = ListCell::layout(Style::basicImage, cell, 12, {}, 50, 0);
    EXPECT_EQ(square.image, QRect(12, 0, 40, 40));
    EXPECT_EQ(square.title.left(), 12 + 40 + 6);
    EXPECT_EQ(ListCell::layout(Style::subtitleImage, cell, 12, QSizeF(20, 0), 50, 0).image.width(), 20);

    const CellLayout subtitle = ListCell::layout(Style::subtitle, cell, 12, {}, 50, 50);
    // Top plus ascent is the text's baseline, here 19, one pixel above the row's middle. Taking
    // the ascent from the font keeps the check independent of the installed font's size.
    EXPECT_EQ(subtitle.title.top() + QFontMetrics(ListCell::titleText(Style::subtitle).font).ascent(), 20 - 1);
    EXPECT_EQ(subtitle.detail.top(), subtitle.title.bottom() + 1);
    EXPECT_EQ(subtitle.detail.left(), subtitle.title.left());

    // A 50-wide right-aligned label column, the value 4 after it on the same baseline.
    const CellLayout form = ListCell::layout(Style::titleDetail, cell, 12, {}, 80, 50);
    EXPECT_EQ(form.title.left(), 12);
    EXPECT_EQ(form.title.width(), 50);
    EXPECT_EQ(form.detail.left(), 12 + 50 + 4);
    EXPECT_EQ(ListCell::titleText(Style::titleDetail).alignment, Qt::AlignRight);
    // The two texts may have fonts with different ascents, so their baselines are compared rather
    // than their tops.
    EXPECT_EQ(form.title.top() + QFontMetrics(ListCell::titleText(Style::titleDetail).font).ascent(),
              form.detail.top() + QFontMetrics(ListCell::detailText(Style::titleDetail).font).ascent());

    // Split: the detail gives way first, 2 pixels from the title.
    const CellLayout split = ListCell::layout(Style::split, cell, 12, {}, 200, 200);
    // Between the insets there are 300 - 12 - 12 = 276 pixels. The title keeps its full 200 and
    // the gap takes 2, which leaves the detail 74 of the 200 it asked for.
    EXPECT_EQ(split.title.width(), 200);
    EXPECT_EQ(split.detail.right() + 1, 300 - 12);
    EXPECT_EQ(split.detail.left(), 12 + 200 + 2);
}

TEST(RowSeparator, EndsPerStyleAndNoneWhileHighlighted) {
    const QRectF cell(0, 0, 300, 40);
    struct Case {
        const char* name;
        SeparatorStyle style;
        // Empty when no line is to be drawn.
        std::optional<QLineF> line;
    };
    const Case cases[] = {
        {"standard: from the title", {}, QLineF(12, 40, 300, 40)},
        {"full", {SeparatorStyle::Kind::full}, QLineF(0, 40, 300, 40)},
        {"custom 16, 16", SeparatorStyle::custom(16, 16), QLineF(16, 40, 284, 40)},
        {"none", {SeparatorStyle::Kind::none}, std::nullopt},
    };
    ListCell cellPainter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cellPainter.setSeparatorStyle(c.style);
        EXPECT_EQ(cellPainter.separator({}, cell, 12, false), c.line);
        EXPECT_EQ(cellPainter.separator({}, cell, 12, true), std::nullopt);
    }
    // The loop leaves the style at none, which gives no line in either state, so the default must
    // be restored before the next check can show anything.
    cellPainter.setSeparatorStyle({});
    cellPainter.setDisableHighlight(true);
    // With highlighting disabled, the highlighted argument no longer hides the line.
    EXPECT_EQ(cellPainter.separator({}, cell, 12, true), QLineF(12, 40, 300, 40));

    // The menu row's line lies wholly inside the row.
    MenuItemCell menuRow;
    // The last pixel row spans 39 to 40, so a line at 39.5 runs through its centre, while one at
    // 40 lies on the row's lower edge.
    EXPECT_EQ(menuRow.separator({}, cell, 12, false), QLineF(12, 39.5, 300, 39.5));
    EXPECT_EQ(menuRow.separatorColor(), style::fillColor());
}

TEST(RowBackground, SelectedThenHighlightedThenResting) {
    ListCell cell;
    cell.setRestingBackgroundColor(Qt::white);
    EXPECT_EQ(cell.backgroundColor(true, true), QColor(Qt::white));  // no colours set: resting
    cell.setHighlightedBackgroundColor(QColor(Qt::gray));
    // The first argument is highlighted, the second selected.
    EXPECT_EQ(cell.backgroundColor(true, false), QColor(Qt::gray));
    cell.setSelectedBackgroundColor(QColor(Qt::blue));
    EXPECT_EQ(cell.backgroundColor(true, true), QColor(Qt::blue));
    cell.setDisableHighlight(true);
    // The grey set above is still stored, but disabling the highlight makes the row fall back to
    // its resting colour.
    EXPECT_EQ(cell.backgroundColor(true, false), QColor(Qt::white));
}

TEST(MenuItemCellLayout, ImageAndDetailMoveTheTitle) {
    const QRect cell(0, 0, 280, 40);
    // The image width of 20 has no effect while the flag says there is no image.
    EXPECT_EQ(MenuItemCell::layout(cell, false, 20, 8, 0).title.left(), 12);
    EXPECT_EQ(MenuItemCell::layout(cell, true, 20, 8, 0).title.left(), 12 + 20 + 8);
    // A 32-pixel image is centred in the 40-pixel row: (40 - 32) / 2 = 4 from the top.
    EXPECT_EQ(MenuItemCell::layout(cell, true, 32, 8, 0).image, QRect(12, 4, 32, 32));
    // Without a detail the title may reach 4 + rightInset from the right edge.
    EXPECT_EQ(MenuItemCell::layout(cell, false, 20, 8, 0).title.right() + 1, 280 - 8 - 4);
    const CellLayout detailed = MenuItemCell::layout(cell, false, 20, 16, 30);
    EXPECT_EQ(detailed.detail.right() + 1, 280 - 16);
    // The detail covers 234 to 264, and the title stops 4 before it, at 230.
    EXPECT_EQ(detailed.title.right() + 1, 280 - 16 - 30 - 4);
}

TEST(MenuItemCellPaint, HighlightShowsBlackAtFivePercentWithoutTheLine) {
    SectionListModel model(40);
    model.setSections({{{{"Kit", "⌘1", {}, {}}}, 0}});
    MenuItemCell cell;
    QImage image(280, 40, QImage::Format_ARGB32_Premultiplied);
    for (const bool highlighted : {false, true}) {
        SCOPED_TRACE(highlighted);
        // Both passes share one image, so it is cleared to keep the first pass's pixels out of the
        // second.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 280, 40);
        option.state = highlighted ? QStyle::State_MouseOver : QStyle::State_None;
        cell.paint(&painter, option, model.index(IndexPath{0, 0}));
        painter.end();
        // Black at five percent over white gives 255 × 0.95 = 242.25, stored as 242. Row 39 holds
        // the separator at rest; highlighted, it must match the rest of the background.
        EXPECT_EQ(image.pixel(150, 39), highlighted ? qRgb(242, 242, 242) : style::fillColor().rgb());
        EXPECT_EQ(image.pixel(150, 2), highlighted ? qRgb(242, 242, 242) : qRgb(255, 255, 255));
    }
}

}  // namespace
}  // namespace plimo::app
