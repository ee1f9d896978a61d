// A user of the demo space selects items on "Brand Basics" and works in the
// inspector column against the stand-in service: clicks, Ctrl-clicks, Shift-clicks
// and arrow keys choose the panel; the name is typed, undone and redone; a tag is
// added, undone and redone from its emptied field; and a rename on the service
// reaches the shown panel with the next pull.
// Return on the quick preview edits the name in the shown inspector.
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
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
#include "PlimoApp/UI/CollectionViewCells/InspectorAttrCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitVersionMenu.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InputFooterView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/MultiItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/TagCell.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/PreviewView.hpp"
#include "PlimoApp/UI/DebugInfo/DebugMenuActions.hpp"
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
    MultiItemInspector* severalPanel() { return qobject_cast<MultiItemInspector*>(column()->currentController()); }
    // Waits for the panel of several assets.
    bool waitSeveral() {
        return waitFor([&] {
            testing::testClock().advance(ItemSelection::kChangeDelay);
            return severalPanel() != nullptr;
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
    // Undo in the emptied field takes the tag back, not the typed text; Redo adds it again.
    QTest::keyClick(footer->textField(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return panel->tags().empty(); }));
    EXPECT_TRUE(footer->textField()->text().isEmpty());
    QTest::keyClick(footer->textField(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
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

// The details name who uploaded a seeded asset: the service gives its uploader, an
// account the app holds as a member of the space.
TEST_F(AssetInspectorFlow, TheCreatorIsTheUploadersName) {
    openColours();
    ASSERT_FALSE(HasFatalFailure());
    dashboard()->window()->resize(1200, 1400);
    const int orange = rowOf("Plimo Orange");
    ASSERT_GE(orange, 0);
    click(orange);
    ASSERT_TRUE(waitShown(QStringLiteral("Plimo Orange")));
    InspectorListView* list = shownPanel()->listView();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QString creator = QStringLiteral("(no row)");
    for (const IndexPath& path : list->visibleRows()) {
        auto* cell = qobject_cast<InspectorAttrCell*>(list->cellForRow(path));
        if (cell != nullptr && cell->titleLabel()->text() == QStringLiteral("Creator")) {
            creator = cell->inputField()->text();
        }
    }
    EXPECT_EQ(creator, QStringLiteral("Ada"));
}

// Tags are typed one after another: Return adds one and leaves the keys in the
// field for the next, in the panel of one asset and in the panel of several.
TEST_F(AssetInspectorFlow, TagsTypedOneAfterAnotherAllLand) {
    openSection("Logos", "Badge", true);
    ASSERT_FALSE(HasFatalFailure());
    dashboard()->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dashboard()->window()));
    const int badge = rowOf("Badge");
    ASSERT_GE(badge, 0);
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "several assets" : "one asset");
        click(badge);
        ASSERT_TRUE(waitShown(QStringLiteral("Badge")));
        if (several) {
            click(badge + 1, Qt::ControlModifier);  // the next logo
            ASSERT_TRUE(waitSeveral());
        }
        InspectorPanel* panel = several ? static_cast<InspectorPanel*>(severalPanel()) : shownPanel();
        const int tagSection = several ? 0 : *shownPanel()->sectionIndex(InspectorSection::Identifier::tags);
        auto* input = qobject_cast<InputFooterView*>(
            panel->listView()->supplementaryView(InspectorListDataSource::Supplementary::footer, tagSection));
        ASSERT_NE(input, nullptr);
        QTest::mouseClick(input->textField(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return input->textField()->hasFocus(); }));
        const QString first = several ? QStringLiteral("shared") : QStringLiteral("primary");
        const QString second = several ? QStringLiteral("print") : QStringLiteral("mark");
        const auto shownTags = [&] {
            QStringList tags;
            if (several) {
                for (const Tag& tag : severalPanel()->tags()) {
                    tags << tag.string;
                }
            } else {
                for (const QString& tag : shownPanel()->tags()) {
                    tags << tag;
                }
            }
            return tags;
        };
        for (const QString& tag : {first, second}) {
            QWidget* typing = QApplication::focusWidget();
            ASSERT_NE(typing, nullptr);
            QTest::keyClicks(typing, tag);
            QTest::keyClick(typing, Qt::Key_Return);
            ASSERT_TRUE(waitFor([&] { return shownTags().contains(tag); })) << shownTags().join(',').toStdString();
        }
        EXPECT_EQ(QApplication::focusWidget(), input->textField()) << "the field keeps the keys for the next tag";
        EXPECT_TRUE(input->textField()->text().isEmpty());
    }
}

