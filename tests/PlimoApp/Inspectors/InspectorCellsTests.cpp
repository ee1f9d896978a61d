// The inspector's header, input footer and colour cells, driven by events.
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ColorBoxCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ColorFormatCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InputFooterView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorSectionHeader.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// Enter and leave events are sent straight to the header's view, so the real pointer's position
// plays no part. The same enter event is sent before and after a hover colour is set, to show that
// the colour is what turns tracking on.
TEST(InspectorHeader, TitleIsUpperCaseAndFollowsThePointerOnlyWhenAsked) {
    InspectorSectionHeader header;
    header.view()->resize(240, 20);
    header.setTitle(QStringLiteral("Basic Info"));
    EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("BASIC INFO"));
    EXPECT_TRUE(header.titleLabel()->font().bold());
    EXPECT_EQ(header.titleLabel()->font().pixelSize(), 10);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(header.view(), &enter);
    EXPECT_FALSE(header.isHovered()) << "no button and no hover colour: no tracking";
    EXPECT_FALSE(header.tracksPointer());

    header.setHoveredTitleColor(QColor(Qt::red));
    QCoreApplication::sendEvent(header.view(), &enter);
    EXPECT_EQ(header.shownTitleColor(), QColor(Qt::red));
    QCoreApplication::sendEvent(header.view(), &leave);
    EXPECT_EQ(header.shownTitleColor(), QColor::fromRgbF(0, 0, 0, 0.5));

    // Compared as a difference because the steps above may already have set tracking up. The
    // second identical call must add nothing.
    const int before = header.trackingUpdates();
    header.setHasButton(true);
    header.setHasButton(true);
    EXPECT_EQ(header.trackingUpdates(), before + 1) << "set up again once per change";
    ASSERT_FALSE(header.button()->image().isNull()) << "the button shows the options mark";
    const QImage mark = header.button()->image();
    // A non-null image could still be blank, so the centre pixel has to be painted.
    EXPECT_GT(mark.pixelColor(mark.width() / 2, mark.height() / 2).alpha(), 0) << "its middle dot";

    // Eighty wide letters in 10 pixel bold can't fit a header 240 pixels wide, so the title has to
    // be shortened.
    header.setTitle(QString(80, QLatin1Char('w')));
    EXPECT_TRUE(header.titleLabel()->text().endsWith(QChar(0x2026))) << "a long title ends in an ellipsis";
}

// Records the footer's calls.
class FooterCalls : public QObject, public InputFooterDelegate {
public:
    // Keeps the full text of each call, so typing "ab" must leave "a" and then "ab".
    void inputFooterTextDidChange(InputFooterView&, const QString& text) override { texts << text; }
    void inputFooterDidReturn(InputFooterView&) override { ++returns; }
    void inputFooterDidSelectButton(InputFooterView&) override { ++buttons; }
    QStringList texts;
    int returns = 0;
    int buttons = 0;
};

// Needs an active window, since Qt gives keyboard focus only there; hence the assertion before any
// focus is set.
TEST(InspectorInputFooter, KeysGoToTheDelegateAndEscapeGivesTheFocusBack) {
    QWidget window;
    window.resize(240, 100);
    auto* before = new QLineEdit(&window);
    InputFooterView footer;
    footer.view()->setParent(&window);
    footer.view()->setGeometry(0, 40, 240, 28);
    FooterCalls calls;
    footer.setDelegate(&calls);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The order matters: the footer remembers the widget that had the focus just before its own
    // field took it, and Escape returns the focus there.
    before->setFocus();
    footer.textField()->setFocus();
    ASSERT_EQ(footer.previousResponder(), before);

    QTest::keyClicks(footer.textField(), QStringLiteral("ab"));
    EXPECT_EQ(calls.texts, (QStringList{"a", "ab"}));
    QTest::keyClick(footer.textField(), Qt::Key_Return);
    EXPECT_EQ(calls.returns, 1);
    EXPECT_EQ(footer.textField()->text(), QStringLiteral("ab")) << "no line break goes in";
    QTest::keyClick(footer.textField(), Qt::Key_Escape);
    EXPECT_TRUE(before->hasFocus());

    // A reused footer must not keep a pointer to a widget from its earlier use, nor a button that
    // still looks hovered.
    footer.prepareForReuse();
    EXPECT_EQ(footer.previousResponder(), nullptr);
    EXPECT_FALSE(footer.button()->hovered());
}

TEST(InspectorColorCells, SwatchTintAndFormatSlide) {
    ColorBoxCell box;
    // QColor stores channels as integers, so 0.5 doesn't come back exactly; hence the tolerance.
    box.configure(QColor::fromRgbF(0, 0, 0, 0.5));
    EXPECT_NEAR(box.swatchColor().alphaF(), 0.5, 0.01) << "the swatch keeps the alpha";
    EXPECT_EQ(box.editTint(), QColor(Qt::white)) << "black gives a white tint";
    box.configure(QColor(Qt::white));
    EXPECT_NE(box.editTint(), QColor(Qt::white));

    ColorFormatCell format;
    format.view()->resize(216, 36);
    // Without animation the end positions hold at once: the title one slide to the left, the
    // button at 0.
    format.setHighlighted(true, false);
    EXPECT_EQ(format.titleCenter(), -ColorFormatCell::kSlide);
    EXPECT_EQ(format.buttonCenter(), 0);
    format.setHighlighted(false, true);
    // Halfway through, the title must be strictly between its two ends; the exact position is left
    // to the easing. The test clock drives the slide, so no real time is spent.
    testClock().advance(ColorFormatCell::kSlideDuration / 2);
    EXPECT_GT(format.titleCenter(), -ColorFormatCell::kSlide);
    EXPECT_LT(format.titleCenter(), 0);
    // One and a half durations have now passed, so the slide is over and must rest exactly at its
    // end.
    testClock().advance(ColorFormatCell::kSlideDuration);
    EXPECT_EQ(format.titleCenter(), 0);
    EXPECT_EQ(format.buttonCenter(), ColorFormatCell::kSlide);

    // The highlighted row's text keeps the indent of the rows at rest and ends
    // before the copy button.
    for (const bool highlighted : {false, true}) {
        SCOPED_TRACE(highlighted);
        // The last turn leaves the row highlighted, which is the state the copy below starts from.
        format.setHighlighted(highlighted, false);
        for (const QLabel* label : {format.titleLabel(), format.detailLabel()}) {
            EXPECT_EQ(label->x(), ColorFormatCell::kSideInset);
            // mapTo gives the button's left edge in the cell view's coordinates, even if the
            // button sits inside another widget.
            EXPECT_LE(label->geometry().right(), format.button()->mapTo(format.view(), QPoint(0, 0)).x());
        }
    }

    // Outside a list a copy only shows the check mark.
    format.copySelected();
    EXPECT_TRUE(format.showsCheckmark());
    // Even after the whole feedback time the mark stays, so its passing alone doesn't clear it
    // here.
    testClock().advance(ColorFormatCell::kCopyFeedback);
    EXPECT_TRUE(format.showsCheckmark());
}

}  // namespace
}  // namespace plimo::app
