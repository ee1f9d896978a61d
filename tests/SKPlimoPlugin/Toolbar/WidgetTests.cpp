// The plug-in's small widgets: border lines, hover views and the toolbar's icon
// button, driven with the events a pointer sends.
#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QImage>
#include <QTest>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SKPlimoPlugin/Toolbar/SKPKitPicker.hpp"
#include "SKPlimoPlugin/UIElements/SKPBorderView.hpp"
#include "SKPlimoPlugin/UIElements/SKPHoverView.hpp"
#include "SKPlimoPlugin/UIElements/SKPToolbarButton.hpp"

namespace skp {
namespace {

// sendEvent hands the event straight to the widget and returns once it is handled, so neither the
// real cursor nor a shown window is needed. The three points are the local, window and global
// positions.
void sendPointerEnter(QWidget& widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&widget, &enter);
}

void sendPointerLeave(QWidget& widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

TEST(SKPBorderView, LinesSitInsideTheirSidesAndStopShortByTheInset) {
    struct Case {
        const char* name;
        double borderWidth;
        double inset;
        bool left, right, top, bottom;
        // Compared as a vector, so order counts as well as position: in these cases a left line
        // comes before a top one, and a right or top line before a bottom one.
        std::vector<QLineF> lines;  // on a 100 x 40 view
    };
    // A line is placed by its centre, half its width inside the edge. Width 2 on the 40-high view
    // gives y = 1 at the top and 40 - 1 = 39 at the bottom; width 0 is placed as width 1, at 0.5.
    // An inset of 4 runs the right line from 4 to 36 and the bottom one from 4 to 96.
    const Case cases[] = {
        {"width 0 draws 1-point lines half a point in",
         0,
         0,
         true,
         false,
         true,
         false,
         {QLineF(0.5, 0, 0.5, 40), QLineF(0, 0.5, 100, 0.5)}},
        {"the top is at the top: widgets are flipped",
         2,
         0,
         false,
         false,
         true,
         true,
         {QLineF(0, 1, 100, 1), QLineF(0, 39, 100, 39)}},
        {"the inset shortens both ends",
         1,
         4,
         false,
         true,
         false,
         true,
         {QLineF(99.5, 4, 99.5, 36), QLineF(4, 39.5, 96, 39.5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SKPBorderView view;
        view.resize(100, 40);
        view.setBorderWidth(c.borderWidth);
        view.setInset(c.inset);
        view.setLeftBorder(c.left);
        view.setRightBorder(c.right);
        view.setTopBorder(c.top);
        view.setBottomBorder(c.bottom);
        // Checked after the sides are switched on, so the missing colour is the one thing that can
        // keep the list empty.
        EXPECT_TRUE(view.borderLines().empty()) << "no colour, no lines";
        view.setBorderColor(QColor(Qt::black));
        EXPECT_EQ(view.borderLines(), c.lines);
    }

    // Painted: the line shows on the side asked for and nowhere else.
    SKPBorderView view;
    view.resize(100, 40);
    view.setBackgroundColor(QColor(Qt::white));
    view.setBorderColor(QColor(Qt::red));
    view.setBorderWidth(2);
    view.setBottomBorder(true);
    // grab renders the widget without showing it. The 2-wide bottom line covers rows 38 and 39, so
    // row 39 is red, while row 0 keeps the background. The pixel positions assume a device pixel
    // ratio of 1.
    const QImage image = view.grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 39), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(50, 0), QColor(Qt::white));
}

// Keeps the notifications in order, so a repeated one would show up as an extra entry.
struct RecordingHoverDelegate : SKPHoverViewDelegate {
    std::vector<bool> changes;
    void hoverViewDidChangeHoverState(SKPHoverView&, bool hovered) override { changes.push_back(hovered); }
};

TEST(SKPHoverView, FollowsThePointerTellsItsDelegateAndShowsOnlyItsHighlightUnderIt) {
    // Declared before the view, so it is destroyed after the view that was given its address.
    RecordingHoverDelegate delegate;
    SKPHoverView view;
    view.resize(60, 20);
    view.setBackgroundColor(QColor(Qt::red));
    view.setDelegate(&delegate);

    sendPointerEnter(view);
    sendPointerEnter(view);  // a second enter changes nothing
    EXPECT_TRUE(view.hovered());
    // No highlight colour: under the pointer the normal background is not shown either.
    EXPECT_EQ(view.shownBackground(), std::nullopt);
    // With no background to show, the pixel is whatever lies beneath, so the test can only say
    // that it is not red.
    EXPECT_NE(view.grab().toImage().pixelColor(30, 10), QColor(Qt::red));
    view.setHighlightedBackgroundColor(QColor(Qt::blue));
    EXPECT_EQ(view.grab().toImage().pixelColor(30, 10), QColor(Qt::blue));

    sendPointerLeave(view);
    EXPECT_EQ(view.grab().toImage().pixelColor(30, 10), QColor(Qt::red));
    sendPointerEnter(view);
    // Ends the hover without a leave event, and the delegate is told as if the pointer had left.
    view.resetHoverState();
    view.resetHoverState();  // already off: the delegate hears nothing more
    EXPECT_FALSE(view.hovered());
    // Seven steps, four changes: enter, leave, enter and the first reset. The repeated enter and
    // the repeated reset add nothing.
    EXPECT_EQ(delegate.changes, (std::vector<bool>{true, false, true, false}));
}

TEST(SKPToolbarButton, TheCustomLookWashesUnderThePointerAndCanStayHighlighted) {
    SKPToolbarButton plain("Plain");
    sendPointerEnter(plain);
    EXPECT_FALSE(plain.showsHoverWash());

    SKPToolbarButton button("Connect Kit");
    button.setCustom(true);
    button.resize(90, 22);
    button.show();
    sendPointerEnter(button);
    EXPECT_TRUE(button.showsHoverWash());
    sendPointerLeave(button);
    EXPECT_FALSE(button.showsHoverWash());

    button.setKeepHighlighted(true);
    sendPointerEnter(button);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.highlighted());
    button.setHighlighted(false);  // refused while kept
    EXPECT_TRUE(button.highlighted());
    sendPointerLeave(button);
    EXPECT_TRUE(button.showsHoverWash()) << "a kept highlight keeps its wash";

    // Disabling dims the button with the custom look to half; the plain one stays at full opacity.
    EXPECT_EQ(button.shownOpacity(), 1.0);
    button.setEnabled(false);
    EXPECT_EQ(button.shownOpacity(), 0.5);
    plain.setEnabled(false);
    EXPECT_EQ(plain.shownOpacity(), 1.0);
}

struct RecordingFooterDelegate : SKPButtonFooterViewDelegate {
    std::vector<int> sections;
    void buttonFooterViewDidSelectButton(SKPButtonFooterView& footer) override { sections.push_back(footer.section()); }
};

TEST(SKPButtonFooterView, APressClearsTheButtonsHoverAndNamesTheFootersSection) {
    RecordingFooterDelegate delegate;
    SKPButtonFooterView footer;
    footer.resize(220, 32);
    footer.setSection(2);
    footer.setDelegate(&delegate);
    footer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&footer));
    EXPECT_EQ(footer.button().geometry().left(), 16);
    // QRect's right() is left + width - 1, so 1 is added to get the outer edge: 220 - 16 = 204.
    EXPECT_EQ(footer.button().geometry().right() + 1, 220 - 16);
    sendPointerEnter(footer.button());
    // Asserted first, so that the cleared hover below can be put down to the click.
    ASSERT_TRUE(footer.button().hovered());
    QTest::mouseClick(&footer.button(), Qt::LeftButton);
    EXPECT_EQ(delegate.sections, std::vector<int>{2});
    EXPECT_FALSE(footer.button().hovered());
}

}  // namespace
}  // namespace skp