// A tag removed with its button and brought back with Ctrl+Z comes back as given, at
// the end of the list, and the service receives the list as shown.
TEST_F(AssetInspectorFlow, ARemovedTagComesBackAtTheEndOfTheListAndReachesTheService) {
    openSection("Logos", "Badge", true);
    ASSERT_FALSE(HasFatalFailure());
    click(rowOf("Badge"));
    ASSERT_TRUE(waitShown(QStringLiteral("Badge")));
    ItemInspector* panel = shownPanel();
    const int tagSection = *panel->sectionIndex(InspectorSection::Identifier::tags);
    auto* input = qobject_cast<InputFooterView*>(
        panel->listView()->supplementaryView(InspectorListDataSource::Supplementary::footer, tagSection));
    ASSERT_NE(input, nullptr);
    QTest::mouseClick(input->textField(), Qt::LeftButton);
    QTest::keyClicks(input->textField(), QStringLiteral("primary, mark, print"));
    QTest::keyClick(input->textField(), Qt::Key_Return);
    const std::vector<QString> added = {QStringLiteral("primary"), QStringLiteral("mark"), QStringLiteral("print")};
    ASSERT_TRUE(waitFor([&] { return panel->tags() == added; }));

    auto* primary = qobject_cast<TagCell*>(panel->listView()->cellForRow({tagSection, 0}));
    ASSERT_NE(primary, nullptr);
    ASSERT_EQ(primary->label()->text(), QStringLiteral("primary"));
    QTest::mouseClick(primary->button(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return panel->tags() == std::vector<QString>{added[1], added[2]}; }));
    sectionPage()->grid()->setFocus();
    QTest::keyClick(sectionPage()->grid(), Qt::Key_Z, Qt::ControlModifier);
    const std::vector<QString> undone = {added[1], added[2], added[0]};
    ASSERT_TRUE(waitFor([&] { return panel->tags() == undone; }))
        << (panel->tags().empty() ? std::string() : panel->tags().front().toStdString());

    const std::shared_ptr<Asset> asset = panel->asset();
    ASSERT_TRUE(asset && asset->keywords());
    EXPECT_EQ(asset->keywordArray(), (std::vector<std::string>{"mark", "print", "primary"}));
    EXPECT_TRUE(waitFor([&] {
        return cloud_.data().assetJSON(asset->id()).value("keywords", "") == *asset->keywords();
    })) << cloud_.data().assetJSON(asset->id()).dump();
}

// The arrow keys walk the assets of the draft's "Logos": headings and notes are not
// selected by a key without Shift, so a key that meets one goes on to the next
// asset in its direction, and with none there the selection stays.
class KeyboardFlow : public AssetInspectorFlow {
protected:
    // An asset after the section's last heading, so the keys have one past the text rows.
    void seedCloud() override {
        for (const std::string& id : cloud_.data().itemIDs(demo_.brandKitID, 0)) {
            const nlohmann::json body = cloud_.data().itemBody(demo_.brandKitID, 0, id);
            if (body.value("type", "") == "heading" && body["data"].value("content", "") == "Coming next") {
                cloud_.data().addAssetItem(demo_.brandKitID, 0, body.value("section_uuid", ""),
                                           {.type = "COLOR",
                                            .name = "Sand",
                                            .colors = nlohmann::json::array({{{"name", "Sand"},
                                                                              {"hue", 40.0},
                                                                              {"saturation", 30.0},
                                                                              {"brightness", 90.0},
                                                                              {"alpha", 100.0},
                                                                              {"coverage", 100.0}}})});
            }
        }
    }
};

TEST_F(KeyboardFlow, ArrowKeysStepOverHeadingsAndNotes) {
    openSection("Logos", "Sand", true);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* from;
        Qt::Key key;
        const char* to;
    };
    const Case cases[] = {
        {"Print Mark", Qt::Key_Down, "Sand"},   // over the note and the heading below
        {"Print Mark", Qt::Key_Right, "Sand"},  // the next row is the note
        {"Sand", Qt::Key_Up, "Print Mark"},     // back over both
        {"Sand", Qt::Key_Left, "Print Mark"},
        {"Badge", Qt::Key_Up, "Badge"},  // only the section's first heading above: it stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + QKeySequence(c.key).toString().toStdString());
        click(rowOf(c.from));
        ASSERT_TRUE(waitShown(QString::fromUtf8(c.from)));
        sectionPage()->grid()->setFocus();
        QTest::keyClick(sectionPage()->grid(), c.key);
        EXPECT_TRUE(waitShown(QString::fromUtf8(c.to))) << shownName().toStdString();
        const QModelIndexList selected = sectionPage()->grid()->selectionModel()->selectedIndexes();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.front().row(), rowOf(c.to));
        EXPECT_EQ(sectionPage()->grid()->currentIndex().row(), rowOf(c.to)) << "the next key starts from there";
    }
}

// Several assets of the demo kit's draft edited at once in the panel they share,
// then the code of one colour copied from the asset panel.
class MultiInspectorFlow : public AssetInspectorFlow {};

TEST_F(MultiInspectorFlow, TagAllUndoRemoveAndCopyColourCode) {
    openSection("Logos", "Badge", true);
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
    openColours();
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
