// The inspector column and its asset panel over the fixture's kit: which panel a
// selection shows, the sections per asset, the rows' texts, edits through the undo
// stack and the refresh that follows the stored asset.
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ColorBoxCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ColorFormatCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InputFooterView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorController.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/TagCell.hpp"
#include "tests/PlimoApp/Inspectors/InspectorFixture.hpp"
#include "tests/support/KitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;
using Identifier = InspectorSection::Identifier;

// Adds nothing to the shared fixture, which supplies the column, the selection and the draft. The
// tests connect the column with setSelection() before they inspect an item, edit through the
// panel's cells, and call deliverChanges() before reading what a stored change or an undo brought
// back.
class InspectorTest : public InspectorFixture {};

// Assets alone decide the panel: a note beside one asset still gives the single-asset panel, a
// note beside two gives the panel for several, and notes by themselves give none.
TEST_F(InspectorTest, TheSelectionChoosesThePanel) {
    column.setSelection(&selection);
    const auto asset = placeAsset(*draft, "a", "Logo");
    const auto other = placeAsset(*draft, "b", "Mark");
    const auto note = makeItem(*draft, "n", ItemType::inlineNote);
    // Assets of this version are locked, unlike those of the draft. Two of them without common
    // tags or colours leave nothing to edit and nothing to show, hence the empty column in that
    // case.
    const std::shared_ptr<KitVersion> released = makeVersion("K1", 3);
    const auto lockedA = placeAsset(*released, "ra", "Locked A");
    const auto lockedB = placeAsset(*released, "rb", "Locked B");
    enum class Shown { assetPanel, severalPanel, nothing };
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Item>> items;
        Shown shown;
    };
    const Case cases[] = {
        {"one asset and a note", {asset, note}, Shown::assetPanel},
        {"notes only", {note}, Shown::nothing},
        {"two editable assets", {asset, other, note}, Shown::severalPanel},
        {"two locked assets sharing nothing", {lockedA, lockedB}, Shown::nothing},
        {"nothing", {}, Shown::nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Besides emptying the last case's items, removeAll() schedules the change notice. add()
        // does not announce anything, so without this call the column would not hear of the new
        // items.
        selection.removeAll();
        for (const auto& item : c.items) {
            selection.add(item, kit);
        }
        // The column reacts to the delayed notice, so the manual clock has to pass the delay
        // before the panel is checked.
        testClock().advance(ItemSelection::kChangeDelay);
        // Each check compares two booleans, so every case also proves that the other panel is not
        // shown.
        EXPECT_EQ(column.currentController() == column.itemVC(), c.shown == Shown::assetPanel);
        // The null test matters when nothing is shown: a null current controller would otherwise
        // equal a null multiItemVC() and pass for the panel of several assets.
        EXPECT_EQ(column.currentController() != nullptr && column.currentController() == column.multiItemVC(),
                  c.shown == Shown::severalPanel);
        EXPECT_EQ(column.emptyLabel()->isVisible(), c.shown == Shown::nothing);
    }
    EXPECT_EQ(column.emptyLabel()->text(), QStringLiteral("Nothing to inspect"));
}

// The answer tells a real change from a repeat: the first panel gives true, the same panel again
// false, and going back to null true.
TEST_F(InspectorTest, ShowAnswersWhetherTheColumnChanged) {
    EXPECT_FALSE(column.show(nullptr)) << "empty stays empty";
    EXPECT_TRUE(column.show(column.itemVC()));
    EXPECT_FALSE(column.show(column.itemVC()));
    EXPECT_TRUE(column.show(nullptr));
    column.setSelection(nullptr);
    EXPECT_TRUE(column.emptyLabel()->isVisible());
}

// The second asset must arrive in the same panel object, checked by pointer. Anything the panel
// holds for the first asset therefore has to be replaced when it is configured again.
TEST_F(InspectorTest, AnotherAssetReconfiguresTheShownPanel) {
    column.setSelection(&selection);
    inspect(placeAsset(*draft, "a", "Logo"));
    InspectorPanel* shown = column.currentController();
    inspect(placeAsset(*draft, "b", "Mark"));
    EXPECT_EQ(column.currentController(), shown);
    EXPECT_EQ(panel().name(), QStringLiteral("Mark"));
}

