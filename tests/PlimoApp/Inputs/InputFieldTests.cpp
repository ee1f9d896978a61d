#include <QApplication>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/SectionListView.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQSuggestionField.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Writes each call as one line, so a whole conversation compares at once.
class RecordingFieldDelegate : public VQSuggestionFieldDelegate {
public:
    void inputFieldDidChangeText(InputField*, const QString& text) override { calls << "change " + text; }
    void inputFieldDidSubmit(InputField*) override { calls << QStringLiteral("submit"); }
    void inputFieldDidCancel(InputField*) override { calls << QStringLiteral("cancel"); }
    bool inputFieldDoCommand(InputField*, KeyCommand command) override {
        calls << QStringLiteral("command %1").arg(static_cast<int>(command));
        return takeCommands;
    }
    void suggestionFieldDidSelectSuggestion(VQSuggestionField*, const IndexPath& path) override {
        calls << QStringLiteral("pick %1.%2").arg(path.section).arg(path.item);
    }

    QStringList calls;
    bool takeCommands = false;
};

// A shown, active window holding a field and another focusable control.
template <typename Field>
class FieldWindow : public ::testing::Test {
protected:
    FieldWindow() : field(new Field(style::defaultFont(), 24, &window)), other(new QLineEdit(&window)) {
        window.resize(300, 200);
        field->setGeometry(10, 10, 200, 24);
        other->setGeometry(10, 150, 100, 20);
        field->setDelegate(&delegate);
        window.show();
        window.activateWindow();
    }

    void focusField() {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->becomeFirstResponder();
        ASSERT_TRUE(field->isFirstResponder());
    }
    VQTextField* text() const { return field->textField(); }

    RecordingFieldDelegate delegate;
    QWidget window;
    Field* field;
    QLineEdit* other;
};

using InputFieldFlow = FieldWindow<InputField>;

TEST_F(InputFieldFlow, EscapeCancelsAlsoWhenEmptyWithoutATextChange) {
    focusField();
    QTest::keyClick(text(), Qt::Key_Escape);
    QTest::keyClicks(text(), QStringLiteral("ab"));
    EXPECT_FALSE(field->cancelButton()->isHidden());
    QTest::keyClick(text(), Qt::Key_Escape);
    EXPECT_EQ(delegate.calls, QStringList({"cancel", "change a", "change ab", "cancel"}));
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(field->cancelButton()->isHidden());
    EXPECT_TRUE(field->isFirstResponder());
}

TEST_F(InputFieldFlow, SpacesKeepTheCancelButtonHiddenButReachTheDelegate) {
    focusField();
    QTest::keyClicks(text(), QStringLiteral("  "));
    EXPECT_TRUE(field->cancelButton()->isHidden());
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("change   "));
}

TEST_F(InputFieldFlow, ReturnSubmitsTabLeavesForTheWindowArrowsAskTheDelegate) {
    focusField();
    QTest::keyClick(text(), Qt::Key_Return);
    QTest::keyClick(text(), Qt::Key_Down);
    EXPECT_EQ(delegate.calls, QStringList({"submit", QStringLiteral("command %1").arg(int(KeyCommand::down))}));
    EXPECT_EQ(field->borderColor(), style::infoColor());
    QTest::keyClick(text(), Qt::Key_Tab);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(other->hasFocus());  // not on to the next control
    EXPECT_EQ(field->borderColor(), style::fillColor());
}

