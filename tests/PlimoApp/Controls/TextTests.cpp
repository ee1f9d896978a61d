/*
 * Checks the text widgets: labels that let clicks through, the frame text gets inside a field, the
 * placeholder of the text view, and the hover, drag and focus rules of the text field. Much of the
 * input is built by hand as Qt events and sent straight to the field, so its effect is there on
 * the next line. Fades follow a test clock that the tests move on themselves. Tests that rely on
 * real focus or on hit testing show a window and wait for it first.
 */
#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQTextFieldCell.hpp"
#include "PlimoApp/PUIKit/VQTextView.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

TEST(VQLabel, ClicksPassThroughUntilEnabled) {
    QWidget window;
    window.resize(200, 100);
    QPushButton below(&window);
    below.setGeometry(0, 0, 200, 100);
    VQLabel label(QStringLiteral("Label"), &window);
    label.setGeometry(10, 10, 100, 30);
    label.raise();
    int clicks = 0;
    QObject::connect(&below, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.childAt(20, 20), &below);
    // Sent to the window rather than to a widget, so Qt has to find the receiver by position, as
    // it does for a real click.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicks, 1);
    label.setLabelEnabled(true);
    EXPECT_EQ(window.childAt(20, 20), &label);
    EXPECT_TRUE(label.isEnabled());  // never greyed by the flag
}

TEST(AdjustedTextFrame, Table) {
    struct Case {
        QRectF frame;
        double fontHeight;
        TextFrameOptions options;
        QRectF expected;
    };
    // In the first row the text is 16 high, so (22 - 16) / 2 = 3 is left above it, and the 1 in
    // the second row moves it down to 4. Insets of 4 and 2 leave 92 x 16 of 100 x 20, and a frame
    // starting at x = 10 gives the same result, so its origin is not carried over. In the last row
    // the height is 17 and (23 - 17) / 2 = 3; the vertical inset of 9 plays no part.
    const Case cases[] = {
        {{0, 0, 100, 22}, 15.2, {}, {0, 3, 100, 16}},
        {{0, 0, 100, 22}, 15.2, {true, 1, {}}, {0, 4, 100, 16}},
        {{0, 0, 100, 20}, 15.2, {false, 0, {4, 2}}, {4, 2, 92, 16}},
        {{10, 0, 100, 20}, 15.2, {false, 0, {4, 2}}, {4, 2, 92, 16}},
        {{0, 0, 100, 23}, 16, {true, 0, {3, 9}}, {3, 3, 94, 17}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adjustedTextFrame(c.frame, c.fontHeight, c.options), c.expected) << c.frame.height();
    }
}

TEST(VQTextFieldCell, MarginsFollowTheTextFrame) {
    VQSecureTextFieldCell cell;
    cell.options = {false, 0, {4, 2}};
    cell.resize(100, 20);
    cell.show();
    EXPECT_EQ(cell.echoMode(), QLineEdit::Password);
    // The text frame is (4, 2, 92, 16), which leaves 100 - 4 - 92 = 4 on the right and 20 - 2 - 16
    // = 2 at the bottom.
    EXPECT_EQ(cell.textMargins(), QMargins(4, 2, 4, 2));
}

TEST(VQTextView, PlaceholderWhileEmptyAlsoWithFocus) {
    VQTextView view;
    view.setPlaceholder(QStringLiteral("Tell us more"));
    view.show();
    view.activateWindow();
    view.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_TRUE(view.hasFocus());
    EXPECT_TRUE(view.showsPlaceholder());
    QTest::keyClick(&view, Qt::Key_A);
    EXPECT_FALSE(view.showsPlaceholder());

    // Counted as a difference, because showing and typing may already have caused rebuilds.
    // Setting an equal font must add none, a larger one exactly one.
    const int rebuilds = view.placeholderRebuilds();
    view.setFont(view.font());
    EXPECT_EQ(view.placeholderRebuilds(), rebuilds);
    QFont larger = view.font();
    larger.setPixelSize(20);
    view.setFont(larger);
    EXPECT_EQ(view.placeholderRebuilds(), rebuilds + 1);
}

