// The navigator row's colours, the colour swatch and the welcome step's check box.
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/UI/Cells/NavCell.hpp"
#include "PlimoApp/UI/Cells/WelcomeCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/ImageGridCell.hpp"

namespace plimo::app {
namespace {

TEST(NavCellColors, ChangeOnHighlightOnly) {
    const QColor primary = ThemeManager::shared().current()->primaryColor();
    EXPECT_EQ(NavCell::captionColor(true), primary);
    EXPECT_EQ(NavCell::iconColor(true), primary);
    // Selected but not under the pointer looks like any other row.
    EXPECT_EQ(NavCell::captionColor(false), style::mediumTextColor());
    EXPECT_EQ(NavCell::iconColor(false), style::iconColor());
}

// The swatch of `color` painted into a 60 × 50 cell, white around it.
QImage paintedSwatch(const QColor& color) {
    ImageGridCell cell;
    cell.applyLayoutAttributes(QRect(0, 0, 60, 50), false);
    cell.configure(color);
    QImage image(60, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    cell.paint(painter);
    return image;
}

TEST(ImageGridSwatch, CentredAndTranslucentOverTheCheckerboard) {
    EXPECT_EQ(ImageGridCell::swatchRect(QRect(0, 0, 60, 50)), QRect(12, 7, 36, 36));
    EXPECT_EQ(ImageGridCell::swatchRect(QRect(0, 0, 100, 100)), QRect(32, 32, 36, 36));

    const QImage opaque = paintedSwatch(QColor(0, 0, 255));
    EXPECT_EQ(opaque.pixelColor(14, 9), QColor(0, 0, 255));
    EXPECT_EQ(opaque.pixelColor(25, 20), QColor(0, 0, 255));

    // A clear colour shows the checkerboard: two different squares of it.
    const QImage clear = paintedSwatch(QColor(0, 0, 0, 0));
    EXPECT_NE(clear.pixelColor(14, 9), clear.pixelColor(14 + 6, 9));
    EXPECT_EQ(clear.pixelColor(2, 2), QColor(Qt::white));  // outside the square
}

TEST(WelcomeCellCheckBox, OnlyOnThePluginStepAfterReuseToo) {
    WelcomeCell cell;
    cell.resize(400, 300);
    cell.setStep(WelcomeStep::sketch);
    EXPECT_FALSE(cell.checkBox()->isHidden());
    cell.setStep(WelcomeStep::welcome);  // the cell shows another step
    EXPECT_TRUE(cell.checkBox()->isHidden());
}

}  // namespace
}  // namespace plimo::app
