// The kits page of a space over a store of its own: the column rule, sections and
// order, the search (folded, never a pattern), the empty states, the toolbar
// following the space's permissions, the star, opening a kit and the menu commands.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Link.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/EmptyCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/KitCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsListModel.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/HomeController.hpp"
#include "PlimoApp/UI/Dashboard/HomePageDescription.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"
#include "tests/PlimoApp/Kits/KitsDashboardFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Milliseconds, as QTest::qWaitFor() counts them, so 30 seconds. It is an upper bound: a wait ends
// as soon as its condition holds, and only a failing test uses all of it.
constexpr int kKitsPageDeadline = 30'000;

// The side insets centre the row of cards, each 220 wide with 16 between them. At 1100 that gives
// 4 × 220 + 3 × 16 = 928 and (1100 − 928) / 2 = 86; at 700 it gives 2 × 220 + 16 = 456 and 122.
// One column is the minimum, so a width of 0 ends in (0 − 220) / 2 = −110, a negative inset that
// is expected here. Without sections the side insets stay, while the spacing drops to 8 and the
// top and bottom insets to 0.
TEST(KitsColumns, FollowTheWidth) {
    struct Case {
        double width;
        bool sections;
        int columns;
        int spacing;
        QMargins insets;
    };
    const Case cases[] = {
        {1100, true, 4, 16, QMargins(86, 8, 86, 50)},  // 900 / 220 = 4 cards, 928 wide
        {700, true, 2, 16, QMargins(122, 8, 122, 50)},
        {250, true, 1, 16, QMargins(15, 8, 15, 50)},  // below 320 still one column
        {0, true, 1, 16, QMargins(-110, 8, -110, 50)},
        {1100, false, 1, 8, QMargins(86, 0, 86, 0)},  // the empty state spans the page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const KitsController::ColumnLayout layout = KitsController::layoutColumns(c.width, c.sections);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.columnSpacing, c.spacing);
        EXPECT_EQ(layout.insets, c.insets);
    }
}

// The page alone in a window, as the home page shows it, for the space "s1".
class KitsPage : public test::SpaceKitFixture {
protected:
    KitsPage() {
        testing::setUpKitsTestConfig();
        session->setSyncEnabled(false);
    }

    // While this is null, show() creates the space "s1" with the permissions it was given. A space
    // set by the test beforehand is kept, and show() then ignores its permissions argument.
    std::shared_ptr<Scope> shownSpace;

    // Gives the kit the rights to view, edit and delete. A test that needs a kit with fewer rights
    // calls kit() directly.
    std::shared_ptr<ScopeKit> named(const std::string& id, const std::string& name, bool favorite = false) {
        return kit(shownSpace, id, "view,edit,delete",
                   {{"name", Value(name)}, {"accessIsFavorite", Value(favorite)}, {"count_members", Value(1)}});
    }

    // Saves the store before the page is built, so the page starts from saved kits. The width of
    // 1100 matters to the tests that expect four columns. A second call replaces the page of the
    // first.
    KitsController& show(const std::string& permissions = "create_kit,manage_resources") {
        if (!shownSpace) {
            shownSpace = space("s1", permissions);
        }
        main().save();
        page = std::make_unique<KitsController>();
        page->resize(1100, 700);
        page->setPageDescription(HomePageDescription::make(shownSpace, HomePageDescription::kAllKits));
        page->show();
        page->restoreState();
        return *page;
    }

    // Keeps the event loop running while it waits, so queued updates of the page can arrive. It
    // returns false at the deadline; callers wrap it in ASSERT_TRUE so that they don't go on to
    // use a missing cell.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kKitsPageDeadline); }