class TextFieldTest : public ::testing::Test {
protected:
    // Sending the event directly keeps the test independent of where the real pointer is.
    void enter() {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), field.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&field, &event);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&field, &event);
    }
    // Half a second has to outlast the field's default fade, since callers check the final colour
    // right after it.
    void finishAnimations() { testClock().advanceInSteps(0.5, AnimationEngine::kFrameInterval); }

    // Members are destroyed in reverse order, so the field leaves its parent before the window
    // goes; otherwise the window would try to delete a field that was not made with new.
    QWidget window;  // before the field, which it may come to own
    VQTextField field;
};

TEST_F(TextFieldTest, HoverFades) {
    field.setBackgroundColor(QColor(Qt::white));
    enter();
    EXPECT_EQ(AnimationEngine::shared().runningCount(), 0u);  // no hover colour: no fade
    field.setHoverBackgroundColor(QColor(Qt::gray));
    enter();
    testClock().advance(0.1);
    // A tenth of a second in, the fade has not reached its end colour.
    EXPECT_NE(field.displayedBackground(), QColor(Qt::gray));
    finishAnimations();
    EXPECT_EQ(field.displayedBackground(), QColor(Qt::gray));
    leave();
    finishAnimations();
    EXPECT_EQ(field.displayedBackground(), QColor(Qt::white));

    // Disabled or read-only fields only fade out.
    field.setReadOnly(true);
    enter();
    finishAnimations();
    EXPECT_EQ(field.displayedBackground(), QColor(Qt::white));
    // Entering no longer brings the hover colour, so it is set by hand to give the fade-out
    // something to remove.
    field.setDisplayedBackground(QColor(Qt::gray));
    leave();
    finishAnimations();
    EXPECT_EQ(field.displayedBackground(), QColor(Qt::white));

    field.setReadOnly(false);
    field.setFadeDuration(0);
    enter();
    EXPECT_EQ(field.displayedBackground(), QColor(Qt::gray));  // at once
}

TEST_F(TextFieldTest, WindowDragCountsDecideFocus) {
    window.resize(200, 60);
    field.setParent(&window);
    field.setGeometry(10, 10, 150, 24);
    field.setAllowWindowDrag(true);
    QLineEdit other(&window);
    other.setGeometry(10, 36, 150, 20);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The limit lies between two and three moves: up to two still count as a click, three as a
    // window drag.
    for (const auto& [drags, focuses] : {std::pair{0, true}, std::pair{2, true}, std::pair{3, false}}) {
        // Moves focus away again, so each round starts with the field unfocused.
        other.setFocus();
        ASSERT_FALSE(field.hasFocus());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 10), field.mapToGlobal(QPointF(20, 10)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &press);
        EXPECT_FALSE(field.hasFocus());  // the press alone never focuses
        for (int i = 0; i < drags; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(20 + i, 10), field.mapToGlobal(QPointF(20 + i, 10)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&field, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 10), field.mapToGlobal(QPointF(20, 10)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &release);
        // Still readable after the release, and the third round reads 3 rather than 5, so each
        // press starts a new count.
        EXPECT_EQ(field.dragCount(), drags);
        EXPECT_EQ(field.hasFocus(), focuses) << drags << " drags";
    }
    // Tab focus is never refused.
    other.setFocus();
    // The count is still 3 from the last round, which shows that it only holds back focus by
    // mouse.
    QTest::keyClick(&other, Qt::Key_Backtab);
    EXPECT_TRUE(field.hasFocus());
}

TEST_F(TextFieldTest, FocusChangedReportsEveryEndOfEditing) {
    std::vector<bool> reports;
    field.focusChanged = [&](VQTextField* sender, bool focused) {
        EXPECT_EQ(sender, &field);
        reports.push_back(focused);
    };
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(&field, &out);  // no gain before
    EXPECT_EQ(reports, std::vector<bool>{false});
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&field, &in);
    // Return ends editing without any focus event, yet it is reported as a loss of focus.
    emit field.returnPressed();
    // The extra parentheses stop the macro from splitting its arguments at the commas in the list.
    EXPECT_EQ(reports, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace plimo::app
