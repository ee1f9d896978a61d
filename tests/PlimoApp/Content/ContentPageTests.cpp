/*
 * Exercises the content page through a small subclass whose rows are a plain vector, beside a
 * one-column item model of the same length. Tests select rows in the grid's selection model, and
 * the page turns them into its item selection through the subclass's row lookup. Keys, context
 * clicks and badge clicks are then checked by the hook calls, menus and selection they lead to.
 * Notices and the inspector's animation wait for the test clock, so a test has to advance it
 * before looking at their outcome. The column count is a calculation that needs no page and is
 * tested apart.
 */
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

TEST(ContentPageColumns, FollowTheDisplayScaleWithinTheWidthLimits) {
    struct Case {
        double width;
        int scale;
        int columns;
    };
    // The limits in numbers: 1000 over three columns is 333, above 300, and over four is 250, so
    // four is the least that fits. In the same way 2000 needs seven, about 286 each, since six
    // would be 333. At the narrow end 450 over five is refused at 90, while 112.5 over four
    // stands. The result does not drop below one, even for a zero or negative width.
    const Case cases[] = {
        {1000, 6, 4},              // starts at none and grows until columns are at most 300 wide
        {1000, 1, 5},              // 200 wide
        {450, 1, 4},               // five would be 90 wide: one fewer
        {250, 1, 2},  {90, 3, 1},  // narrower than one column: still one
        {2000, 1, 7},              // five would be 400 wide: more
        {0, 3, 1},                 // no width: one column
        {-10, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " at scale " << c.scale);
        EXPECT_EQ(ContentPage::columnCount(c.width, c.scale), c.columns);
    }
}

// A page over rows of items of one kit; text items, asset items and a member row.
class TestPage : public ContentPage {
public:
    // Entry n describes model row n, so the vector and the model have to be filled in step.
    std::vector<std::optional<Selectable>> rows;
    QStringList edits;

    // A model row beyond the end of the vector has no object, which the page sees as nothing to
    // select.
    std::optional<Selectable> object(const QModelIndex& index) const override {
        return index.row() < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(index.row())] : std::nullopt;
    }
    bool sharesInspectorVisibility() const override { return sharesInspector; }
    // Stands in for a subclass decision as a plain flag, so one test can check both ways of
    // keeping the inspector's visibility on the same page.
    bool sharesInspector = false;

protected:
    // Opens no editor: this hook and the next write down which of them was called and for which
    // row, such as "text 1" or "name 5".
    void beginEditingText(const QModelIndex& index) override { edits << QStringLiteral("text %1").arg(index.row()); }
    void beginRenaming(const QModelIndex& index) override { edits << QStringLiteral("name %1").arg(index.row()); }
};

class ContentPageFlow : public test::SpaceKitFixture {
protected:
    // Sixty rows, enough to scroll in the 600 high page. Three are special and the tests rely on
    // their numbers: row 1 is a heading, row 2 is shown under the kit without edit permission, and
    // row 3 is a member instead of an item. The others are assets in the editable kit.
    ContentPageFlow() {
        scope = space("S1");
        editable = kit(scope, "K1", "view,edit_content");
        readOnly = kit(scope, "K2", "view");
        draft = version("K1", 0, "S1");
        for (int row = 0; row < 60; ++row) {
            auto* entry = new QStandardItem(QString::number(row));
            model.appendRow(entry);
            std::shared_ptr<Item> made = item(draft, "I" + std::to_string(row));
            if (row == 1) {
                made->setItemType(ItemType::heading);
            } else {
                // The asset gets no type here. The badge test depends on that: row 7 is expected
                // to report an unknown type, and row 6 is given one first.
                made->setAsset(main().insertNewObject<Asset>(Asset::entityName));
            }
            // Only the kit in the selectable differs for row 2; its item still belongs to the same
            // draft as the rest.
            page.rows.push_back(Selectable{Selectable::Kind::item, row == 2 ? readOnly : editable, draft, made, {}});
        }
        page.rows[3] = Selectable{Selectable::Kind::scopeMember, {}, {}, {}, {}};
        // The grid gets its model after the vector is complete, so a lookup made while it lays out
        // finds an object for each row.
        page.grid()->setModel(&model);
        page.resize(800, 600);
        page.show();
    }

