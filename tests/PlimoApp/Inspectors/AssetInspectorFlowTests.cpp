// A user of the demo space selects items on "Brand Basics" and works in the
// inspector column against the stand-in service: clicks, Ctrl-clicks, Shift-clicks
// and arrow keys choose the panel; the name is typed, undone and redone; a tag is
// added; and a rename on the service reaches the shown panel with the next pull.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/ButtonFooterView.hpp"
#include "PlimoApp/UI/CollectionViewCells/CodeSnippetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitVersionMenu.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InputFooterView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/MultiItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/TagCell.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/cloud/DemoSeed.hpp"

namespace plimo::app {
namespace {

class AssetInspectorFlow : public testing::AppCloudFlow {
protected:
    void seedCloud() override {
        cloud_.addUser("ada@example.com", "secret1", "Ada");
        demo_ = cloud_.seedDemo("ada@example.com");
    }

    void SetUp() override {
        AppCloudFlow::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    }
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

    // Opens the section `name` of the "Brand Basics" draft, showing the asset
    // `shown`, with the inspector column out.
    void openSection(const std::string& name, const std::string& shown) {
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
                if (section->name() == name) {
                    colours = section;
                }
            }
            return colours != nullptr;
        }));
        ASSERT_TRUE(waitFor([&] { return kitPage() != nullptr; }));
        kitPage()->goTo(SubNavPoint(KitNavPoint::section(colours)), false);
        ASSERT_TRUE(waitFor([&] { return sectionPage() != nullptr && rowOf(shown) >= 0; }));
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
    MultiItemInspector* severalPanel() { return qobject_cast<MultiItemInspector*>(column()->currentController()); }
    // Waits for the panel of several assets.
    bool waitSeveral() {
        return waitFor([&] {
            testing::testClock().advance(ItemSelection::kChangeDelay);
            return severalPanel() != nullptr;
        });
    }

    test::DemoContent demo_;
};

TEST_F(AssetInspectorFlow, SelectEditUndoAndFollowAPull) {
    openSection("Colour & Type", "Plimo Orange");
    ASSERT_FALSE(HasFatalFailure());
    const int orange = rowOf("Plimo Orange");
    ASSERT_GE(orange, 0);

    click(orange);
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Orange")));
    EXPECT_TRUE(shownPanel()->canEdit());

    // A second asset: several assets show their shared panel; Ctrl-click takes it back.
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
    ASSERT_TRUE(waitSeveral());
    EXPECT_FALSE(column()->emptyLabel()->isVisible());
    click(other, Qt::ControlModifier);
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Orange")));
    click(other, Qt::ShiftModifier);
    ASSERT_TRUE(waitSeveral());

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

// Several assets of the demo kit's draft edited at once in the panel they share,
// then the code of one colour copied from the asset panel.
class MultiInspectorFlow : public AssetInspectorFlow {};

TEST_F(MultiInspectorFlow, TagAllUndoRemoveAndCopyColourCode) {
    openSection("Logos", "Badge");
    ASSERT_FALSE(HasFatalFailure());
    std::vector<int> assets;
    const int rows = sectionPage()->grid()->model()->rowCount();
    for (int row = 0; row < rows; ++row) {
        const std::optional<Selectable> shown = sectionPage()->object(index(row));
        if (shown && shown->item && shown->item->asset()) {
            assets.push_back(row);
        }
    }
    ASSERT_EQ(assets.size(), 3U);
    click(assets[0]);
    click(assets[1], Qt::ControlModifier);
    click(assets[2], Qt::ControlModifier);
    ASSERT_TRUE(waitSeveral());
    MultiItemInspector* panel = severalPanel();
    ASSERT_EQ(panel->editable().size(), 3U);

    auto* input = qobject_cast<InputFooterView*>(
        panel->listView()->supplementaryView(InspectorListDataSource::Supplementary::footer, 0));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->textField()->placeholderText(), QStringLiteral("Add tags to 3 assets"));
    QTest::mouseClick(input->textField(), Qt::LeftButton);
    QTest::keyClicks(input->textField(), QStringLiteral("brand, web"));
    QTest::keyClick(input->textField(), Qt::Key_Return);
    const auto shownTags = [&] {
        QStringList tags;
        for (const Tag& tag : panel->tags()) {
            tags << QStringLiteral("%1:%2").arg(tag.string).arg(tag.count);
        }
        return tags;
    };
    ASSERT_TRUE(waitFor([&] {
        return shownTags() == QStringList{"brand:3", "web:3"};
    })) << shownTags().join(',').toStdString();
    EXPECT_EQ(panel->listView()->rowCount(0), 2);

    sectionPage()->grid()->setFocus();
    QTest::keyClick(sectionPage()->grid(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return shownTags().isEmpty(); })) << "one undo takes both tags";
    QTest::keyClick(sectionPage()->grid(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return shownTags() == QStringList{"brand:3", "web:3"}; }));

    auto* web = qobject_cast<TagCell*>(panel->listView()->cellForRow({0, 1}));
    ASSERT_NE(web, nullptr);
    QTest::mouseClick(web->button(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shownTags() == QStringList{"brand:3"}; }));
    EXPECT_EQ(column()->currentController(), panel) << "the same panel followed every change";

    // One colour's Android code from the asset panel.
    openSection("Colour & Type", "Plimo Orange");
    ASSERT_FALSE(HasFatalFailure());
    click(rowOf("Plimo Orange"));
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Orange")));
    ItemInspector* single = shownPanel();
    const std::optional<int> formats = single->sectionIndex(InspectorSection::Identifier::alternateCuts);
    ASSERT_TRUE(formats);
    auto* showCode = qobject_cast<ButtonFooterView*>(
        single->listView()->supplementaryView(InspectorListDataSource::Supplementary::footer, *formats));
    ASSERT_NE(showCode, nullptr);
    QTest::mouseClick(showCode->button(), Qt::LeftButton);
    const int code = *single->sectionIndex(InspectorSection::Identifier::colorCodeSnippets);
    ASSERT_EQ(single->listView()->rowCount(code), 3);
    auto* android = qobject_cast<CodeSnippetCell*>(single->listView()->cellForRow({code, 1}));
    ASSERT_NE(android, nullptr);
    QTest::mouseClick(android->saveButton(), Qt::LeftButton);
    const std::string expected =
        single->asset()->primaryColor()->colorCodeForLanguage(CodeLanguage::AndroidResource, CodeOptions::Min).text();
    EXPECT_EQ(QApplication::clipboard()->mimeData()->text().toStdString(), expected);
    EXPECT_NE(expected.find("Plimo_Orange"), std::string::npos) << expected;
}

}  // namespace
}  // namespace plimo::app