    // An empty text sends the Backspace alone, which is how a test clears the search.
    void type(const QString& text) {
        // As a user edits: the old text goes with a Backspace, then the new is typed.
        VQTextField* field = page->searchItem().textField();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // Looks through the visible cells on each call. Tests ask again after a change instead of
    // keeping the pointer, since the grid may by then show other cells.
    EmptyCell* emptyCell() const {
        for (CollectionCell* cell : page->cellDelegate().visibleCells()) {
            if (auto* empty = dynamic_cast<EmptyCell*>(cell)) {
                return empty;
            }
        }
        return nullptr;
    }

    // The kit is checked before the title, so a cell without a kit is passed over whatever its
    // label says. A card out of view is not found either, and the result is then nullptr.
    KitCell* card(const QString& name) const {
        for (CollectionCell* cell : page->cellDelegate().visibleCells()) {
            auto* shown = dynamic_cast<KitCell*>(cell);
            if (shown != nullptr && shown->kit() && shown->titleLabel()->text() == name) {
                return shown;
            }
        }
        return nullptr;
    }

    // Declared last so that it is destroyed first: the page goes before shownSpace and before
    // everything the base fixture holds.
    std::unique_ptr<KitsController> page;
};

// The kits are created as gamma, Alpha, beta, so the order of creation can't pass for the sorted
// one. None is a favorite, which leaves a single section, and a single section shows no title.
TEST_F(KitsPage, ListsByLowerCasedNameWithoutHeadersForOneSection) {
    shownSpace = space("s1");
    named("k1", "gamma");
    named("k2", "Alpha");
    named("k3", "beta");
    show();
    EXPECT_EQ(page->kitNames(), (QStringList{"Alpha", "beta", "gamma"}));
    EXPECT_TRUE(page->sectionTitles().isEmpty());
    EXPECT_EQ(page->columnLayout().columns, 4);
}

// A card scrolled into view shows its own kit's selection, not the selection of the
// card it showed before.
TEST_F(KitsPage, AReusedCardDropsTheSelectionOfTheKitItShowedBefore) {
    shownSpace = space("s1");
    for (int at = 0; at < 100; ++at) {
        // Pads the number to two digits: 7 becomes "107" and then "07". Sorting by name therefore
        // follows the numbers, with "Kit 00" first and "Kit 99" last.
        const std::string number = std::to_string(100 + at).substr(1);
        named("k" + number, "Kit " + number);
    }
    show();
    KitCell* first = card(QStringLiteral("Kit 00"));
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first->cellView(), Qt::LeftButton, {}, first->cellView()->rect().center());
    // A border of 2 marks a selected card and 1 an unselected one. Without a selection here the
    // loop below would pass while proving nothing.
    ASSERT_EQ(first->borderView()->borderWidth(), 2);

    QScrollBar* bar = page->grid()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Lets the grid handle the scroll before its visible cells are read.
    QCoreApplication::processEvents();
    const std::vector<CollectionCell*> shown = page->cellDelegate().visibleCells();
    // An empty list would skip the loop and its checks.
    ASSERT_FALSE(shown.empty());
    for (CollectionCell* cell : shown) {
        if (auto* kitCard = dynamic_cast<KitCell*>(cell)) {
            SCOPED_TRACE(kitCard->titleLabel()->text().toStdString());
            EXPECT_EQ(kitCard->borderView()->borderWidth(), 1);
        }
    }
    // The last name in the order is in view once the grid is scrolled to its end. Clicking it
    // shows that a card can still take the selection of its own kit after the scroll.
    KitCell* last = card(QStringLiteral("Kit 99"));
    ASSERT_NE(last, nullptr);
    QTest::mouseClick(last->cellView(), Qt::LeftButton, {}, last->cellView()->rect().center());
    EXPECT_EQ(last->borderView()->borderWidth(), 2);
}

// Both kits start outside the favorites, so there are no titles at first. Starring "Icons" splits
// the list in two, and the favorite then comes before "Brand Basics" although its name sorts after
// it.
TEST_F(KitsPage, StarMovesTheCardIntoFavorites) {
    shownSpace = space("s1");
    named("k1", "Brand Basics");
    named("k2", "Icons");
    show();
    ASSERT_TRUE(waitFor([&] { return card("Icons") != nullptr; }));
    QTest::mouseClick(card("Icons")->favoriteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !page->sectionTitles().isEmpty(); }));
    EXPECT_EQ(page->sectionTitles(), (QStringList{"My Favorites", "Other"}));
    EXPECT_EQ(page->kitNames(), (QStringList{"Icons", "Brand Basics"}));
    // The card is looked up again because the move may have given the kit another cell.
    ASSERT_TRUE(waitFor([&] { return card("Icons") != nullptr; }));
    EXPECT_EQ(card("Icons")->favoriteButton()->sourceImage().isNull(), false);
    EXPECT_TRUE(card("Icons")->kit()->accessIsFavorite());
}

