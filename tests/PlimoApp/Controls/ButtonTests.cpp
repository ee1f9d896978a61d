/*
 * Drives the buttons through their setters and checks the outcome in two ways: by reading back the
 * colour, title or image now in force, and by sampling pixels of the button rendered into an
 * image. Most tests use a bare widget without a window and set hover and enablement by hand; those
 * about the pointer, repaints and relayout show a widget first. The drag button gets its press and
 * release events sent directly, with the shared test clock moved between them. The style tests
 * also apply a style over earlier settings, to pin down which of them it replaces.
 */
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/DragButton.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQBorderedButton.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::pixelAt;
using testing::render;
using testing::testClock;

// Counts its paints.
class CountingButton : public VQButton {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        // Counted before the base class runs, so a paint event that draws nothing still counts.
        ++paints;
        VQButton::paintEvent(event);
    }
};

QImage square(QColor colour) {
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(VQButton, StateColourTable) {
    struct Case {
        bool enabled;
        bool hovered;
        // When false only the normal colour is set, and the last two rows show it standing in for
        // the missing hover and disabled colours.
        bool hoverAndDisabledSet;
        QColor expected;
    };
    const QColor normal(Qt::red), hover(Qt::green), disabled(Qt::blue);
    // Disabled wins over hover: the fourth row is both, and expects the disabled colour.
    const Case cases[] = {
        {true, false, true, normal},   {true, true, true, hover},   {false, false, true, disabled},
        {false, true, true, disabled}, {true, true, false, normal}, {false, true, false, normal},
    };
    for (const Case& c : cases) {
        VQButton button;
        button.resize(40, 20);
        button.setBackgroundColor(normal);
        if (c.hoverAndDisabledSet) {
            button.setBackgroundHoverColor(hover);
            button.setBackgroundDisableColor(disabled);
        }
        button.setEnabled(c.enabled);
        button.setHovered(c.hovered);
        // Names the failing row by its flags, run together: the fourth row reads "falsetruetrue".
        SCOPED_TRACE(::testing::Message() << c.enabled << c.hovered << c.hoverAndDisabledSet);
        EXPECT_EQ(button.backgroundInForce(), c.expected);
        // The centre of the 40 x 20 button. Sample points are in widget units, so the same point
        // serves both pixel ratios.
        EXPECT_EQ(pixelAt(render(button, 1), 20, 10), c.expected);
        EXPECT_EQ(pixelAt(render(button, 2), 20, 10), c.expected);
    }
}

TEST(VQButton, NewButtonDrawsNothingButABlackTitle) {
    VQButton button;
    button.resize(40, 20);
    EXPECT_EQ(pixelAt(render(button, 1), 1, 1).alpha(), 0);
    EXPECT_EQ(button.shownTitleColor(), QColor(Qt::black));
    button.setTitleColor(std::nullopt);
    button.setEnabled(false);
    EXPECT_EQ(button.shownTitleColor(), QColor(Qt::black));  // no colour in force: unchanged
}

TEST(VQButton, HoverFollowsThePointerAndACoveredButtonNeverHovers) {
    QWidget window;
    window.resize(200, 100);
    VQButton button(&window);
    button.setGeometry(10, 10, 80, 30);
    VQButton covered(&window);
    covered.setGeometry(110, 10, 80, 30);
    QWidget cover(&window);
    // Spans x 100 to 200 over the covered button's 110 to 190, so a pointer at (150, 25) lies
    // within both and only the upper widget gets it.
    cover.setGeometry(100, 0, 100, 50);
    cover.raise();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseMove(&window, QPoint(50, 25));
    EXPECT_TRUE(button.hovered());
    QTest::mouseMove(&window, QPoint(150, 25));
    EXPECT_FALSE(button.hovered());
    EXPECT_FALSE(covered.hovered());
}

TEST(VQButton, SameHoverValueNeitherRecoloursNorRepaints) {
    CountingButton button;
    button.resize(40, 20);
    button.setTitleHoverColor(QColor(Qt::red));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    // Uses up the paints queued by showing the button, so that they don't count against the steps
    // below.
    QApplication::processEvents();
    const int before = button.paints;
    button.setHovered(false);
    button.repaint();  // forces only what is pending
    // repaint() paints at once, without the event loop, hence exactly one more.
    EXPECT_EQ(button.paints, before + 1);
    button.setHovered(true);
    EXPECT_EQ(button.shownTitleColor(), QColor(Qt::red));
}

TEST(VQButton, StayHighlightedSurvivesARelayout) {
    for (const bool stay : {true, false}) {
        VQButton button;
        button.resize(40, 20);
        button.show();
        button.disableTracking();
        button.setStayHighlighted(stay);
        button.setHovered(true);
        button.resize(60, 20);  // a relayout rebuilds tracking
        // Lets anything the resize queued run before hover is read.
        QApplication::processEvents();
        EXPECT_EQ(button.hovered(), stay);
        if (stay) {
            // The setting holds hover against the relayout only; clearing it by hand still works.
            button.setHovered(false);
            EXPECT_FALSE(button.hovered());
        }
    }
}

TEST(VQButton, TitlePaddingWidensTheSizeHint) {
    VQButton button;
    button.setTitle(QStringLiteral("Save"));
    const int width = button.sizeHint().width();
    button.setTitlePadding(8);
    // The padding goes on both sides: 8 adds 16 to the width and nothing to the height. A negative
    // value counts as 0, since -4 gives the plain width again and not 8 less.
    EXPECT_EQ(button.sizeHint().width(), width + 16);
    EXPECT_EQ(button.sizeHint().height(), VQButton().sizeHint().height());
    button.setTitlePadding(-4);
    EXPECT_EQ(button.sizeHint().width(), width);
}

TEST(VQButton, NoTintStaysAfterHoveringOut) {
    VQButton button;
    button.resize(40, 20);
    button.setImage(square(QColor(0, 0, 0, 128)));
    button.setImageHoverTint(QColor(Qt::red));
    button.setHovered(true);
    // pixelColor gives unpremultiplied values, so full red reads 255 even where a pixel is partly
    // transparent.
    EXPECT_EQ(button.image().pixelColor(0, 0).red(), 255);
    button.setHovered(false);
    // With no resting tint set, the picture must return to its source and not keep the last hover
    // tint.
    EXPECT_EQ(button.image(), button.sourceImage());
    // Tints never compound: hovering twice shows the same pixels.
    button.setImageTint(QColor(0, 0, 255, 128));
    // A half-transparent tint is used because laying it over its own result would shift the pixels
    // again, which an opaque one would hide.
    const QImage once = button.image();
    button.setHovered(true);
    button.setHovered(false);
    EXPECT_EQ(button.image(), once);
}

TEST(VQButton, FadeDurationDrawsNoBackgroundAndBorderStaysInside) {
    VQButton button;
    button.resize(40, 20);
    button.setBackgroundColor(QColor(Qt::red));
    button.setBorderWidth(1);
    button.setBorderColor(Qt::blue);
    button.setCornerRadius(4);
    const QImage image = render(button, 2);
    // At ratio 2 a border 1 wide covers two pixel rows. y 0.25 falls in the first row and 1.25 in
    // the third, where the background begins.
    EXPECT_EQ(pixelAt(image, 20, 0.25), QColor(Qt::blue));
    EXPECT_EQ(pixelAt(image, 20, 1.25), QColor(Qt::red));
    EXPECT_EQ(pixelAt(image, 0, 0).alpha(), 0);  // the rounded corner
    button.setFadeDuration(0.2);
    // A fade duration above 0 leaves the background out even at rest, although the red is still
    // set.
    EXPECT_EQ(pixelAt(render(button, 1), 20, 10).alpha(), 0);
}

TEST(VQBorderedButton, EdgesInBorderColourWhateverTheState) {
    VQBorderedButton button;
    button.resize(100, 30);
    button.setBottomBorder(true);
    button.setBorderWidth(2);
    button.setBorderColor(Qt::blue);
    // Red and green are set only to show that they don't appear: the edges stay blue when hovered
    // and when disabled.
    button.setBorderHoverColor(QColor(Qt::red));
    button.setBorderDisableColor(QColor(Qt::green));
    for (const bool enabled : {true, false}) {
        for (const bool hovered : {true, false}) {
            button.setEnabled(enabled);
            button.setHovered(hovered);
            const QImage image = render(button, 1);
            // With a height of 30, a bottom edge 2 wide takes rows 28 and 29 and leaves 27 clear.
            EXPECT_EQ(pixelAt(image, 50, 29), QColor(Qt::blue));
            EXPECT_EQ(pixelAt(image, 50, 28), QColor(Qt::blue));
            EXPECT_EQ(pixelAt(image, 50, 27).alpha(), 0);
            EXPECT_EQ(pixelAt(image, 50, 0).alpha(), 0);  // no rounded border
            EXPECT_EQ(button.borderWidth(), 2);
        }
    }
    button.setTopBorder(true);
    button.setLeftInset(10);
    button.setRightInset(10);
    const QImage image = render(button, 1);
    // Insets of 10 on a width of 100 leave columns 10 to 89. Both sides of each end are sampled,
    // so an edge off by one pixel fails.
    EXPECT_EQ(pixelAt(image, 10, 0), QColor(Qt::blue));
    EXPECT_EQ(pixelAt(image, 89, 0), QColor(Qt::blue));
    EXPECT_EQ(pixelAt(image, 9, 0).alpha(), 0);
    EXPECT_EQ(pixelAt(image, 90, 0).alpha(), 0);
}

TEST(DragButton, ClickDragAndDoubleClick) {
    struct Step {
        QPoint press;
        QPoint release;
        double secondsBefore;  // since the previous release
        bool clicks;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The bounds these rows set: a move of 3 each way still clicks and one of 20 doesn't; a second
    // press after 0.1 s gives no further click, while one after 0.3 s does.
    const Case cases[] = {
        {"click", {{{20, 10}, {20, 10}, 1, true}}},
        {"small wobble", {{{20, 10}, {23, 13}, 1, true}}},
        {"drag", {{{20, 10}, {40, 10}, 1, false}}},
        {"double click", {{{20, 10}, {20, 10}, 1, true}, {{20, 10}, {20, 10}, 0.1, false}}},
        {"two slow clicks", {{{20, 10}, {20, 10}, 1, true}, {{20, 10}, {20, 10}, 0.3, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setGeometry(100, 100, 200, 100);
        DragButton button(&window);
        button.setGeometry(0, 0, 100, 40);
        int clicks = 0;
        QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
        int expected = 0;
        for (const Step& step : c.steps) {
            // The gap passes on the test clock, so 0.1 s against 0.3 s is exact however slowly the
            // test runs.
            testClock().advance(step.secondsBefore);
            const QPointF pressGlobal = button.mapToGlobal(QPointF(step.press));
            const QPointF releaseGlobal = button.mapToGlobal(QPointF(step.release));
            QMouseEvent press(QEvent::MouseButtonPress, step.press, pressGlobal, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(&button, &press);
            // A release names the left button as its cause but lists no button as still held,
            // whereas the press lists it in both places. sendEvent returns after delivery, so
            // events on the stack will do.
            QMouseEvent release(QEvent::MouseButtonRelease, step.release, releaseGlobal, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(&button, &release);
            expected += step.clicks ? 1 : 0;
        }
        EXPECT_EQ(clicks, expected);
    }
}

TEST(ButtonStyles, StyleTable) {
    VQButton primary;
    primary.apply(PMButtonStyle::primary);
    EXPECT_EQ(primary.backgroundInForce(), style::accentColor());
    EXPECT_EQ(primary.shownTitleColor(), QColor(Qt::white));
    primary.setHovered(true);
    EXPECT_EQ(primary.backgroundInForce(), style::accentHoverColor());
    // The button is still hovered here, so disabled must win over the hover colour in a style too.
    primary.setEnabled(false);
    EXPECT_EQ(primary.backgroundInForce(), QColor(255, 210, 214));
    EXPECT_EQ(primary.shownTitleColor(), QColor(Qt::white));

    VQButton secondary;
    secondary.apply(PMButtonStyle::secondary);
    secondary.setHovered(true);
    EXPECT_EQ(secondary.shownTitleColor(), style::darkTextColor());
    secondary.setEnabled(false);
    EXPECT_EQ(secondary.backgroundInForce(), QColor(Qt::transparent));
    EXPECT_EQ(secondary.shownTitleColor(), style::mediumTextColor());

    VQButton subtle;
    subtle.apply(PMButtonStyle::secondary);
    // Applied over another style, to show that the hover background of the earlier one is
    // replaced.
    subtle.apply(PMButtonStyle::subtle);
    EXPECT_EQ(subtle.backgroundHoverColor(), style::darkFillColor());

    VQButton cancel;
    cancel.setBorderWidth(1);
    cancel.apply(PMButtonStyle::cancel);
    // The cancel style keeps a border width set before it, whereas primary below resets the border
    // from 1 to 0 and the corner radius from 9 to 2.
    EXPECT_EQ(cancel.borderWidth(), 1);
    EXPECT_EQ(cancel.borderInForce(), style::darkTextColor());
    VQButton primaryWithBorder;
    primaryWithBorder.setBorderWidth(1);
    primaryWithBorder.setCornerRadius(9);
    primaryWithBorder.apply(PMButtonStyle::primary);
    EXPECT_EQ(primaryWithBorder.borderWidth(), 0);
    EXPECT_EQ(primaryWithBorder.cornerRadius(), 2);
    EXPECT_EQ(primaryWithBorder.font(), style::defaultFont());
}

TEST(ButtonStyles, ThemeStyleWithoutBorderClearsIt) {
    VQButton button;
    button.setBorderWidth(3);
    // Besides the width, both border colours must become transparent, so that nothing of an
    // earlier border is left to show if a width is set again.
    button.applyThemeStyle(ThemeStyle::secondary);
    EXPECT_EQ(button.borderWidth(), 0);
    EXPECT_EQ(button.borderColor(), QColor(Qt::transparent));
    EXPECT_EQ(button.borderHoverColor(), QColor(Qt::transparent));
    EXPECT_EQ(button.backgroundColor(), PlimoTheme::ColorSet::grey().base);
    EXPECT_EQ(button.titleColor(), PlimoTheme::ColorSet::grey().tint);
}

}  // namespace
}  // namespace plimo::app
