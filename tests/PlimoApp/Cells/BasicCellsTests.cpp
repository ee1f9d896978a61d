/*
 * Checks three simple views on their own, outside any grid: the empty cell and two kinds of
 * header. Each test or fixture sizes its view first, because the expected positions and pixels are
 * worked out from that size, then sets contents and reads back what is hidden, where parts lie or
 * what is drawn. Small delegates count the button clicks.
 */
#include <QLabel>
#include <QTest>
#include <optional>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/CollectionViewCells/BasicHeaderView.hpp"
#include "PlimoApp/UI/CollectionViewCells/EmptyCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/HeaderFooterView.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::pixelAt;
using testing::render;

class EmptyCellClicks : public QObject, public EmptyCellDelegate {
public:
    void emptyCell(EmptyCell&, VQButton&) override { ++clicks; }
    int clicks = 0;
};

class EmptyCellTest : public ::testing::Test {
protected:
    EmptyCellTest() {
        cell.view()->resize(500, 400);
        cell.view()->show();
    }
    EmptyCell cell;
};

// A message that is absent and one that is empty differ: the first hides the label and puts the
// button top at 16, the second keeps the label and gives 30. The detail is trimmed before use, so
// one of blanks alone counts as none. The image and the detail do not move the button top.
TEST_F(EmptyCellTest, ShowsOnlyThePartsGiven) {
    struct Case {
        const char* name;
        bool image;
        std::optional<QString> message;
        std::optional<QString> detail;
        bool messageShown;
        QString detailShown;  // empty: hidden
        int buttonTop;
    };
    const Case cases[] = {
        {"everything", true, QStringLiteral("Add assets"), QStringLiteral("  Drag files here\n"), true,
         QStringLiteral("Drag files here"), 30},
        {"no message", false, std::nullopt, std::nullopt, false, QString(), 16},
        {"empty message stays", false, QString(), std::nullopt, true, QString(), 30},
        {"blank detail", true, std::nullopt, QStringLiteral(" \n\t "), false, QString(), 16},
    };
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One cell serves all the cases, so configure must also hide what the case before had
        // shown, such as the message of the first case in the second.
        cell.configure(c.image ? image : QImage(), QStringLiteral("Nothing here"), c.message, c.detail);
        EXPECT_EQ(cell.imageView()->isHidden(), !c.image);
        EXPECT_FALSE(cell.titleLabel()->isHidden());
        EXPECT_EQ(cell.titleLabel()->text(), QStringLiteral("Nothing here"));
        EXPECT_EQ(cell.messageLabel()->isHidden(), !c.messageShown);
        EXPECT_EQ(cell.detailLabel()->isHidden(), c.detailShown.isEmpty());
        EXPECT_EQ(cell.detailLabel()->text(), c.detailShown);
        EXPECT_EQ(cell.primaryButtonTop(), c.buttonTop);
    }
}

TEST_F(EmptyCellTest, ButtonSitsBelowTheTextAndReportsClicksToItsDelegate) {
    cell.configure(QImage(), QStringLiteral("No kits"), QStringLiteral("Create one"), std::nullopt);
    cell.setButtonTitle(QStringLiteral("New Kit"));
    ASSERT_FALSE(cell.primaryButton()->isHidden());
    // QRect::bottom is the last row inside the label, hence the extra 1: a label ending at 99 and
    // a button starting at 130 are 30 apart.
    EXPECT_EQ(cell.primaryButton()->geometry().top() - cell.messageLabel()->geometry().bottom() - 1, 30);

    QTest::mouseClick(cell.primaryButton(), Qt::LeftButton);  // no delegate: nothing happens
    EmptyCellClicks clicks;
    cell.setDelegate(&clicks);
    QTest::mouseClick(cell.primaryButton(), Qt::LeftButton);
    EXPECT_EQ(clicks.clicks, 1);

    // Taking the title away hides the button and also clears the old text.
    cell.setButtonTitle(std::nullopt);
    EXPECT_TRUE(cell.primaryButton()->isHidden());
    EXPECT_TRUE(cell.primaryButton()->title().isEmpty());
}

class HeaderClicks : public QObject, public BasicHeaderDelegate {
public:
    void basicHeaderView(BasicHeaderView&, VQIconButton&) override { ++clicks; }
    int clicks = 0;
};

TEST(BasicHeaderViewTest, DrawsOneSeparatorAlongTheTopUnlessTurnedOff) {
    BasicHeaderView header;
    header.view()->resize(200, 40);
    header.titleLabel()->setText(QStringLiteral("Versions"));
    const QImage lined = render(*header.view(), 2);
    // Heights 0.25 and 1.25 lie in the first and second point from the top, so a line one point
    // high is opaque at the one and absent at the other.
    EXPECT_NEAR(pixelAt(lined, 100, 0.25).red(), style::lineColor().red(), 1);
    EXPECT_EQ(pixelAt(lined, 100, 0.25).alpha(), 255);
    EXPECT_EQ(pixelAt(lined, 100, 1.25).alpha(), 0);
    header.setDrawBorder(false);
    EXPECT_EQ(pixelAt(render(*header.view(), 2), 100, 0.25).alpha(), 0);
}

TEST(BasicHeaderViewTest, AccessoryClicksReachOnlyALiveDelegate) {
    BasicHeaderView header;
    header.view()->resize(200, 40);
    header.view()->show();
    // The button is 30 wide and ends 12 short of the right edge, so it starts at 158; in a height
    // of 40, centring leaves 5 above it.
    EXPECT_EQ(header.accessoryButton()->geometry(), QRect(200 - 12 - 30, 5, 30, 30));
    QTest::mouseClick(header.accessoryButton(), Qt::LeftButton);  // no delegate
    {
        // Lives only to the end of this block and is never unset by hand, so the header itself has
        // to notice that its delegate has gone.
        HeaderClicks clicks;
        header.setDelegate(&clicks);
        QTest::mouseClick(header.accessoryButton(), Qt::LeftButton);
        EXPECT_EQ(clicks.clicks, 1);
    }
    QTest::mouseClick(header.accessoryButton(), Qt::LeftButton);  // the delegate is gone
}

TEST(HeaderFooterViewTest, TitleInsetMovesTitleAndToolbarTogether) {
    HeaderFooterView header;
    header.view()->resize(600, 80);
    header.titleLabel()->setText(QStringLiteral("Kits"));
    const QRect container = header.titleContainer()->geometry();
    EXPECT_EQ(container.left(), 12);
    EXPECT_EQ(container.bottom(), 80 - 6 - 1);
    EXPECT_EQ(header.titleLabel()->geometry(), container.adjusted(2, 2, -2, -2));
    // QRect::right is the last column inside the container, so adding 1 gives the first free one,
    // and the gap of 8 starts there.
    EXPECT_EQ(header.toolbar()->geometry().left(), container.right() + 1 + 8);
    EXPECT_EQ(header.toolbar()->geometry().right(), 600 - 12 - 1);
    EXPECT_EQ(header.toolbar()->height(), 32);

    header.setTitleInset(40);
    EXPECT_EQ(header.titleContainer()->geometry().left(), 40);
    // Moving the inset from 12 to 40 shifts the toolbar by the same 28. The container rectangle is
    // the copy taken before the move, so this also expects the title's width to stay the same.
    EXPECT_EQ(header.toolbar()->geometry().left(), container.right() + 1 + 8 + 28);
}

}  // namespace
}  // namespace plimo::app