TEST_F(KitsPage, SearchFoldsCaseAndAccentsAndTakesNoPattern) {
    shownSpace = space("s1");
    named("k1", "Brand Basics");
    named("k2", "Kít");
    named("k3", "100% Icons");
    show();
    struct Case {
        QString text;
        QStringList names;
    };
    // "KIT" has to fold both case and accent to find "Kít", and the spaces around "  kit  " are
    // dropped. "%" and "_" are wildcards in an SQL LIKE: as patterns they would match all three
    // kits, but as plain text "%" finds one and "_" none. The empty text brings the whole list
    // back.
    const Case cases[] = {
        {"bRAND", {"Brand Basics"}}, {"KIT", {"Kít"}}, {"  kit  ", {"Kít"}},
        {"%", {"100% Icons"}},       {"_", {}},        {"", {"100% Icons", "Brand Basics", "Kít"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        type(c.text);
        EXPECT_EQ(page->kitNames(), c.names);
    }
}

TEST_F(KitsPage, EmptyStatesAndReturnAfterNoMatch) {
    shownSpace = space("s1");
    named("k1", "Brand Basics");
    show();
    type(QStringLiteral("zzz"));
    ASSERT_TRUE(waitFor([&] { return emptyCell() != nullptr; }));
    EXPECT_EQ(emptyCell()->titleLabel()->text(), "No results for \"zzz\"");
    EXPECT_TRUE(emptyCell()->primaryButton()->isHidden());
    // With no match there are no sections, so the layout is the single column that spans the page.
    EXPECT_EQ(page->columnLayout().columns, 1);

    // Return after a search without a match lifts the filter, so the whole list is back while the
    // field keeps its text.
    QTest::keyClick(page->searchItem().textField(), Qt::Key_Return);
    EXPECT_EQ(page->kitNames(), QStringList{"Brand Basics"});
    EXPECT_EQ(page->searchItem().textField()->text(), "zzz");  // the text stays to edit
}

TEST_F(KitsPage, NoKitsOffersCreationOnlyWithTheRight) {
    for (const std::string permissions : {"create_kit", ""}) {
        SCOPED_TRACE(permissions);
        // The permissions are part of the id, giving "s-create_kit" and "s-", so the second round
        // gets a space of its own and not the one from the first.
        shownSpace = space("s-" + permissions, permissions);
        show(permissions);
        ASSERT_TRUE(waitFor([&] { return emptyCell() != nullptr; }));
        EXPECT_EQ(emptyCell()->titleLabel()->text(), "No Kits yet");
        // The button is hidden exactly when the right is missing: shown for "create_kit", hidden
        // for "".
        EXPECT_EQ(emptyCell()->primaryButton()->isHidden(), permissions.empty());
        shownSpace.reset();
    }
}

// The same page stays open throughout, so each change has to reach the toolbar through the saved
// space. "Create Kit" goes with create_kit and "Plimo Store" with manage_resources.
TEST_F(KitsPage, ToolbarFollowsTheSpacesPermissions) {
    shownSpace = space("s1", "create_kit,manage_resources");
    show();
    EXPECT_EQ(page->toolbarButtonTitles(), (QStringList{"Plimo Store", "Create Kit"}));
    shownSpace->setPermissions("manage_resources");
    main().save();
    ASSERT_TRUE(waitFor([&] { return page->toolbarButtonTitles() == QStringList{"Plimo Store"}; }))
        << page->toolbarButtonTitles().join(',').toStdString();
    shownSpace->setPermissions("");
    main().save();
    ASSERT_TRUE(waitFor([&] { return page->toolbarButtonTitles().isEmpty(); }))
        << page->toolbarButtonTitles().join(',').toStdString() << " " << shownSpace->permissions();
}

// In the smallest window, beside the inspector, the filter and the buttons stay
// inside the title bar.
TEST_F(KitsPage, TheSmallestWindowKeepsTheFilterAndButtonsInsideTheBar) {
    named("k1", "Brand Basics");
    show();
    page->setInspectorHidden(false, false);
    page->resize(testing::smallestWindowPageSize());
    // Positions are measured only once the page has its new size and the pending layout events
    // have run.
    ASSERT_TRUE(waitFor([&] { return page->size() == testing::smallestWindowPageSize(); }));
    QCoreApplication::processEvents();
    // Both titles must still be there, or the next check could pass because a button had been
    // dropped to make room.
    EXPECT_EQ(page->toolbarButtonTitles(), (QStringList{"Plimo Store", "Create Kit"}));
    EXPECT_EQ(testing::toolbarItemsOutside(*page->titleBar()), QStringList());
    // The filter has to keep its full width and not shrink to make the items fit.
    EXPECT_EQ(page->searchItem().view()->width(), SearchItem::kWidth);
}

TEST_F(KitsPage, CommandsFollowTheSelection) {
    shownSpace = space("s1");
    const auto mine = named("k1", "Mine");
    // Made with kit() because named() would add the rights to edit and delete. "Mine" sorts before
    // "Theirs", so they are rows 0 and 1 below.
    kit(shownSpace, "k2", "view", {{"name", Value(std::string("Theirs"))}});
    show();
    MenuItem item(QStringLiteral("Delete"), MenuAction::delete_);
    EXPECT_FALSE(page->validateMenuAction(MenuAction::delete_, item));  // nothing selected

    // Without a selection the space's own address is copied.
    page->performMenuAction(MenuAction::copyShareLink, item);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), shownSpace->webURL());

    // ClearAndSelect replaces the selection, so the commands see exactly one kit.
    page->grid()->selectionModel()->select(page->grid()->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(page->validateMenuAction(MenuAction::delete_, item));
    // The same command that copied the space's address now copies the selected kit's.
    page->performMenuAction(MenuAction::copyShareLink, item);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), mine->webURL());

    page->grid()->selectionModel()->select(page->grid()->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_FALSE(page->validateMenuAction(MenuAction::delete_, item));  // no right to delete "Theirs"
    EXPECT_FALSE(page->validateMenuAction(MenuAction::editKit, item));
}

