/*
 * Checks where a file tile places its picture and which title it shows, by setting a layout and an
 * image and reading back the resulting frame. The layout has to come first, since the frame is
 * worked out from the tile's size. The second half follows the title through a highlight and back
 * to rest.
 */
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoApp/UI/CollectionViewCells/FileCutCell.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

TEST(FileCutCellTest, ImageFrameKeepsProportionsOnWholePoints) {
    struct Case {
        const char* name;
        QSize image;  // empty: no image
        bool cover;
        QSizeF dimensions;
        QRectF expected;
    };
    // A tile of 100 × 120: the image area is 100 × 100 above the 20-point strip.
    const Case cases[] = {
        {"small images keep their natural size", {16, 16}, false, {}, {42, 42, 16, 16}},
        {"wide images fit the inset area", {400, 100}, false, {}, {3, 38, 94, 24}},
        {"covering fills the area", {400, 100}, true, {}, {0, 0, 100, 100}},
        {"given dimensions win over the pixels", {16, 16}, false, {200, 200}, {3, 3, 94, 94}},
        {"no image: the tile's size, fitted", {}, false, {}, {10, 3, 80, 94}},
    };
    // The expected frames match a fit into 94 × 94 grown outward to whole points. For 400 × 100
    // the fit is 94 × 23.5, from y = 38.25 to 61.75, which becomes 38 to 62. Without an image, 100
    // × 120 fits as 78.33 × 94, from x = 10.83 to 89.17, which becomes 10 to 90.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileCutCell cell;
        cell.applyLayoutAttributes(QRect(0, 0, 100, 120), false);
        QImage image;
        if (!c.image.isEmpty()) {
            image = QImage(c.image, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::blue);
        }
        cell.setImage(image, c.cover, c.dimensions);
        EXPECT_EQ(cell.imageLayerFrame(), c.expected);
    }
}

TEST(FileCutCellTest, ALayoutThatKeepsTheSizeLeavesTheImageAndUnhighlightRestoresTheTitle) {
    FileCutCell cell;
    cell.applyLayoutAttributes(QRect(0, 0, 100, 120), false);
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    cell.setImage(image, false, {});
    const QRectF placed = cell.imageLayerFrame();
    // Only the position changes here, and the frame is relative to the tile, so it must stay.
    cell.applyLayoutAttributes(QRect(300, 40, 100, 120), false);
    EXPECT_EQ(cell.imageLayerFrame(), placed);
    // Twice the width moves the centre, so the 16-point image has to be placed again.
    cell.applyLayoutAttributes(QRect(0, 0, 200, 120), false);
    EXPECT_NE(cell.imageLayerFrame(), placed);

    cell.setType(FileCutType::svg);
    cell.setTitle(QStringLiteral("Copied"), Qt::red);
    cell.setHighlighted(true, false);
    EXPECT_EQ(cell.title(), QStringLiteral("Copied"));
    // Ending the highlight rebuilds the title from the type, which drops the temporary "Copied".
    // Without a type the title becomes empty.
    cell.setHighlighted(false, false);
    EXPECT_EQ(cell.title(), QStringLiteral("SVG"));
    EXPECT_EQ(cell.backgroundColor(), QColor::fromRgbF(0.95f, 0.95f, 0.95f, 1));
    cell.setType(std::nullopt);
    cell.setHighlighted(false, false);
    EXPECT_TRUE(cell.title().isEmpty());
}

}  // namespace
}  // namespace plimo::app