    // Selects the rows one by one, so three rows cause several selection changes within one turn.
    // The test of the single notice needs exactly that.
    void select(std::initializer_list<int> rows) {
        page.grid()->selectionModel()->clear();
        for (const int row : rows) {
            page.grid()->selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select);
        }
    }
    // Ids come grouped by kit, and an empty selection gives an empty list.
    QStringList selectedItemIDs() {
        QStringList ids;
        for (const auto& kit : page.itemSelection().kits()) {
            for (const auto& selected : page.itemSelection().items(kit->kitID())) {
                ids << QString::fromStdString(selected->id());
            }
        }
        return ids;
    }
    // Returns nothing because a fatal assertion is allowed only in void functions. If the window
    // does not become active, only this helper ends and the calling test goes on.
    void pressReturn() {
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        page.grid()->setFocus();
        QTest::keyClick(page.grid(), Qt::Key_Return);
    }

    std::shared_ptr<Scope> scope;
    std::shared_ptr<ScopeKit> editable;
    std::shared_ptr<ScopeKit> readOnly;
    std::shared_ptr<KitVersion> draft;
    QStandardItemModel model;
    TestPage page;
};

TEST_F(ContentPageFlow, SelectionsOfOneTurnMakeOneNotice) {
    QSignalSpy notices(&page, &ContentPage::itemSelectionChanged);
    select({4, 5, 6});
    // The selection is readable at once; only the signal is held back. Code that reads it directly
    // does not have to wait, while listeners hear of the three changes once.
    EXPECT_EQ(selectedItemIDs(), (QStringList{"I4", "I5", "I6"}));
    EXPECT_TRUE(notices.isEmpty());
    testClock().advance(ContentPage::kSelectionCoalescing);
    EXPECT_EQ(notices.count(), 1);

    page.grid()->selectionModel()->clear();
    // The range begins with the member in row 3, so nothing is taken at all, although rows 4 to 7
    // behind it are items.
    page.grid()->selectionModel()->select(QItemSelection(model.index(3, 0), model.index(7, 0)),
                                          QItemSelectionModel::Select);  // a member row ends the walk
    testClock().advance(ContentPage::kSelectionCoalescing);
    EXPECT_TRUE(selectedItemIDs().isEmpty());
}