TEST_F(KitsPage, OptionsButtonSelectsTheCardAndOffersItsMenu) {
    shownSpace = space("s1");
    named("k1", "Brand Basics");
    const auto icons = named("k2", "Icons");
    show();
    ASSERT_TRUE(waitFor([&] { return card("Icons") != nullptr; }));
    // Only the options button is clicked, so the selection checked next has to come from that
    // click as well.
    QTest::mouseClick(card("Icons")->optionsButton(), Qt::LeftButton);
    const QModelIndexList selected = page->grid()->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().data().toString(), "Icons");
    QMenu* menu = page->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions()) {
        // Separators are recorded too, so a position in titles is also the position of its action.
        // "Copy Share Link" is at 3 in both, which the trigger below relies on.
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    // The kit menu: what the user may do with the kit, then its links.
    EXPECT_EQ(titles, (QStringList{"Edit Kit", "Delete Kit", "-", "Copy Share Link", "Open in Browser"}));
    menu->actions().at(static_cast<int>(titles.indexOf(QStringLiteral("Copy Share Link"))))->trigger();
    // If the kit had no share link, "none" would make the comparison fail with a readable value.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Link::share(icons).url().value_or("none"));
    menu->close();
}

// Opening a kit from the home page of a dashboard.
class KitsPageOpening : public testing::KitsDashboardFixture {
protected:
    // Goes down two levels: the dashboard's current page must be the home page, and the home
    // page's current content must be the kits page. If either is something else the result is
    // nullptr.
    KitsController* kitsPage() const {
        auto* home = qobject_cast<HomeController*>(dashboard_->pageController()->currentPage());
        return home != nullptr ? qobject_cast<KitsController*>(home->contentPageController()->currentPage()) : nullptr;
    }
    // Names the current page by its navigation point: "kit:" and the name when it has a kit,
    // otherwise "home". "nothing" means there is no page or its description is of another type.
    std::string shownPlace() const {
        Page* shown = dashboard_->pageController()->currentPage();
        const auto* description =
            shown != nullptr ? dynamic_cast<const DashboardPageDescription*>(shown->pageDescription().get()) : nullptr;
        if (description == nullptr) {
            return "nothing";
        }
        const std::shared_ptr<ScopeKit>& kit = description->navPoint().scopeKit();
        return kit ? "kit:" + kit->name() : "home";
    }
};

TEST_F(KitsPageOpening, ReturnOnASelectedCardOpensItsKit) {
    const auto shown = space("s1");
    kit(shown, "k1", "view", {{"name", Value(std::string("Icons"))}});
    open();
    ASSERT_NE(kitsPage(), nullptr);
    KitsController* page = kitsPage();
    // The grid has the page's only card but no selection yet, so Return must not fall back to the
    // first card.
    QTest::keyClick(page->grid(), Qt::Key_Return);
    EXPECT_EQ(shownPlace(), "home");  // nothing selected: nothing opens
    page->grid()->selectionModel()->select(page->grid()->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(page->grid(), Qt::Key_Return);
    EXPECT_EQ(shownPlace(), "kit:Icons");
}

}  // namespace
}  // namespace plimo::app
