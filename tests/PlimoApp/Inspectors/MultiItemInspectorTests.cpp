// The panel of several selected assets: shared tags and colours gathered from the
// selection, editable and locked items, its sections and chips, the tag edits of
// all assets through the undo stack, and the observer that brings the stored
// results back (once per batch, never for assets outside the selection).
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/ButtonFooterView.hpp"
#include "PlimoApp/UI/CollectionViewCells/CodeSnippetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/ImageGridCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InputFooterView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/MultiItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/TagCell.hpp"
#include "tests/PlimoApp/Inspectors/InspectorFixture.hpp"

namespace plimo::app {
namespace {

using Identifier = InspectorSection::Identifier;

// Drives the panel for several assets from the outside. The constructor ties the column to the
// selection; tests then select assets, read the merged tags, sections and chips through the
// helpers, and edit with the chips' buttons or the input field. Stored changes reach the panel
// with deliverChanges(), so every read of an edited result has to follow that call.
class MultiInspectorTest : public InspectorFixture {
protected:
    MultiInspectorTest() { column.setSelection(&selection); }

    // Dereferences the cast without a check, so it may be used only while the column's
    // multiItemVC() exists and is a MultiItemInspector.
    MultiItemInspector& multi() { return *qobject_cast<MultiItemInspector*>(column.multiItemVC()); }
    // Selects `items` (of `of`, the fixture's kit by default) and lets the notice arrive.
    void select(const std::vector<std::shared_ptr<Item>>& items, const std::shared_ptr<ScopeKit>& of = nullptr) {
        // removeAll() is also what schedules the notice, since add() stays silent. The clock then
        // passes the delay, so the column has reacted by the time select() returns.
        selection.removeAll();
        for (const auto& item : items) {
            selection.add(item, of ? of : kit);
        }
        testing::testClock().advance(ItemSelection::kChangeDelay);
    }
    // Uses the id as the name too and writes the tags straight to the asset, so that preparing a
    // test leaves no undo step for them.
    std::shared_ptr<Item> tagged(KitVersion& version, const std::string& id, std::vector<std::string> tags) {
        auto item = placeAsset(version, id, id);
        item->asset()->setKeywordArray(tags);
        return item;
    }
    // "Logo:2,icon:1".
    std::string shownTags() {
        std::string text;
        for (const Tag& tag : multi().tags()) {
            text += (text.empty() ? "" : ",") + tag.string.toStdString() + ":" + std::to_string(tag.count);
        }
        return text;
    }
    // Joins the identifier numbers in display order, for example "3,4,2". An empty string means
    // the panel has no sections.
    std::string sectionNames() {
        std::string names;
        for (const InspectorSection& section : multi().sections()) {
            names += (names.empty() ? "" : ",") + std::to_string(static_cast<int>(section.identifier));
        }
        return names;
    }
    // Rows follow the order of tags(), so chip(0) is the tag with the highest count. Gives null
    // when there is no tags section or no such cell.
    TagCell* chip(int row) {
        const std::optional<int> tags = multi().sectionIndex(Identifier::tags);
        return tags ? qobject_cast<TagCell*>(multi().listView()->cellForRow({*tags, row})) : nullptr;
    }
    // The chip labels hold rich text. Loading it into a document and taking the plain text leaves
    // just the words a user reads.
    static QString plain(const QLabel& label) {
        QTextDocument document;
        document.setHtml(label.text());
        return document.toPlainText();
    }
    // Looks in section 0, where the tags section stands whenever the panel has one. If another
    // section comes first, the cast turns a footer of another type into null.
    InputFooterView* tagInput() {
        return qobject_cast<InputFooterView*>(
            multi().listView()->supplementaryView(InspectorListDataSource::Supplementary::footer, 0));
    }
    // Reads the asset itself, so a test can tell what was stored from what the panel shows.
    std::vector<std::string> storedTags(const std::shared_ptr<Item>& item) { return item->asset()->keywordArray(); }
};

// A tag's number is the number of assets that have it, not the number of times it occurs, and
// spellings that differ in case are one tag.
TEST_F(MultiInspectorTest, TagsMergeWithoutCaseAndListByCount) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> tagsPerAsset;
        std::string expected;
    };
    // In the last case "A" is on the first two assets and "a" on the third, making 3; "b" is also
    // on all three and follows by text; "c" is on one and comes last. Shown is the spelling met
    // first, so "Logo" wins over "logo".
    const Case cases[] = {
        {"one tag in two spellings", {{"Logo"}, {"logo"}}, "Logo:2"},
        {"both spellings on one asset count once", {{"Icon", "icon"}, {}}, "Icon:1"},
        {"count first, then text ignoring case", {{"b", "A", "c"}, {"A", "b"}, {"b", "a"}}, "A:3,b:3,c:1"},
    };
    // Runs on across the cases because all assets go into the same draft and need ids of their
    // own.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Item>> items;
        for (const auto& tags : c.tagsPerAsset) {
            items.push_back(tagged(*draft, "t" + std::to_string(made++), tags));
        }
        select(items);
        EXPECT_EQ(shownTags(), c.expected);
    }
}

