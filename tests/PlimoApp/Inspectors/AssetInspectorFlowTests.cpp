// A user of the demo space selects items on "Brand Basics" and works in the
// inspector column against the stand-in service: clicks, Ctrl-clicks, Shift-clicks
// and arrow keys choose the panel; the name is typed, undone and redone; a tag is
// added; and a rename on the service reaches the shown panel with the next pull.
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitVersionMenu.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InputFooterView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "tests/PlimoApp/Inspectors/BrandBasicsFlow.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/cloud/DemoSeed.hpp"

namespace plimo::app {
namespace {

class AssetInspectorFlow : public testing::BrandBasicsFlow {
protected:
    // Opens the "Colour & Type" section of the "Brand Basics" draft with the inspector shown.
    void openColours() { openSection("Colour & Type", "Plimo Orange", true); }
};

TEST_F(AssetInspectorFlow, SelectEditUndoAndFollowAPull) {
    openColours();
    ASSERT_FALSE(HasFatalFailure());
    const int orange = rowOf("Plimo Orange");
    ASSERT_GE(orange, 0);

    click(orange);
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Orange")));
    EXPECT_TRUE(shownPanel()->canEdit());

    // A second asset: several assets show the empty column; Ctrl-click takes it back.
    const int rows = sectionPage()->grid()->model()->rowCount();
    int other = -1;
    for (int row = 0; row < rows; ++row) {
        const std::optional<Selectable> shown = sectionPage()->object(index(row));
        if (row != orange && shown && shown->item && shown->item->asset()) {
            other = row;
            break;
        }
    }
    ASSERT_GE(other, 0);
    click(other, Qt::ControlModifier);
    ASSERT_TRUE(waitEmpty());
    EXPECT_TRUE(column()->emptyLabel()->isVisible());
    click(other, Qt::ControlModifier);
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Orange")));
    click(other, Qt::ShiftModifier);
    ASSERT_TRUE(waitEmpty());

    // Arrow keys move the one selected item.
    click(orange);
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Orange")));
    sectionPage()->grid()->setFocus();
    QTest::keyClick(sectionPage()->grid(), orange < other ? Qt::Key_Right : Qt::Key_Left);
    ASSERT_TRUE(waitFor([&] {
        testing::testClock().advance(ItemSelection::kChangeDelay);
        return !shownName().isEmpty() && shownName() != QStringLiteral("Plimo Orange");
    }));
    QTest::keyClick(sectionPage()->grid(), orange < other ? Qt::Key_Left : Qt::Key_Right);
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Orange")));

    // Rename by typing, then undo and redo with the keys.
    ItemInspector* panel = shownPanel();
    auto* name = qobject_cast<TextCell*>(panel->listView()->cellForRow({0, 0}));
    ASSERT_NE(name, nullptr);
    dashboard()->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dashboard()->window()));
    QTest::mouseClick(name->textView()->viewport(), Qt::LeftButton);
    if (!name->isEditingText()) {
        name->beginEditing();  // the offscreen platform may keep the click's focus
    }
    ASSERT_TRUE(name->isEditingText());
    name->textView()->selectAll();
    QTest::keyClicks(name->textView(), QStringLiteral("Plimo Tangerine"));
    ASSERT_EQ(panel->name(), QStringLiteral("Plimo Tangerine"));
    QTest::keyClick(name->textView(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return panel->asset()->name() == "Plimo Tangerine"; }));
    sectionPage()->grid()->setFocus();
    QTest::keyClick(sectionPage()->grid(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Orange")));
    QTest::keyClick(sectionPage()->grid(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Tangerine")));
    EXPECT_EQ(column()->currentController(), panel) << "the same panel followed every change";

    // A tag from the tag input.
    const std::optional<int> tags = panel->sectionIndex(InspectorSection::Identifier::tags);
    ASSERT_TRUE(tags);
    auto* footer = qobject_cast<InputFooterView*>(
        panel->listView()->supplementaryView(InspectorListDataSource::Supplementary::footer, *tags));
    ASSERT_NE(footer, nullptr);
    QTest::mouseClick(footer->textField(), Qt::LeftButton);
    QTest::keyClicks(footer->textField(), QStringLiteral("warm"));
    QTest::keyClick(footer->textField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return panel->tags() == std::vector<QString>{QStringLiteral("warm")}; }));

    // The service renames the asset; the next pull reaches the shown row.
    const std::shared_ptr<Asset> asset = panel->asset();
    ASSERT_TRUE(asset);
    ASSERT_TRUE(waitFor([&] { return cloud_.data().assetJSON(asset->id()).value("name", "") == "Plimo Tangerine"; }));
    cloud_.data().updateAsset(asset->id(), {{"name", "Plimo Sunset"}});
    MenuItem sync(QString(), MenuAction::sync);
    ASSERT_TRUE(waitFor([&] { return kitPage()->validateMenuAction(MenuAction::sync, sync); }));
    kitPage()->performMenuAction(MenuAction::sync, sync);
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Sunset")));
    EXPECT_EQ(column()->currentController(), panel);
    EXPECT_EQ(qobject_cast<TextCell*>(panel->listView()->cellForRow({0, 0}))->text(), QStringLiteral("Plimo Sunset"));
}

}  // namespace
}  // namespace plimo::app