TEST_F(ContentPageFlow, ReturnEditsOneEditableItemAndConsumesTheRest) {
    struct Case {
        const char* name;
        std::initializer_list<int> selected;
        QStringList edits;
    };
    // An empty list says only that neither hook ran. Whether the key was consumed or passed on is
    // told by the case names and is not checked here.
    const Case cases[] = {
        {"an asset: its name", {5}, {"name 5"}}, {"a text item: its text", {1}, {"text 1"}},
        {"two selected: passed on", {4, 5}, {}}, {"a kit without edit permission: consumed", {2}, {}},
        {"a member: consumed", {3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page is shared by the cases, so calls recorded for the previous one must go first.
        page.edits.clear();
        select(c.selected);
        pressReturn();
        EXPECT_EQ(page.edits, c.edits);
    }
}

TEST_F(ContentPageFlow, InspectorVisibilityIsKeptPerPageOrForTheSession) {
    const test::RecordingMetrics metrics;
    // The visibility flag is stored in the page description, so one has to be set before anything
    // is restored or saved.
    page.setPageDescription(PageDescription::make(ReuseIdentifier{QStringLiteral("Test")}));
    page.restoreInspectorState();
    EXPECT_TRUE(page.isInspectorHidden()) << "no saved flag: hidden";

    page.toggleInspector();
    // Plays the animation in small frames, as a display would, and leaves it finished before the
    // geometry is compared.
    testClock().advanceInSteps(0.3, 1.0 / 60);
    EXPECT_FALSE(page.isInspectorHidden());
    // The page is 800 wide, so an inspector of 240 starts at x 560 and takes the full height. The
    // grid is given the same 240 as right inset, which keeps its content clear of the inspector.
    EXPECT_EQ(page.inspector()->geometry(), QRect(800 - 240, 0, 240, 600));
    EXPECT_EQ(page.grid()->contentRightInset(), 240);
    page.toggleInspector();
    testClock().advanceInSteps(0.3, 1.0 / 60);
    EXPECT_FALSE(page.inspector()->isVisible());
    page.toggleInspector();
    EXPECT_EQ(metrics.events(), (std::vector<test::RecordingMetrics::Event>{
                                    {"Toggled Inspector", {{"action", "hide"}}},
                                    {"Toggled Inspector", {{"action", "show"}}},
                                    {"Toggled Inspector", {{"action", "hide"}}},
                                }));
    page.saveState();
    // Hiding after the save does not touch the saved flag. The restore must therefore bring the
    // inspector back, which it could not prove if it were still shown.
    page.setInspectorHidden(true, false);
    page.restoreInspectorState();
    EXPECT_FALSE(page.isInspectorHidden()) << "the description remembers it shown";

    page.sharesInspector = true;
    // The description still says "shown" and the session now says "hidden". For a sharing page the
    // session wins.
    Session::setInspectorHidden(true);
    page.restoreInspectorState();
    EXPECT_TRUE(page.isInspectorHidden());
    page.setInspectorHidden(false, false);
    EXPECT_FALSE(Session::inspectorHidden()) << "a sharing page sets the session's flag";
}

TEST_F(ContentPageFlow, RightClickOnAnUnselectedItemReplacesTheSelection) {
    select({4, 5});
    const QRect seven = page.grid()->visualRect(model.index(7, 0));
    // The event goes to the viewport, where a scroll area receives its mouse input, with the same
    // point given in viewport and in screen coordinates.
    QContextMenuEvent click(QContextMenuEvent::Mouse, seven.center(),
                            page.grid()->viewport()->mapToGlobal(seven.center()));
    QCoreApplication::sendEvent(page.grid()->viewport(), &click);
    EXPECT_EQ(selectedItemIDs(), (QStringList{"I7"}));
    ASSERT_NE(page.shownContextMenu(), nullptr);
    // The selection menu, with "Show in Kit" right before the link entries: this page
    // is in no kit's page.
    const QList<QAction*> entries = page.shownContextMenu()->actions();
    const auto showInKit = std::find_if(entries.begin(), entries.end(), [](const QAction* entry) {
        return entry->text() == QStringLiteral("Show in Kit");
    });
    ASSERT_NE(showInKit, entries.end());
    // Makes sure that an entry follows before the line below reads it.
    ASSERT_NE(showInKit + 1, entries.end());
    EXPECT_TRUE((*(showInKit - 1))->isSeparator());
    EXPECT_EQ((*(showInKit + 1))->text(), QStringLiteral("Copy Share Link"));
    page.shownContextMenu()->close();

    // The same click, now on row 5 of the selected pair, must leave both rows selected so that the
    // menu can act on them together.
    select({4, 5});
    const QRect five = page.grid()->visualRect(model.index(5, 0));
    QContextMenuEvent again(QContextMenuEvent::Mouse, five.center(),
                            page.grid()->viewport()->mapToGlobal(five.center()));
    QCoreApplication::sendEvent(page.grid()->viewport(), &again);
    EXPECT_EQ(selectedItemIDs(), (QStringList{"I4", "I5"})) << "a selected item keeps the whole selection";
}

TEST_F(ContentPageFlow, SaveAndRestoreBringBackSelectionAndTopRow) {
    page.setPageDescription(PageDescription::make(ReuseIdentifier{QStringLiteral("Test")}));
    select({12});
    page.grid()->scrollTo(model.index(30, 0), QAbstractItemView::PositionAtTop);
    // Read back and not taken as 30: row 30 may share its line with earlier rows, and then one of
    // those is the first visible.
    const int top = page.grid()->firstVisibleIndex().row();
    page.saveState();
    // Saving also empties the selection. The ids found after the restore must therefore come from
    // the description.
    EXPECT_TRUE(selectedItemIDs().isEmpty());
    EXPECT_TRUE(page.grid()->selectionModel()->selectedIndexes().isEmpty());
    // The path holds the section, here 0, and then the row.
    EXPECT_EQ(page.pageDescription()->value(QStringLiteral("top_index_path")), QVariant(QVariantList{0, top}));

    // Scrolls away from the saved place, so that the restore has to move the grid for the check to
    // pass.
    page.grid()->verticalScrollBar()->setValue(0);
    page.restoreState();
    EXPECT_EQ(selectedItemIDs(), (QStringList{"I12"}));
    EXPECT_EQ(page.grid()->firstVisibleIndex().row(), top);

    page.grid()->verticalScrollBar()->setValue(60);
    page.saveState();
    // With the row path removed, the restore has the saved offset of 60 left to go by, and that is
    // the case under test.
    page.pageDescription()->setValue(std::nullopt, QStringLiteral("top_index_path"));
    page.restoreState();
    EXPECT_EQ(page.grid()->verticalScrollBar()->value(), 0) << "an offset below 100 snaps to the top";
}

TEST_F(ContentPageFlow, TheBarTitleTakesOverPastTheThreshold) {
    page.setTitle(QStringLiteral("Icons"));
    page.reloadData();
    EXPECT_TRUE(page.isLargeTitleShown());
    EXPECT_EQ(page.contentTitleView()->label()->text(), QStringLiteral("Icons"));
    EXPECT_EQ(page.titleBarLabel()->text(), QStringLiteral("Icons"));
    // The boundary belongs to the large title: at exactly this offset it still counts as shown,
    // and one step further the bar label takes over. The two labels swap at the same step.
    const int threshold = CVTitleView::kHeight - 24;
    page.grid()->verticalScrollBar()->setValue(threshold);
    EXPECT_TRUE(page.isLargeTitleShown());
    // Asks about the label's own state relative to the page, which does not depend on the window
    // being on screen.
    EXPECT_FALSE(page.titleBarLabel()->isVisibleTo(&page));
    page.grid()->verticalScrollBar()->setValue(threshold + 1);
    EXPECT_FALSE(page.isLargeTitleShown());
    EXPECT_TRUE(page.titleBarLabel()->isVisibleTo(&page));
}

}  // namespace
}  // namespace plimo::app

