// A user of the demo space selects items on "Brand Basics" and works in the
// inspector column against the stand-in service: clicks, Ctrl-clicks, Shift-clicks
// and arrow keys choose the panel; the name is typed, undone and redone; a tag is
// added; and a rename on the service reaches the shown panel with the next pull.
// Return on the quick preview edits the name in the shown inspector.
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
#include "PlimoApp/UI/Dashboard/PreviewView.hpp"
#include "PlimoApp/UI/DebugInfo/DebugMenuActions.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/cloud/DemoSeed.hpp"

namespace plimo::app {
namespace {

class AssetInspectorFlow : public testing::AppCloudFlow {
protected:
    AssetInspectorFlow() : AppCloudFlow({.signedInDemoUser = true}) {}

    void TearDown() override {
        ActionCoordinator::shared().clear();
        AppCloudFlow::TearDown();
    }

    KitController* kitPage() {
        return dashboard() ? qobject_cast<KitController*>(dashboard()->pageController()->currentPage()) : nullptr;
    }
    KitSectionPage* sectionPage() {
        KitController* kit = kitPage();
        return kit ? dynamic_cast<KitSectionPage*>(kit->contentPageController()->currentPage()) : nullptr;
    }

    // Opens the "Colour & Type" section of "Brand Basics" with the inspector shown.
    void openColours() {
        std::shared_ptr<ScopeKit> brand;
        ASSERT_TRUE(waitFor([&] {
            const std::shared_ptr<Scope> space = dashboard()->scope();
            for (const std::shared_ptr<ScopeKit>& kit : space ? space->activeKits() : decltype(space->activeKits()){}) {
                if (kit->name() == "Brand Basics") {
                    brand = kit;
                }
            }
            return brand != nullptr;
        }));
        dashboard()->navigate(NavPoint::kit(brand));
        ASSERT_TRUE(waitFor([&] { return kitPage() != nullptr && kitPage()->version() != nullptr; }));
        // The kit opens at its release; the draft, where edits go, is chosen from the version menu.
        KitVersionMenu* versions = kitPage()->showVersionMenu();
        ASSERT_NE(versions, nullptr);
        ASSERT_NE(versions->draftCell(), nullptr);
        QTest::mouseClick(versions->draftCell(), Qt::LeftButton, {}, QPoint(40, 10));
        ASSERT_TRUE(waitFor([&] { return kitPage()->version()->versionNumber() == 0; }));
        std::shared_ptr<Section> colours;
        ASSERT_TRUE(waitFor([&] {
            const std::shared_ptr<KitVersion> draft = brand->draft();
            for (const std::shared_ptr<Section>& section :
                 draft ? draft->activeSections() : decltype(draft->activeSections()){}) {
                if (section->name() == "Colour & Type") {
                    colours = section;
                }
            }
            return colours != nullptr;
        }));
        ASSERT_TRUE(waitFor([&] { return kitPage() != nullptr; }));
        kitPage()->goTo(SubNavPoint(KitNavPoint::section(colours)), false);
        ASSERT_TRUE(waitFor([&] { return sectionPage() != nullptr && rowOf("Plimo Orange") >= 0; }));
        sectionPage()->setInspectorHidden(false, false);
    }

    QModelIndex index(int row) { return sectionPage()->grid()->model()->index(row, 0); }
    // The grid row of the asset named `name`, or -1.
    int rowOf(const std::string& name) {
        KitSectionPage* page = sectionPage();
        const int rows = page && page->grid()->model() ? page->grid()->model()->rowCount() : 0;
        for (int row = 0; row < rows; ++row) {
            const std::optional<Selectable> shown = page->object(index(row));
            if (shown && shown->item && shown->item->asset() && shown->item->asset()->name() == name) {
                return row;
            }
        }
        return -1;
    }
    void click(int row, Qt::KeyboardModifiers modifiers = {}) {
        FlowGridView* grid = sectionPage()->grid();
        grid->scrollTo(index(row));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(index(row)).center());
    }
    InspectorController* column() { return sectionPage()->inspector(); }
    ItemInspector* shownPanel() { return qobject_cast<ItemInspector*>(column()->currentController()); }
    // What the column shows once the selection's notice arrived: an asset's name, or "".
    QString shownName() {
        ItemInspector* panel = shownPanel();
        return panel ? panel->name() : QString();
    }
    // Waits for the column to show `name`, moving the UI clock past the selection's
    // notice delay at each look (the test's clock moves only when told).
    bool waitShown(const QString& name) {
        return waitFor([&] {
            testing::testClock().advance(ItemSelection::kChangeDelay);
            return shownName() == name;
        });
    }
    bool waitEmpty() {
        return waitFor([&] {
            testing::testClock().advance(ItemSelection::kChangeDelay);
            return column()->currentController() == nullptr;
        });
    }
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

TEST_F(AssetInspectorFlow, ReturnWhilePreviewingEditsTheNameInTheShownInspector) {
    EXPECT_EQ(debugSelectionReport(nullptr), "No selection");
    openColours();
    ASSERT_FALSE(HasFatalFailure());
    const int orange = rowOf("Plimo Orange");
    ASSERT_GE(orange, 0);
    click(orange);
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Orange")));
    const std::string report = debugSelectionReport(dashboard());
    EXPECT_TRUE(report.starts_with("1 Items in selection\n")) << report;
    EXPECT_NE(report.find("Brand Basics"), std::string::npos) << report;

    ASSERT_TRUE(waitFor([&] { return shownPanel()->asset()->isDownloaded(); })) << "a preview needs the asset here";
    sectionPage()->grid()->setFocus();
    QTest::keyClick(sectionPage()->grid(), Qt::Key_Space);
    ASSERT_TRUE(sectionPage()->isPreviewing());
    PreviewView* preview = sectionPage()->previewView();
    auto* name = qobject_cast<TextCell*>(shownPanel()->listView()->cellForRow({0, 0}));
    ASSERT_NE(name, nullptr);

    // With the inspector hidden the key does nothing; shown, it edits the name there.
    sectionPage()->setInspectorHidden(true, false);
    QTest::keyClick(preview, Qt::Key_Return);
    EXPECT_FALSE(name->isEditingText());
    EXPECT_TRUE(sectionPage()->isPreviewing());
    sectionPage()->setInspectorHidden(false, false);
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Orange")));
    name = qobject_cast<TextCell*>(shownPanel()->listView()->cellForRow({0, 0}));
    ASSERT_NE(name, nullptr);
    QTest::keyClick(preview, Qt::Key_Return);
    EXPECT_TRUE(name->isEditingText());
}

}  // namespace
}  // namespace plimo::app