TEST(InputFieldLayout, TallerBoxesMoveThePartsIn) {
    struct Case {
        int height;
        QRect image;
        int cancelRightGap;
    };
    const Case cases[] = {{24, QRect(0, 0, 24, 24), 8}, {40, QRect(4, 0, 28, 40), 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const InputFieldLayout layout = inputFieldLayout(QSize(200, c.height), c.height, 16);
        EXPECT_EQ(layout.image, c.image);
        EXPECT_EQ(200 - (layout.cancel.x() + layout.cancel.width()), c.cancelRightGap);
        EXPECT_EQ(layout.cancel.size(), QSize(12, 12));
        EXPECT_EQ(layout.text.x(), c.image.x() + c.image.width());
        EXPECT_EQ(layout.text.x() + layout.text.width(), layout.cancel.x() - 2);
    }
}

// The magnifier's ink keeps an inset inside its box on every side, so it touches
// neither the field's edge nor the text that begins where the box ends.
TEST(InputFieldLook, TheMagnifierKeepsClearOfTheEdgeAndTheText) {
    InputField field(style::defaultFont(), 24);
    field.resize(160, 24);
    const QImage shown = field.grab().toImage();
    QRect ink;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < 24; ++x) {
            if (shown.pixelColor(x, y).lightness() < 200) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(QRect(3, 3, 18, 18).contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
}

// Rendered at any device pixel ratio, the magnifier is the icon drawn at that
// ratio (as the screen of a window or an image rendered at 2x has it), never a
// drawing made for another ratio and scaled, which blurs or thins its strokes.
TEST(InputFieldLook, TheMagnifierIsDrawnForTheRatioItIsShownAt) {
    InputField field(style::defaultFont(), 24);
    field.resize(160, 24);
    for (const double ratio : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        // The glyph's 16-point square, centred in the 24-point image box.
        EXPECT_LE(testing::iconMismatch(field, QRectF(4, 4, 16, 16), QStringLiteral("search"), style::mediumTextColor(),
                                        Qt::white, ratio),
                  2);
    }
}

using SuggestionFieldFlow = FieldWindow<VQSuggestionField>;

TEST_F(SuggestionFieldFlow, StartsWithOneEmptySectionAndNoSelection) {
    EXPECT_EQ(field->suggestions().size(), 1u);
    EXPECT_TRUE(field->suggestions()[0].empty());
    EXPECT_EQ(field->listView()->selectedIndexPath(), std::nullopt);
    focusField();
    QTest::keyClick(text(), Qt::Key_Return);
    EXPECT_EQ(delegate.calls, QStringList());  // no pick without a selection, and no submit
}

TEST_F(SuggestionFieldFlow, TypedTextThenOwnerSectionsWithoutEmptyOnes) {
    focusField();
    ASSERT_TRUE(field->suggestionContainer()->isVisible());
    EXPECT_EQ(field->suggestionContainer()->parentWidget(), &window);
    QTest::keyClicks(text(), QStringLiteral("ab "));
    field->setOwnerSuggestions({{}, {{"x", 1}, {"y", 2}}});
    field->reloadSuggestions();
    ASSERT_EQ(field->suggestions().size(), 2u);
    EXPECT_EQ(field->suggestions()[0][0].displayString, QStringLiteral("ab"));
    EXPECT_EQ(field->suggestions()[1][1].displayString, QStringLiteral("y"));
    // 36 + a 5-pixel band + 2 x 36 inside the border, hanging right under the field.
    EXPECT_EQ(field->suggestionContainer()->geometry(), QRect(10, 34, 200, 1 + 36 + 5 + 72 + 1));
    EXPECT_EQ(field->listView()->selectedIndexPath(), (IndexPath{0, 0}));

    QTest::keyClick(text(), Qt::Key_Up);  // from the top: wraps to the last row
    EXPECT_EQ(field->listView()->selectedIndexPath(), (IndexPath{1, 1}));
    QTest::keyClick(text(), Qt::Key_Up);
    QTest::keyClick(text(), Qt::Key_Tab);
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("pick 1.0"));

    // Typing only spaces leaves the rows; moving the field takes the panel along.
    QTest::keyClicks(text(), QStringLiteral("  "));
    EXPECT_EQ(field->suggestions()[0][0].displayString, QStringLiteral("ab"));
    field->move(20, 40);
    EXPECT_EQ(field->suggestionContainer()->pos(), QPoint(20, 64));

    QTest::keyClick(text(), Qt::Key_Escape);
    EXPECT_EQ(field->suggestions().size(), 1u);
    other->setFocus();
    EXPECT_FALSE(field->suggestionContainer()->isVisible());
}

TEST_F(SuggestionFieldFlow, HoverSelectsExceptRightAfterAReloadAndClicksPick) {
    focusField();
    field->setOwnerSuggestions({{{"x", 1}, {"y", 2}, {"z", 3}}});
    field->reloadSuggestions();
    SectionListView* list = field->listView();
    const QModelIndex second = list->sectionModel()->index(IndexPath{1, 1});
    emit list->entered(second);                          // the first hover after the reload
    EXPECT_EQ(list->selectedIndexPath(), std::nullopt);  // no typed text: no first row to select
    emit list->entered(second);
    EXPECT_EQ(list->selectedIndexPath(), (IndexPath{1, 1}));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->sectionModel()->index(IndexPath{1, 2})).center());
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("pick 1.2"));
    EXPECT_TRUE(field->isFirstResponder());  // the click leaves the focus in the field
}

}  // namespace
}  // namespace plimo::app