namespace plimo::app {
namespace {

TEST_F(ContentPageFlow, BadgeClicksOpenTheirMenusOrLeaveTheCellToIt) {
    const QPoint at = page.grid()->visualRect(model.index(5, 0)).center();
    // The result tells the cell whether the page took the click: false leaves it to the cell. True
    // does not promise a menu, as the error badge on an item without an error shows below.
    EXPECT_FALSE(page.didClickBadge(model.index(5, 0), ContentPage::Badge::type, at)) << "the cell handles it";
    EXPECT_FALSE(page.didClickBadge(model.index(3, 0), ContentPage::Badge::uploading, at)) << "not an item";
    ASSERT_TRUE(page.didClickBadge(model.index(5, 0), ContentPage::Badge::uploading, at));
    ASSERT_NE(page.shownContextMenu(), nullptr);
    EXPECT_EQ(page.shownContextMenu()->actions().front()->text(), QStringLiteral("Waiting to sync"));
    page.shownContextMenu()->close();

    // The error badge: the item's sync-error menu, and nothing for an item without an error.
    page.rows[6]->item->asset()->setType("PNG");
    // The page may still report the menu that was closed before, so "no menu" is checked as an
    // unchanged pointer and not as null.
    QMenu* before = page.shownContextMenu();
    EXPECT_TRUE(page.didClickBadge(model.index(6, 0), ContentPage::Badge::error, at));
    EXPECT_EQ(page.shownContextMenu(), before) << "no error, no menu";
    // Row 7 has no sync error of its own; its asset without a type is enough for a menu.
    EXPECT_TRUE(page.didClickBadge(model.index(7, 0), ContentPage::Badge::error, at));
    ASSERT_NE(page.shownContextMenu(), nullptr);
    EXPECT_EQ(page.shownContextMenu()->actions().front()->text(),
              QStringLiteral("This asset was created with a newer version of Plimo"))
        << "an asset of a type this version does not know";
    page.shownContextMenu()->close();
    // The same row that had no menu a moment ago gets one as soon as its item carries an error
    // code, and the first entry puts that code into words.
    page.rows[6]->item->setSyncErrorCode(SyncError::Code::kitMetaOutdated);
    ASSERT_TRUE(page.didClickBadge(model.index(6, 0), ContentPage::Badge::error, at));
    ASSERT_NE(page.shownContextMenu(), nullptr);
    EXPECT_EQ(page.shownContextMenu()->actions().front()->text(), QStringLiteral("This Kit has been deleted"));
    page.shownContextMenu()->close();
}

}  // namespace
}  // namespace plimo::app