// The expected strings list identifier numbers in display order. A draft svg gives "0,1,3,7"; the
// released one without tags loses 3, the tags section, because it has neither tags to show nor a
// way to add them.
TEST_F(InspectorTest, SectionsPerAssetType) {
    column.setSelection(&selection);
    const std::shared_ptr<KitVersion> released = makeVersion("K1", 3);
    const auto releasedItem = [&](const std::string& id, AssetType type) {
        return placeAsset(*released, id, "R", type);
    };
    // The fill must be in the metadata before the panel reads the asset. This is the one case that
    // expects section 5, styleAttributes.
    const auto styled = placeAsset(*draft, "layer", "Card", AssetType::skLayerStyle);
    styled->asset()->setMetaValue({{"fills", {"#FF0000"}}}, AssetMeta::Key::sketchStyleAttributes);
    struct Case {
        const char* name;
        std::shared_ptr<Item> item;
        std::string sections;  // identifier numbers in order
    };
    const Case cases[] = {
        {"svg draft", placeAsset(*draft, "svg", "S", AssetType::svg), "0,1,3,7"},
        {"svg released, no tags", releasedItem("svg2", AssetType::svg), "0,1,7"},
        {"Sketch layer style with a fill", styled, "0,1,3,5,6,7"},
        {"colour draft", colorItem("c", "Red", ColorValue(1, 0, 0, 1)), "0,1,2,3,7"},
        {"text style draft", placeAsset(*draft, "t", "Body", AssetType::textStyle), "0,3,7"},
        {"unknown released", releasedItem("u", AssetType::unknown), "0,7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inspect(c.item);
        EXPECT_EQ(sectionNames(), c.sections);
    }
    // A released png checks the last section by its rows rather than by its number: with no dates
    // or creator stored, two rows remain.
    inspect(releasedItem("png", AssetType::png));
    const InspectorSection& details = panel().sections().back();
    ASSERT_EQ(details.items.size(), 2U) << "Type and Size, no dates or creator";
    EXPECT_FALSE(panel().canEdit());
}

// An empty name is handled by whether it can be edited. A read-only asset shows a substitute as
// its name; an editable one keeps the name empty and moves the substitute to the placeholder, so
// that it cannot be taken for stored text.
TEST_F(InspectorTest, NameRowsOfEmptyNames) {
    column.setSelection(&selection);
    const std::shared_ptr<KitVersion> released = makeVersion("K1", 2);
    const auto readOnlyColor = placeAsset(*released, "rc", "", AssetType::color);
    // The Color is created and linked to the read-only asset by hand. Its colorName() is read
    // after update(), so the expected name belongs to the red value.
    auto color = main().insertNewObject<Color>(Color::entityName);
    color->setAsset(readOnlyColor->asset());
    color->update(ColorValue(1, 0, 0, 1));
    const std::string thesaurus = color->colorName();

    inspect(readOnlyColor);
    EXPECT_EQ(panel().name().toStdString(), thesaurus) << "read-only: the colour's own name";

    inspect(colorItem("ec", "", ColorValue(0, 0, 1, 1)));
    EXPECT_TRUE(panel().name().isEmpty());
    EXPECT_NE(panel().namePlaceholder(), QStringLiteral("Asset Name")) << "editable: the colour name as placeholder";

    // A colour asset without a value has no colour name to suggest, so the placeholder is the
    // general "Color Name" and the format row shows "..." in place of a code.
    inspect(colorItem("none", "", std::nullopt));
    EXPECT_EQ(panel().namePlaceholder(), QStringLiteral("Color Name"));
    ASSERT_NE(cell<ColorFormatCell>(Identifier::alternateCuts, 1), nullptr);
    EXPECT_EQ(cell<ColorFormatCell>(Identifier::alternateCuts, 1)->detailLabel()->text(), QStringLiteral("..."));

    // The name is a single space, which counts as no name: the row must show the substitute and
    // not a blank line.
    inspect(placeAsset(*released, "file", " ", AssetType::png));
    ASSERT_NE(cell<TextCell>(Identifier::basicInfo, 0), nullptr);
    EXPECT_EQ(cell<TextCell>(Identifier::basicInfo, 0)->text(), QStringLiteral("Unnamed Asset"));
    EXPECT_EQ(panel().listView()->rowCount(0), 1) << "no notes row without notes on a read-only asset";
}

// Follows a rename all the way: typing changes the panel's name at once, ending the edit writes it
// to the asset, and undo returns it to the panel by way of the store.
TEST_F(InspectorTest, RenameTypedAndUndoneFollowsTheStore) {
    column.setSelection(&selection);
    const auto item = placeAsset(*draft, "a", "Logo");
    // Saved first, so that the rename is a change to an already saved asset and not part of its
    // insertion.
    main().save();
    inspect(item);
    TextCell* name = cell<TextCell>(Identifier::basicInfo, 0);
    ASSERT_NE(name, nullptr);
    name->beginEditing();
    // With the old name selected, the typed letters replace "Logo" instead of being inserted into
    // it.
    name->textView()->selectAll();
    QTest::keyClicks(name->textView(), QStringLiteral("Brand"));
    name->textView()->insertPlainText(QStringLiteral("\nMark"));  // a pasted line break
    // Read before endEditing(): the panel already has the joined name "BrandMark", while the
    // asset's name is checked after the edit has ended.
    EXPECT_EQ(panel().name(), QStringLiteral("BrandMark")) << "a line break vanishes";
    name->endEditing();
    EXPECT_EQ(item->asset()->name(), "BrandMark");
    ActionCoordinator::shared().undo();
    // The panel's refresh comes with the delivered changes, so both the name and the cell are read
    // after this call.
    deliverChanges();
    EXPECT_EQ(panel().name(), QStringLiteral("Logo"));
    EXPECT_EQ(cell<TextCell>(Identifier::basicInfo, 0)->text(), QStringLiteral("Logo"));

    // Ending an edit without a change adds no step.
    ActionCoordinator::shared().clear();
    // The cell is looked up afresh and not through `name`, since the refresh after the undo may
    // have replaced it. The stack was cleared just before, so any step found below would come from
    // this edit.
    cell<TextCell>(Identifier::basicInfo, 0)->beginEditing();
    cell<TextCell>(Identifier::basicInfo, 0)->endEditing();
    EXPECT_FALSE(ActionCoordinator::shared().canUndo());
}

// The limit counts characters as a reader sees them, not the UTF-16 units that QString::size()
// returns. Cutting by size would split the emoji or refuse it.
TEST_F(InspectorTest, TheNameStopsAtAHundredCharacters) {
    column.setSelection(&selection);
    inspect(placeAsset(*draft, "a", ""));
    TextCell* name = cell<TextCell>(Identifier::basicInfo, 0);
    ASSERT_NE(name, nullptr);
    name->beginEditing();
    // 99 letters leave room for exactly one more character, which the emoji then takes.
    QTest::keyClicks(name->textView(), QString(99, QLatin1Char('x')));
    // A family emoji is several code points but one character.
    name->textView()->insertPlainText(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"));
    // The emoji is three code points of two UTF-16 units each plus two joiners of one unit: 3 * 2
    // + 2 = 8. The name thus has size 107 but 100 characters.
    EXPECT_EQ(panel().name().size(), 99 + 8);
    QTest::keyClicks(name->textView(), QStringLiteral("y"));
    EXPECT_FALSE(panel().name().endsWith(QLatin1Char('y'))) << "the 101st character is cut";
}

// Runs the tag path end to end: text in the footer's field becomes tags in the store, the store's
// change becomes chips, and a chip's button removes its tag again.
TEST_F(InspectorTest, TagsAddedAndRemovedThroughTheUndoStack) {
    column.setSelection(&selection);
    const auto item = placeAsset(*draft, "a", "Logo");
    main().save();
    inspect(item);
    // The index is looked up because the position of the tags section depends on the asset; the
    // footer and the rows below are addressed with it.
    const std::optional<int> tags = panel().sectionIndex(Identifier::tags);
    ASSERT_TRUE(tags);
    auto* footer = qobject_cast<InputFooterView*>(
        panel().listView()->supplementaryView(InspectorListDataSource::Supplementary::footer, *tags));
    ASSERT_NE(footer, nullptr);
    footer->textField()->setFocus();
    // A comma separates tags and the blank after it is dropped, so this text gives "brand" and
    // "orange".
    QTest::keyClicks(footer->textField(), QStringLiteral("brand, orange"));
    // isVisibleTo() asks whether the button would show if its view did, so the check does not
    // depend on the window being on screen.
    EXPECT_TRUE(footer->button()->isVisibleTo(footer->view()));
    QTest::keyClick(footer->textField(), Qt::Key_Return);
    // The field is emptied by Return itself, before the stored change has been delivered.
    EXPECT_TRUE(footer->textField()->text().isEmpty());
    deliverChanges();
    EXPECT_EQ(panel().tags(), (std::vector<QString>{"brand", "orange"}));
    ASSERT_NE(cell<TagCell>(Identifier::tags, 1), nullptr);
    // The field follows the last tag; the section's 24-point bottom inset keeps it off
    // the next heading ("Details").
    using Supplementary = InspectorListDataSource::Supplementary;
    const std::optional<int> details = panel().sectionIndex(Identifier::specs);
    ASSERT_TRUE(details);
    const InspectorListView& list = *panel().listView();
    const QRect field = list.supplementaryFrame(Supplementary::footer, *tags);
    // QRect::bottom() is top + height - 1, so the next free line is bottom() + 1. A row at 100
    // with height 30 has bottom 129, and the field then starts at 130.
    EXPECT_EQ(field.top(), list.rowFrame(IndexPath{*tags, 1}).bottom() + 1);
    EXPECT_EQ(list.supplementaryFrame(Supplementary::header, *details).top(), field.bottom() + 1 + 24);

    // Refused (a known tag): the input empties all the same.
    QTest::keyClicks(footer->textField(), QStringLiteral("brand"));
    QTest::keyClick(footer->textField(), Qt::Key_Return);
    EXPECT_TRUE(footer->textField()->text().isEmpty());

    // Row 0 is "brand", so its button leaves "orange" as the one remaining tag.
    cell<TagCell>(Identifier::tags, 0)->button()->click();
    deliverChanges();
    EXPECT_EQ(panel().tags(), (std::vector<QString>{"orange"}));
    ActionCoordinator::shared().undo();
    deliverChanges();
    // The expected tags are read from the asset and not written out, because the undo may restore
    // them in another order than they were typed.
    std::vector<QString> stored;
    for (const std::string& tag : item->asset()->keywordArray()) {
        stored.push_back(QString::fromStdString(tag));
    }
    EXPECT_EQ(stored.size(), 2U);
    EXPECT_EQ(panel().tags(), stored) << "the rows follow the undo in the store's order";
}

// Choosing a colour writes to the store and adds an undo step. The swatch and the hex text are
// both checked after delivery, so neither may keep the old value.
TEST_F(InspectorTest, ColourChangeIsUndoable) {
    column.setSelection(&selection);
    const auto item = colorItem("c", "Red", ColorValue(1, 0, 0, 1));
    main().save();
    inspect(item);
    // Qt::red is (255, 0, 0), the same as the item's ColorValue(1, 0, 0, 1). Without the
    // comparison, picking the current colour would leave an undo step that changes nothing.
    panel().colorChosen(QColor(Qt::red), std::nullopt);
    EXPECT_FALSE(ActionCoordinator::shared().canUndo()) << "the unchanged colour does nothing";
    panel().colorChosen(QColor(0, 0, 255), std::nullopt);
    deliverChanges();
    ASSERT_NE(cell<ColorBoxCell>(Identifier::alternateCuts, 0), nullptr);
    EXPECT_EQ(cell<ColorBoxCell>(Identifier::alternateCuts, 0)->swatchColor(), QColor(0, 0, 255));
    EXPECT_EQ(cell<ColorFormatCell>(Identifier::alternateCuts, 1)->detailLabel()->text(), QStringLiteral("#0000FF"));
    ActionCoordinator::shared().undo();
    deliverChanges();
    EXPECT_EQ(cell<ColorBoxCell>(Identifier::alternateCuts, 0)->swatchColor(), QColor(255, 0, 0));
    EXPECT_EQ(cell<ColorFormatCell>(Identifier::alternateCuts, 1)->detailLabel()->text(), QStringLiteral("#FF0000"));
}

// A read-only asset has no tags section until it has a tag, so the stored change must add a
// section and not just redraw rows. The column keeps the same panel while that happens.
TEST_F(InspectorTest, AStoredChangeThatAddsASectionRebuildsIt) {
    column.setSelection(&selection);
    const std::shared_ptr<KitVersion> released = makeVersion("K1", 2);
    const auto item = placeAsset(*released, "r", "Photo", AssetType::png);
    main().save();
    inspect(item);
    EXPECT_FALSE(panel().sectionIndex(Identifier::tags)) << "read-only without tags";
    // Both attributes are set on the asset directly, past the panel and the undo stack, and
    // delivered together: the refresh has to cope with tags and file changing at once.
    item->asset()->setKeywords(std::string("sunset"));  // a pull brings a first tag
    item->asset()->setFileHash("changed");
    deliverChanges();
    ASSERT_TRUE(panel().sectionIndex(Identifier::tags));
    EXPECT_EQ(panel().tags(), std::vector<QString>{QStringLiteral("sunset")});
    EXPECT_EQ(column.currentController(), column.itemVC());
}

// Inspecting an asset whose file is not there yet leaves the image null, yet the panel already
// holds the asset's file key.
TEST_F(InspectorTest, TheThumbnailWaitsForTheDownload) {
    column.setSelection(&selection);
    const auto item = placeAsset(*draft, "a", "Logo", AssetType::png);
    inspect(item);
    EXPECT_TRUE(panel().image().isNull()) << "not downloaded: nothing asked yet";
    EXPECT_EQ(panel().fileKey(), item->asset()->fileKey());
}

}  // namespace
}  // namespace plimo::app
