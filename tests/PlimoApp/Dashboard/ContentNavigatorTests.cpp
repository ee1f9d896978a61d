// Content navigators: the nested history saved into the navigator's description,
// back, forward and reload, the column's title button, and the title bar.
#include <QLabel>
#include <QListView>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigationView.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

namespace plimo::app {
namespace {

// A place with nothing but a reuse identifier, which is enough to make a history entry.
std::shared_ptr<PageDescription> contentPlace(const char* reuse) { return PageDescription::make({reuse}); }

// Validation may rewrite the item's text, so each question gets an item of its own that is thrown
// away afterwards.
bool navigatorEnables(ContentNavigator& navigator, MenuAction action) {
    MenuItem item(QStringLiteral("item"), action);
    return navigator.validateMenuAction(action, item);
}

TEST(ContentNavigatorRules, SavingKeepsTheNestedHistoryInTheDescriptionAndEmptiesIt) {
    ContentNavigator navigator;
    // Kept here as a shared pointer, so the test can read what the navigator writes into it.
    const auto own = PageDescription::make({QStringLiteral("HomeController")});
    navigator.setPageDescription(own);
    PageController& nested = *navigator.contentPageController();
    nested.push(contentPlace("KitTrashController"));
    nested.push(contentPlace("KitOrphanController"));
    // Leaves the second entry as forward history. Without this step the cursor would be 1, and the
    // test could not tell a saved cursor from the end of the list.
    nested.goTo(0);

    navigator.saveState();
    const std::optional<QVariant> saved = own->value(ContentNavigator::kPageControllerStateKey);
    // The type is checked before the map is read, because toMap() on another type gives an empty
    // map without any error.
    ASSERT_TRUE(saved && saved->typeId() == QMetaType::QVariantMap);
    EXPECT_EQ(saved->toMap().value(PageController::kCursorKey).toInt(), 0);
    EXPECT_EQ(saved->toMap().value(PageController::kPagesKey).toList().size(), 2);
    // An empty history has no current entry, which the cursor shows as -1.
    EXPECT_EQ(nested.cursor(), -1);
    EXPECT_EQ(nested.currentPage(), nullptr);
    EXPECT_TRUE(nested.pages().empty());

    // Read back, the history shows the entry that was current.
    nested.restoreState(saved->toMap());
    EXPECT_EQ(nested.currentPage()->pageDescription()->reuseIdentifier().rawValue, "KitTrashController");

    // Without a description nothing is written, and the nested controller still empties.
    ContentNavigator loose;
    // Filled first, so that the emptying checked below has something to remove.
    loose.contentPageController()->push(contentPlace("KitTrashController"));
    loose.saveState();
    EXPECT_EQ(loose.contentPageController()->currentPage(), nullptr);
}

// Back and forward depend on the entries on either side of the cursor, while reload is offered
// even with an empty history. Other commands such as copy are for the page shown, and here there
// is none.
TEST(ContentNavigatorRules, BackForwardAndReloadFollowTheNestedHistory) {
    ContentNavigator navigator;
    EXPECT_FALSE(navigatorEnables(navigator, MenuAction::goBack));
    EXPECT_FALSE(navigatorEnables(navigator, MenuAction::goForward));
    EXPECT_TRUE(navigatorEnables(navigator, MenuAction::reloadView));
    EXPECT_FALSE(navigatorEnables(navigator, MenuAction::copy)) << "no content page to ask";

    PageController& nested = *navigator.contentPageController();
    nested.push(contentPlace("A"));
    // Two entries with the cursor on the last one, index 1: there is one to go back to and none
    // ahead.
    nested.push(contentPlace("B"));
    EXPECT_TRUE(navigatorEnables(navigator, MenuAction::goBack));
    EXPECT_FALSE(navigatorEnables(navigator, MenuAction::goForward));
    MenuItem back(QStringLiteral("Back"), MenuAction::goBack);
    navigator.performMenuAction(MenuAction::goBack, back);
    EXPECT_EQ(nested.cursor(), 0);
    EXPECT_TRUE(navigatorEnables(navigator, MenuAction::goForward));
    MenuItem forward(QStringLiteral("Forward"), MenuAction::goForward);
    navigator.performMenuAction(MenuAction::goForward, forward);
    EXPECT_EQ(nested.cursor(), 1);

    MenuItem group(QStringLiteral("Group 3 items"), MenuAction::groupItems);
    // Called directly rather than through the helper, because the item is read afterwards:
    // validating also replaces the outdated count in its text, even though the answer is no.
    EXPECT_FALSE(navigator.validateMenuAction(MenuAction::groupItems, group));
    EXPECT_EQ(group.text(), "Group items");
}

TEST(ContentNavigatorRules, RowsWithoutAnEntryReadAsEllipsisAndTheColumnTitles) {
    ContentNavigator navigator;
    navigator.setNavigationItems({QStringLiteral("Overview")});
    EXPECT_EQ(navigator.navigationTitle(0), "Overview");
    // Index 1 is past the end of the one-item list and must give a placeholder instead of reading
    // out of range.
    EXPECT_EQ(navigator.navigationTitle(1), "...");
    navigator.setTitle(QStringLiteral("Icons"));
    EXPECT_EQ(navigator.title(), "Icons");
    // The title is held by the navigator and also shown by its column, so both are checked.
    EXPECT_EQ(navigator.navView()->titleLabel()->text(), "Icons");
}

TEST(ContentNavigatorRules, TheTitleButtonShowsWhetherItOpensAMenu) {
    ContentNavigationView column;
    EXPECT_EQ(column.width(), ContentNavigationView::kWidth);
    EXPECT_EQ(column.button()->title(), "Subtitle");
    struct Case {
        bool hasSubmenu;
        bool enabled;
        bool caret;
        int titleRight, buttonHeight, buttonLeft;
    };
    // A submenu changes the whole layout at once: the caret appears, the space at the title's
    // right grows from 8 to 24, and the button goes from 16 high at 2 to 24 high at 0. Both cases
    // run on one column, so the second also checks that an existing layout is updated.
    for (const Case& c : {Case{false, false, false, 8, 16, 2}, Case{true, true, true, 24, 24, 0}}) {
        column.setHasSubmenu(c.hasSubmenu);
        // Has to follow the flag, since the values below are read from the updated button.
        column.updateButton();
        EXPECT_EQ(column.button()->isEnabled(), c.enabled) << c.hasSubmenu;
        EXPECT_EQ(!column.button()->sourceImage().isNull(), c.caret) << c.hasSubmenu;
        EXPECT_EQ(column.titleRight(), c.titleRight) << c.hasSubmenu;
        EXPECT_EQ(column.buttonHeight(), c.buttonHeight) << c.hasSubmenu;
        // The line above checks the column's figure, this one that the button really received it.
        EXPECT_EQ(column.button()->height(), c.buttonHeight) << c.hasSubmenu;
        EXPECT_EQ(column.buttonLeft(), c.buttonLeft) << c.hasSubmenu;
    }
}

TEST(ContentNavigatorRules, ANewTitleBarIsFiftyHighWithNoTitleAndAnEmptyToolbar) {
    TitleBar bar;
    bar.resize(600, 50);
    EXPECT_EQ(bar.height(), TitleBar::kHeight);
    EXPECT_TRUE(bar.titleLabel()->isHidden());
    EXPECT_TRUE(bar.toolbar()->items.empty());
    // Narrowed before the title is set, so the text has to be cut to fit.
    bar.resize(200, 50);
    bar.setTitle(QStringLiteral("A title far too long to fit into the little room this bar leaves for it"));
    // U+2026 is the single ellipsis character, not three dots. It is looked for in the label's own
    // text, so the title is shortened there and not just while painting.
    EXPECT_TRUE(bar.titleLabel()->text().endsWith(QChar(0x2026))) << "truncated at its tail";
}

}  // namespace
}  // namespace plimo::app