// Colours are merged by value: "Red" and "Also Red" differ in name but share one swatch, so three
// assets give two colours.
TEST_F(MultiInspectorTest, EqualColoursShowOnceAsSwatches) {
    const auto red = colorItem("r", "Red", ColorValue(1, 0, 0, 1));
    const auto alsoRed = colorItem("r2", "Also Red", ColorValue(1, 0, 0, 1));
    const auto blue = colorItem("b", "Blue", ColorValue(0, 0, 1, 1));
    select({red, alsoRed, blue});
    ASSERT_EQ(multi().colors().size(), 2U);
    // The tags section is present although no asset has a tag, because editable assets need its
    // field to get their first one.
    EXPECT_EQ(sectionNames(), "3,4,2") << "tags, colours, code";
    const int swatches = *multi().sectionIndex(Identifier::colors);
    for (int row = 0; row < 2; ++row) {
        auto* swatch = qobject_cast<ImageGridCell*>(multi().listView()->cellForRow({swatches, row}));
        ASSERT_NE(swatch, nullptr);
        // Row n of the swatches is entry n of colors(); the copy menu depends on the same match.
        EXPECT_EQ(swatch->color(), toQColor(multi().colors()[std::size_t(row)]->color()));
    }
}

// An asset can be locked in two ways: it belongs to a released version, or its kit grants view
// access only. Locked assets still contribute shared tags and colours but are kept out of the
// editable list.
TEST_F(MultiInspectorTest, LockedItemsShareButAreNotEdited) {
    const std::shared_ptr<KitVersion> released = makeVersion("K1", 4);
    // This kit's version is a draft like the fixture's, so it is the "view" access that locks its
    // assets.
    const std::shared_ptr<ScopeKit> viewOnly = makeKit("K2", space, "view");
    const std::shared_ptr<KitVersion> viewDraft = makeVersion("K2", 0);
    struct Case {
        const char* name;
        std::vector<std::pair<std::shared_ptr<Item>, std::shared_ptr<ScopeKit>>> items;
        std::string sections;
        std::size_t editable;
        std::size_t locked;
    };
    const auto released1 = tagged(*released, "r1", {"brand"});
    const auto released2 = tagged(*released, "r2", {});
    const auto viewOnly1 = tagged(*viewDraft, "v1", {});
    const auto viewOnly2 = tagged(*viewDraft, "v2", {});
    const auto editable1 = tagged(*draft, "e1", {});
    const auto note = makeItem(*draft, "n", ItemType::inlineNote);
    // Released assets with a tag show it without any editable asset. The view-only pair has no
    // tags or colours and gets no section at all. In the last case one editable asset is enough
    // for the tags section, and the note counts as neither editable nor locked.
    const Case cases[] = {
        {"released, with tags", {{released1, kit}, {released2, kit}}, "3", 0, 2},
        {"a kit without content edits, nothing shared", {{viewOnly1, viewOnly}, {viewOnly2, viewOnly}}, "", 0, 2},
        {"one editable, a note aside", {{editable1, kit}, {released2, kit}, {note, kit}}, "3", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selection.removeAll();
        // Each item is added with its own kit, because the kit's access takes part in deciding
        // whether the item can be edited.
        for (const auto& [item, of] : c.items) {
            selection.add(item, of);
        }
        testing::testClock().advance(ItemSelection::kChangeDelay);
        EXPECT_EQ(sectionNames(), c.sections);
        EXPECT_EQ(multi().editable().size(), c.editable);
        EXPECT_EQ(multi().lockedItems().size(), c.locked);
        // The label for an empty column appears exactly when the panel would have no sections.
        EXPECT_EQ(column.emptyLabel()->isVisible(), c.sections.empty());
    }
    // Locked only: the chip offers no edits and there is no field to type into.
    select({released1, released2});
    ASSERT_NE(chip(0), nullptr);
    EXPECT_FALSE(chip(0)->button()->isVisibleTo(chip(0)->view()));
    EXPECT_FALSE(chip(0)->secondaryButton()->isVisibleTo(chip(0)->view()));
    // The input field is a footer, so a height of 0 takes it out of the layout when no asset can
    // be edited.
    EXPECT_EQ(multi().supplementaryHeight(*multi().listView(), InspectorListDataSource::Supplementary::footer, 0), 0);
}

// A chip compares its tag's count with the number of editable assets. With three of them, "all" on
// 3 shows no number and no add button, while "one" on 1 shows "one (1)" and offers to add the tag
// to the rest.
TEST_F(MultiInspectorTest, ChipsCountAgainstTheEditableAssets) {
    const std::shared_ptr<KitVersion> released = makeVersion("K1", 4);
    const auto a = tagged(*draft, "a", {"all", "one"});
    const auto b = tagged(*draft, "b", {"all"});
    const auto c = tagged(*draft, "c", {"all"});
    select({a, b, c});
    EXPECT_EQ(shownTags(), "all:3,one:1");
    EXPECT_EQ(plain(*chip(0)->label()), QStringLiteral("all"));
    EXPECT_FALSE(chip(0)->secondaryButton()->isVisibleTo(chip(0)->view())) << "every editable asset has it";
    EXPECT_EQ(plain(*chip(1)->label()), QStringLiteral("one (1)"));
    EXPECT_TRUE(chip(1)->secondaryButton()->isVisibleTo(chip(1)->view()));
    EXPECT_TRUE(chip(1)->button()->isVisibleTo(chip(1)->view()));
    EXPECT_EQ(chip(1)->button()->toolTip(), QStringLiteral("Remove from all"));
    EXPECT_EQ(chip(1)->secondaryButton()->toolTip(), QStringLiteral("Add to all"));
    ASSERT_NE(tagInput(), nullptr);
    EXPECT_EQ(tagInput()->textField()->placeholderText(), QStringLiteral("Add tags to 3 assets"));

    // Two editable and one locked asset: a count equal to the editable ones shows no count.
    const auto locked = tagged(*released, "l", {"shared"});
    // Written before the new selection, which then gathers the tags afresh: "shared" is on a and
    // on the locked asset, which makes the count 2.
    a->asset()->setKeywordArray({"shared"});
    b->asset()->setKeywordArray({});
    select({a, b, locked});
    EXPECT_EQ(shownTags(), "shared:2");
    EXPECT_EQ(plain(*chip(0)->label()), QStringLiteral("shared"));
    EXPECT_FALSE(chip(0)->secondaryButton()->isVisibleTo(chip(0)->view()));
    // The placeholder counts the assets that typed tags will reach, so it says 2 although three
    // are selected.
    EXPECT_EQ(tagInput()->textField()->placeholderText(), QStringLiteral("Add tags to 2 assets"));
    EXPECT_EQ(MultiItemInspector::tagInputPlaceholder(1), QStringLiteral("Add tags to 1 asset"));
}

// The cases fit 52 points for the first column and 40 for each further one. At 240 that is 52 + 4
// * 40 = 212, leaving 28, too little for a sixth. At 64 one column leaves 12. At 40 not even one
// fits, but the result stays at one column with an inset of 0 and not a negative one.
TEST_F(MultiInspectorTest, SwatchColumnsFollowTheWidth) {
    struct Case {
        int width;
        int columns;
        int rightInset;
    };
    select({colorItem("r", "Red", ColorValue(1, 0, 0, 1)), colorItem("b", "Blue", ColorValue(0, 0, 1, 1))});
    for (const Case& c : {Case{240, 5, 28}, Case{64, 1, 12}, Case{40, 1, 0}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(MultiItemInspector::swatchColumns(c.width), c.columns);
        column.resize(c.width + 1, 800);  // the column's border line takes one
        const int swatches = *multi().sectionIndex(Identifier::colors);
        // Makes sure the list really has the width of the case; otherwise the two checks below
        // would measure something else.
        ASSERT_EQ(multi().listView()->width(), c.width);
        // The list asks through this call, with its live width, so it has to agree with the static
        // swatchColumns() above.
        EXPECT_EQ(multi().columnCount(*multi().listView(), swatches), c.columns);
        EXPECT_EQ(multi().sectionInsets(*multi().listView(), swatches).right(), c.rightInset);
    }
}

// The insets are measured by taking them away: the first swatch row must move up by 8, and the
// content must shrink by 8 + 12 = 20.
TEST_F(MultiInspectorTest, TheListKeepsEightPointsAboveAndTwelveBelow) {
    select({colorItem("r", "Red", ColorValue(1, 0, 0, 1)), colorItem("b", "Blue", ColorValue(0, 0, 1, 1))});
    InspectorListView& list = *multi().listView();
    EXPECT_EQ(list.contentInsets(), QMargins(0, 8, 0, 12));
    // Brings the layout up to date first, so that the positions noted before and after the change
    // can be compared.
    list.relayout();
    const IndexPath swatch{*multi().sectionIndex(Identifier::colors), 0};
    const int top = list.rowFrame(swatch).top();
    const int height = list.widget()->height();
    ASSERT_GT(top, 8);
    list.setContentInsets({});
    EXPECT_EQ(list.rowFrame(swatch).top(), top - 8);
    EXPECT_EQ(list.widget()->height(), height - 20);
}

// Input that reaches several assets has to be one undo step, however many tags and assets it
// touches. The locked asset is selected too, so a tag that reached it would show in the counts.
TEST_F(MultiInspectorTest, TypedTagsReachEveryEditableAssetAndUndoAsOne) {
    const std::shared_ptr<KitVersion> released = makeVersion("K1", 4);
    const auto a = tagged(*draft, "a", {});
    const auto b = tagged(*draft, "b", {});
    const auto locked = tagged(*released, "l", {});
    // The assets are saved before the edits, so that undo and redo work on changes to saved assets
    // and not on their creation.
    main().save();
    select({a, b, locked});
    InputFooterView* input = tagInput();
    ASSERT_NE(input, nullptr);
    // Blank text is no tag: Return clears the field but must not leave an empty step on the undo
    // stack.
    QTest::keyClicks(input->textField(), QStringLiteral("   "));
    EXPECT_FALSE(input->button()->isVisibleTo(input->view())) << "blank text offers no button";
    QTest::keyClick(input->textField(), Qt::Key_Return);
    EXPECT_TRUE(input->textField()->text().isEmpty());
    EXPECT_FALSE(ActionCoordinator::shared().canUndo());

    QTest::keyClicks(input->textField(), QStringLiteral("brand, web"));
    EXPECT_TRUE(input->button()->isVisibleTo(input->view()));
    QTest::keyClick(input->textField(), Qt::Key_Return);
    EXPECT_TRUE(input->textField()->text().isEmpty());
    deliverChanges();
    // Two tags on two editable assets: each count is 2, not 3, because the locked asset is left
    // out.
    EXPECT_EQ(shownTags(), "brand:2,web:2");
    ASSERT_NE(chip(1), nullptr);
    EXPECT_EQ(plain(*chip(1)->label()), QStringLiteral("web"));
    EXPECT_TRUE(storedTags(locked).empty()) << "locked assets are left alone";

    ActionCoordinator::shared().undo();
    deliverChanges();
    EXPECT_EQ(shownTags(), "") << "one undo takes both tags";
    ActionCoordinator::shared().redo();
    deliverChanges();
    EXPECT_EQ(shownTags(), "brand:2,web:2");

    chip(1)->button()->click();  // remove "web" from all
    deliverChanges();
    EXPECT_EQ(shownTags(), "brand:2");
    // Checked on the asset as well, since the panel's text alone would not prove that the removal
    // was stored.
    EXPECT_EQ(storedTags(a), std::vector<std::string>{"brand"});

    // A tag on one asset is added to the other by its chip.
    a->asset()->setKeywordArray({"brand", "solo"});
    deliverChanges();
    EXPECT_EQ(shownTags(), "brand:2,solo:1");
    // "solo" is on one of two editable assets, so its chip offers to add it. The click gives it to
    // b, and the count goes from 1 to 2.
    ASSERT_TRUE(chip(1)->secondaryButton()->isVisibleTo(chip(1)->view()));
    chip(1)->secondaryButton()->click();
    deliverChanges();
    EXPECT_EQ(shownTags(), "brand:2,solo:2");
    EXPECT_EQ(plain(*chip(1)->label()), QStringLiteral("solo")) << "the chip was drawn again";
}

// Uses an observer of its own instead of the panel's, so that the calls can be counted. A call is
// due when a watched item's asset changed in the delivered batch, and then just once.
TEST_F(MultiInspectorTest, TheObserverCallsOncePerBatchForWatchedAssetsOnly) {
    struct Counter : ItemObserverDelegate {
        int calls = 0;
        void itemObserverDidChange() override { ++calls; }
    };
    const auto a = tagged(*draft, "a", {});
    const auto b = tagged(*draft, "b", {});
    const auto outside = tagged(*draft, "o", {});
    main().save();
    // Delivers the changes from creating the assets before the observer exists, so that they are
    // not counted in the first case.
    deliverChanges();
    Counter counter;
    ItemAttributeObserver observer(session->mainMOC());
    observer.setDelegate(&counter);
    observer.observe({a, b});
    struct Case {
        const char* name;
        std::function<void()> change;
        int calls;
    };
    // Changing both watched assets before one delivery gives 1 call, not 2. The other cases give
    // none, even the change of display order on a watched item, since it is the item's asset that
    // is observed.
    const Case cases[] = {
        {"two watched assets in one batch",
         [&] {
             a->asset()->setKeywordArray({"x"});
             b->asset()->setKeywordArray({"x"});
         },
         1},
        {"an asset outside the selection", [&] { outside->asset()->setKeywordArray({"y"}); }, 0},
        {"an inserted asset", [&] { placeAsset(*draft, "new", "New"); }, 0},
        {"a watched item, not its asset", [&] { a->setDisplayOrder(7); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from zero, so its number is not added to the last one's.
        counter.calls = 0;
        c.change();
        deliverChanges();
        EXPECT_EQ(counter.calls, c.calls);
    }
    // After stop() even a change to an asset that was watched until now must not call the
    // delegate.
    observer.stop();
    counter.calls = 0;
    a->asset()->setKeywordArray({"z"});
    deliverChanges();
    EXPECT_EQ(counter.calls, 0) << "stopped";
}

// The code section starts folded behind the button in the swatches' footer, whose title switches
// between "Show Code" and "Hide Code". The text is always compared with a snippet built from the
// panel's current colours, which also fixes their order.
TEST_F(MultiInspectorTest, TheCodeOfAllColours) {
    const auto red = colorItem("r", "Red", ColorValue(1, 0, 0, 1));
    const auto blue = colorItem("b", "Blue", ColorValue(0, 0, 1, 1));
    main().save();
    select({red, blue});
    const int swatches = *multi().sectionIndex(Identifier::colors);
    auto* footer = qobject_cast<ButtonFooterView*>(
        multi().listView()->supplementaryView(InspectorListDataSource::Supplementary::footer, swatches));
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->button()->title(), QStringLiteral("Show Code"));
    // The rows of the code section are read after this click, once the section is unfolded.
    footer->button()->click();
    EXPECT_EQ(footer->button()->title(), QStringLiteral("Hide Code"));
    const int code = *multi().sectionIndex(Identifier::colorCodeSnippets);
    ASSERT_EQ(multi().listView()->rowCount(code), 3);
    auto* android = qobject_cast<CodeSnippetCell*>(multi().listView()->cellForRow({code, 1}));
    ASSERT_NE(android, nullptr);
    EXPECT_EQ(android->textView()->toPlainText().toStdString(),
              Color::snippetForColors(multi().colors(), CodeLanguage::AndroidResource).text());

    auto* apple = qobject_cast<CodeSnippetCell*>(multi().listView()->cellForRow({code, 0}));
    // The menu must open without blocking: if the click waited for a choice, the test could not go
    // on to read the actions.
    apple->saveButton()->click();
    ASSERT_NE(multi().codeMenu(), nullptr);
    QStringList titles;
    for (QAction* action : multi().codeMenu()->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"Copy Struct", "Copy as Variables"}));
    multi().codeMenu()->close();

    // A changed colour reaches the swatches and the code.
    red->asset()->primaryColor()->update(ColorValue(0, 1, 0, 1));
    // The change was made on the stored colour and not through the panel, so the swatches and the
    // code can learn of it only from this delivery.
    deliverChanges();
    auto* first = qobject_cast<ImageGridCell*>(multi().listView()->cellForRow({swatches, 0}));
    auto* second = qobject_cast<ImageGridCell*>(multi().listView()->cellForRow({swatches, 1}));
    ASSERT_TRUE(first && second);
    const std::vector<QColor> shown{*first->color(), *second->color()};
    // Looks for the green in either swatch, because the test does not rely on where the changed
    // colour is placed.
    EXPECT_NE(std::find(shown.begin(), shown.end(), QColor(0, 255, 0)), shown.end());
    // The cell is fetched again, since the refresh may have replaced the one found before.
    android = qobject_cast<CodeSnippetCell*>(multi().listView()->cellForRow({code, 1}));
    EXPECT_EQ(android->textView()->toPlainText().toStdString(),
              Color::snippetForColors(multi().colors(), CodeLanguage::AndroidResource).text());
}

// Follows a click on a swatch through the menu to the clipboard.
TEST_F(MultiInspectorTest, ASwatchOffersItsFormatsToCopy) {
    const auto red = colorItem("r", "Red", ColorValue(1, 0, 0, 1));
    const auto blue = colorItem("b", "Blue", ColorValue(0, 0, 1, 1));
    main().save();
    select({red, blue});
    const int swatches = *multi().sectionIndex(Identifier::colors);
    QWidget* content = multi().listView()->contentWidget();
    // The frame is in the content widget's coordinates. The click goes to whichever child lies at
    // that point, with the position mapped into that child, so it takes the way a user's click
    // would.
    const QPoint centre = multi().listView()->rowFrame({swatches, 1}).center();
    QWidget* swatch = content->childAt(centre);
    ASSERT_NE(swatch, nullptr);
    QTest::mouseClick(swatch, Qt::LeftButton, {}, swatch->mapFrom(content, centre));
    ASSERT_NE(multi().codeMenu(), nullptr);
    const QList<QAction*> actions = multi().codeMenu()->actions();
    // The heading and at least one format are needed for the accesses below; the exact number of
    // formats is left open.
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions.first()->text(), QStringLiteral("Copy as..."));
    EXPECT_FALSE(actions.first()->isEnabled()) << "a heading";
    // Row 1 was clicked, so the expected text comes from colors()[1]. Hex is the first format
    // after the heading.
    const std::string hex = multi().colors()[1]->string(ColorFormat::Hex);
    EXPECT_EQ(actions[1]->text().toStdString(), hex);
    actions[1]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), hex);
    multi().codeMenu()->close();
}

