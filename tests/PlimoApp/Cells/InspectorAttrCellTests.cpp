/*
 * Drives one inspector attribute cell inside a real, shown window and checks what it displays and
 * what it reports to its delegate. The fixture places the cell next to a plain line edit that can
 * take focus away from it, and a recording delegate counts the calls and keeps the texts. The
 * display test reconfigures the same cell between its field and button forms. The key test is one
 * long sequence on a single field, so each step starts from the text, focus and recorded commits
 * the previous step left behind.
 */
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/CollectionViewCells/InspectorAttrCell.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Stands in for the inspector: it records what the cell reports, and its two flags are the answers
// the cell gets when it asks about Tab and Shift-Tab. Both start false, which in these tests means
// the key changes neither text nor focus.
class AttrInspector : public QObject, public InspectorAttrCellDelegate {
public:
    void attributeCellDidSelectButton(InspectorAttrCell&, VQButton&) override { ++buttonClicks; }
    void attributeCellDidChangeText(InspectorAttrCell&, const QString& text) override { changes << text; }
    void attributeCellDidEndEditing(InspectorAttrCell&, const QString& text) override { commits << text; }
    void attributeCellDidBeginEditing(InspectorAttrCell&) override { ++begins; }
    bool attributeCellShouldTab(InspectorAttrCell&) override { return tabInserts; }
    bool attributeCellShouldBackTab(InspectorAttrCell&) override { return backTabMoves; }
    int buttonClicks = 0;
    int begins = 0;
    QStringList changes;
    QStringList commits;
    bool tabInserts = false;
    bool backTabMoves = false;
};

class InspectorAttrCellTest : public ::testing::Test {
protected:
    InspectorAttrCellTest() {
        window.resize(300, 60);
        cell.view()->setParent(&window);
        cell.view()->setGeometry(0, 0, 240, 24);
        // A second focusable widget, owned by the window, so that a test can take the focus from
        // the cell's field.
        other = new QLineEdit(&window);
        other->setGeometry(0, 30, 100, 20);
        window.show();
        cell.setDelegate(&inspector);
    }
    QWidget window;
    InspectorAttrCell cell;
    QLineEdit* other = nullptr;
    AttrInspector inspector;
};

TEST_F(InspectorAttrCellTest, ShowsTheValueAsFieldOrButton) {
    cell.configure(QStringLiteral("Type"), std::nullopt);
    EXPECT_EQ(cell.inputField()->text(), QStringLiteral("..."));
    EXPECT_TRUE(cell.inputField()->isReadOnly());
    EXPECT_EQ(cell.titleLabel()->width(), InspectorAttrCell::kTitleWidth);

    // The value is two spaces rather than empty, so the cell has to treat whitespace as no value
    // before it falls back to "16".
    const InspectorAttribute size{QStringLiteral("Size"), InspectorAttribute::DisplayStyle::input, QStringLiteral("  "),
                                  QStringLiteral("16")};
    cell.configure(size, false);
    EXPECT_EQ(cell.inputField()->text(), QStringLiteral("16")) << "a blank value shows the placeholder";
    // Once editable, the "16" moves from the field's text to its placeholder, so a user doesn't
    // start by editing a value that was not set.
    cell.configure(size, true);
    EXPECT_FALSE(cell.inputField()->isReadOnly());
    EXPECT_EQ(cell.inputField()->placeholderText(), QStringLiteral("16"));

    const InspectorAttribute colour{QStringLiteral("Color"), InspectorAttribute::DisplayStyle::button,
                                    QStringLiteral("#FF0000"), QString()};
    cell.configure(colour, true);
    // isVisible also needs the ancestors to be shown, so these checks depend on the fixture having
    // shown the window.
    EXPECT_TRUE(cell.button()->isVisible());
    EXPECT_FALSE(cell.inputField()->isVisible());
    QTest::mouseClick(cell.button(), Qt::LeftButton);
    EXPECT_EQ(inspector.buttonClicks, 1);
    // Without editing, the button style falls back to the field, which then shows the raw value as
    // text.
    cell.configure(colour, false);
    EXPECT_FALSE(cell.button()->isVisible());
    EXPECT_EQ(cell.inputField()->text(), QStringLiteral("#FF0000"));
}

TEST_F(InspectorAttrCellTest, KeysOfTheField) {
    const InspectorAttribute size{QStringLiteral("Size"), InspectorAttribute::DisplayStyle::input, QStringLiteral("12"),
                                  QStringLiteral("16")};
    cell.configure(size, true);
    InspectorAttrField* field = cell.inputField();
    field->setFocus();
    // Focus arrives through the event loop once the window is active, so the test waits up to five
    // seconds instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    EXPECT_EQ(inspector.begins, 1);

    // Tab is swallowed: no tab character and the focus stays.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("12"));
    inspector.tabInserts = true;
    // Puts the caret at the end without a selection. A selected "12" would be replaced by the
    // typed tab instead of becoming "12" plus a tab.
    field->end(false);
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->text(), QStringLiteral("12\t"));
    // Shift-Tab: the opposite of the delegate's answer.
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(field->hasFocus());

    // Backspace takes the tab off again, leaving "12", and the typed 4 makes it "124".
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QStringLiteral("4"));
    EXPECT_EQ(inspector.changes.back(), QStringLiteral("124"));
    QTest::keyClick(field, Qt::Key_Return);
    // Return also drops the focus, and that loss must not add a second commit of the same text.
    EXPECT_EQ(inspector.commits, QStringList{QStringLiteral("124")}) << "Return commits once";
    EXPECT_FALSE(field->hasFocus());

    // A focus loss without a begin commits nothing; with one, it commits.
    other->setFocus();
    EXPECT_EQ(inspector.commits.size(), 1);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    other->setFocus();
    // The second "124" comes from the focus loss alone. Nothing was typed since the first commit,
    // so a commit does not depend on a changed text.
    EXPECT_EQ(inspector.commits, (QStringList{QStringLiteral("124"), QStringLiteral("124")}));
    inspector.backTabMoves = true;
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(field->hasFocus()) << "the delegate let the focus move back";
}

}  // namespace
}  // namespace plimo::app
