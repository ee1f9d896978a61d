/*
 * Drives a code snippet cell with mouse clicks in a shown window, and calls the style function of
 * its quiet button without any widget. Clicks on the cell's two buttons travel through the
 * delegate into a list, so that sender and order can be checked together. The reuse check first
 * disturbs the save button by hand and then expects prepareForReuse to undo it.
 */
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AccentTeritaryButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/UI/CollectionViewCells/CodeSnippetCell.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

class SnippetInspector : public QObject, public CodeSnippetCellDelegate {
public:
    void codeSnippetCell(CodeSnippetCell&, VQButton& button) override { pressed.push_back(&button); }
    std::vector<VQButton*> pressed;
};

TEST(CodeSnippetCellTest, ReportsEitherButtonAndReturnsToRestOnReuse) {
    QWidget window;
    window.resize(300, 100);
    CodeSnippetCell cell;
    cell.view()->setParent(&window);
    cell.view()->setGeometry(0, 0, 280, 90);
    window.show();
    SnippetInspector inspector;
    cell.setDelegate(&inspector);
    cell.setCode(QStringLiteral("UIColor(red: 1, green: 0, blue: 0, alpha: 1)"));
    EXPECT_TRUE(cell.textView()->isReadOnly());
    EXPECT_TRUE(cell.textView()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

    QTest::mouseClick(cell.saveButton(), Qt::LeftButton);
    QTest::mouseClick(cell.typeButton(), Qt::LeftButton);
    // Both buttons arrive through the same callback and are told apart by address alone. Comparing
    // the whole list also proves that one click gives one report.
    EXPECT_EQ(inspector.pressed,
              (std::vector<VQButton*>{cell.saveButton(), static_cast<VQButton*>(cell.typeButton())}));

    // The inspector confirms a copy with a checkmark in place of the picture; a
    // reused cell is at rest, its picture back.
    EXPECT_FALSE(cell.saveButton()->sourceImage().isNull());
    // Picture, icon and hover are changed separately, so the reuse has to put back each of them.
    cell.saveButton()->setImage(QImage());
    cell.saveButton()->setIcon(VQIconType::checkmark, false);
    cell.saveButton()->setHovered(true);
    cell.prepareForReuse();
    EXPECT_EQ(cell.saveButton()->icon(), VQIconType::none);
    EXPECT_FALSE(cell.saveButton()->sourceImage().isNull());
    EXPECT_FALSE(cell.saveButton()->hovered());
}

TEST(CodeSnippetCellTest, TheQuietButtonChangesOnlyItsNormalLook) {
    ButtonStyle base;
    base.background = Qt::white;
    base.tint = Qt::blue;
    base.cornerRadius = 2;
    base.border = ButtonStyle::Border{1, Qt::black};
    // The base has a radius of 2 and a border, so it shows that the normal state drops both and
    // replaces the tint, while the background passes through. Hover must return the base's tint
    // and radius untouched.
    const ButtonStyle normal = AccentTeritaryButton::style(base, ThemeState::normal);
    EXPECT_EQ(normal.tint, QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1));
    EXPECT_EQ(normal.background, base.background);
    EXPECT_EQ(normal.cornerRadius, 0);
    EXPECT_FALSE(normal.border.has_value());
    const ButtonStyle hover = AccentTeritaryButton::style(base, ThemeState::hover);
    EXPECT_EQ(hover.tint, base.tint);
    EXPECT_EQ(hover.cornerRadius, 2);
}

}  // namespace
}  // namespace plimo::app