// The request to edit tags must do nothing when the selection is locked and has no tags section,
// instead of putting the focus on some other field.
TEST_F(MultiInspectorTest, EditTagsFocusesTheInputOnlyWhenThereIsOne) {
    const std::shared_ptr<KitVersion> released = makeVersion("K1", 4);
    // Qt gives keyboard focus only within the active window, so without this the field could not
    // report it.
    column.activateWindow();
    select({tagged(*draft, "a", {}), tagged(*draft, "b", {})});
    multi().focusTagInput();
    ASSERT_NE(tagInput(), nullptr);
    // The window system may activate the window a little later, so the test waits for the focus
    // instead of checking it once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tagInput()->textField()->hasFocus(); }));

    const auto lockedRed = placeAsset(*released, "r", "Red", AssetType::color);
    const auto lockedBlue = placeAsset(*released, "b2", "Blue", AssetType::color);
    // Gives the locked assets their colours by hand, because without colours the selection would
    // have no section at all and the panel would not be shown.
    for (const auto& [item, value] :
         {std::pair{lockedRed, ColorValue(1, 0, 0, 1)}, {lockedBlue, ColorValue(0, 0, 1, 1)}}) {
        auto color = main().insertNewObject<Color>(Color::entityName);
        color->setAsset(item->asset());
        color->update(value);
    }
    // Focus left over from the first half would fail the last check, which asks that no text field
    // holds it.
    tagInput()->textField()->clearFocus();
    select({lockedRed, lockedBlue});
    EXPECT_EQ(sectionNames(), "4,2");
    multi().focusTagInput();
    // The cast gives null both when nothing has the focus and when a widget of another type has
    // it; either is fine here.
    EXPECT_EQ(qobject_cast<VQTextField*>(QApplication::focusWidget()), nullptr)
        << "no tags section: nothing takes the keys";
}

}  // namespace
}  // namespace plimo::app
